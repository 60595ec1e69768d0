// Prints the start-up scripts for a given key, for the script behaviour test:
//   quorvel_print_scripts <key>   → bridge script, a line "//----", the dialog script
#include <iostream>

#include "bridge_script.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::cout << quorvel::bridge_startup_script(argv[1]) << "\n//----\n" << quorvel::dialog_startup_script();
  return 0;
}
