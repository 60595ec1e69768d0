// The program's entry: takes no arguments and hands control to run_shell.
#include "run_shell.h"

namespace quorvel {
[[noreturn]] void shell_main() { run_shell(); }
}  // namespace quorvel

int main() { quorvel::shell_main(); }
