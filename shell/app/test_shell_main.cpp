// quorvel-test-shell: the product's start-up with switches for the end-to-end tests and the
// benchmark. None of these switches exists in the product executable.
//
//   --automation            let WebKitWebDriver drive the web view (it passes this itself
//                           through the session's browser arguments)
//   --report-load           print "quorvel-load-finished <ms since the epoch>" on page load
//   --data-dir=DIR          keep data, cache and configuration below DIR instead of the
//                           user's XDG folders
//   --dialog-answer=VALUE   pre-answer the next native dialog (repeatable; see
//                           scripted_services.h); "%XX" escapes stand for any byte, so a
//                           path may name a folder whose name is not UTF-8
//   --fail-context[=TEXT]   make building the application context fail
//   --fail-thread           make creating the start-up thread fail
//   --body-memory=BYTES     memory the shell may take for one request body: reading a larger one
//                           runs out of memory there
//   --fail-body-thread      no thread can be had to read a request body
//   --page-script=JS        run JS in the page once, when it has first loaded (the page then
//                           acts on its own, with no WebDriver session driving the window)
//   --event-log=FILE        append "notice<TAB>text" for every message the shell shows the user,
//                           "open<TAB>address" for every link it would hand to the desktop's
//                           browser (which it then does not do), and "check<TAB>ok" or
//                           "check<TAB>reason" for every check of the data folder
//   --system-temp=PATH      try PATH instead of /tmp as the last place for a private data
//                           folder (after TMPDIR and XDG_RUNTIME_DIR), when the data folder
//                           cannot be used
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "assets.h"
#include "run_shell.h"

namespace {

bool take(std::string_view arg, std::string_view name, std::string& value) {
  if (arg.size() <= name.size() || arg.substr(0, name.size()) != name || arg[name.size()] != '=') return false;
  value = std::string(arg.substr(name.size() + 1));
  return true;
}

void use_data_dir(const std::string& dir) {
  setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  // The file chooser keeps its settings in memory, away from the user's settings store.
  setenv("GSETTINGS_BACKEND", "memory", 1);
}

}  // namespace

int main(int argc, char** argv) {
  quorvel::ShellTestOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::string value;
    if (arg == "--automation") {
      options.automation = true;
    } else if (arg == "--report-load") {
      options.report_load = true;
    } else if (arg == "--fail-thread") {
      options.fail_thread = true;
    } else if (arg == "--fail-body-thread") {
      options.fail_body_thread = true;
    } else if (take(arg, "--body-memory", value)) {
      options.body_memory = std::strtoull(value.c_str(), nullptr, 10);
    } else if (arg == "--fail-context") {
      options.fail_context = "injected failure";
    } else if (take(arg, "--fail-context", value)) {
      options.fail_context = value;
    } else if (take(arg, "--data-dir", value)) {
      use_data_dir(value);
    } else if (take(arg, "--page-script", value)) {
      options.page_script = value;
    } else if (take(arg, "--event-log", value)) {
      options.event_log = value;
    } else if (take(arg, "--system-temp", value)) {
      options.system_temp = value;
    } else if (take(arg, "--dialog-answer", value)) {
      options.dialog_answers.push_back(quorvel::percent_decode(value));
    } else {
      std::fprintf(stderr, "quorvel-test-shell: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  quorvel::run_shell(options);
}
