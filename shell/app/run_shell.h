// Start-up of the desktop shell: bridge key, services, application context, window, event loop.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

// Runs the program; never returns. The process ends with exit code 0 when the window closes,
// or 101 after a fatal start-up failure (reported on standard error).
[[noreturn]] void run_shell();

#if QUORVEL_TEST_SEAMS
// Switches of the test executable only (quorvel-test-shell); the product has none of them.
struct ShellTestOptions {
  bool automation = false;                  // let WebKitWebDriver drive the web view
  bool report_load = false;                 // print a time stamp when the page has loaded
  std::optional<std::string> fail_context;  // make building the context fail with this text
  bool fail_thread = false;                 // make creating the start-up thread fail
  std::optional<std::size_t> body_memory;   // memory for one request body, beyond which it runs out
  bool fail_body_thread = false;            // no thread can be had to read a request body
  std::string page_script;                  // run in the page once it has first loaded
  std::vector<std::string> dialog_answers;  // pre-answers for native dialogs, in order
  std::string event_log;                    // a file: notices shown and addresses opened are recorded there, and
                                            // addresses are then not handed to the desktop
  std::optional<std::string> system_temp;   // stands in for /tmp, the last place a private data
                                            // folder is tried when the data folder is unusable
};
[[noreturn]] void run_shell(const ShellTestOptions& options);
#endif

}  // namespace quorvel
