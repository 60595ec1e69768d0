// The desktop host: the one window, its web view and the two private schemes.
// This header is plain C++ so that app/ can drive the host without seeing GTK or WebKit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvel::platform {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One answer to a request of the web view on a private scheme.
struct HttpAnswer {
  int status = 200;
  std::string content_type;
  HeaderList headers;
  std::string body;  // raw bytes
};

// One request of the page to the bridge scheme, body read in full (off the main thread).
struct BridgeCall {
  std::string method;
  std::string uri;
  HeaderList headers;
  std::vector<std::uint8_t> body;         // raw bytes
  std::optional<std::string> body_error;  // why the body could not be read
  std::string page_url;                   // the calling web view's current address
};

// Called once per bridge call; may be called later, but only on the main thread.
using AnswerFn = std::function<void(HttpAnswer)>;

struct WindowSettings {
  std::string label = "main";
  std::string title;
  int width = 800;
  int height = 600;
  int min_width = 0;
  int min_height = 0;
};

// What the host needs to know to open the window and serve the page.
struct HostConfig {
  std::string app_id;    // names the web view's cache folder below the user's cache folder
  std::string app_name;  // reported to automation clients
  std::string version;
  std::string data_dir;  // the web view's data folder (the page's local storage lives there);
                         // empty: nothing is kept beyond this run
  WindowSettings window;
  std::string page_scheme = "quorvel";
  std::string bridge_scheme = "ipc";
  std::string start_url;                   // for example quorvel://localhost/index.html
  std::vector<std::string> start_scripts;  // injected at document start in the top frame
  // Serves one request under the page origin. Runs on the main thread.
  std::function<HttpAnswer(const std::string& uri)> serve_page;
  // Handles one bridge request, CORS preflights included. Runs on the main thread.
  std::function<void(BridgeCall, AnswerFn)> handle_bridge;
  // The origin that may call the bridge, sent back in Access-Control-Allow-Origin.
  std::string page_origin = "quorvel://localhost";
  // Tells the user something in a native message box. Main thread.
  std::function<void(const std::string& text)> notify;
  // Texts for `notify` once the window is shown (problems found during start-up).
  std::vector<std::string> start_notices;
  // Hands an http(s) address the user opened from the page (a link to an outside site) to the
  // desktop's default handler. Main thread.
  std::function<void(const std::string& uri)> open_external;
  // A download the page started has landed in `received` (a private file of the shell's, which
  // the callee owns from then on); `suggested_name` is the name the page gave it. Main thread.
  std::function<void(const std::string& received, const std::string& suggested_name)> save_download;
};

// Switches that only the test executable sets; the product always runs with the defaults.
struct TestSeams {
  bool automation = false;   // allow WebKitWebDriver to drive the web view
  bool report_load = false;  // print a time stamp to stdout when the page has loaded
  // Memory the shell may take for one request body: a larger buffer counts as one that cannot be
  // had, as when the process is short of memory.
  std::size_t body_memory = std::numeric_limits<std::size_t>::max();
  bool fail_body_thread = false;  // no thread can be had to read a request body
  // A script run in the page once, when it has first loaded: the page then acts on its own, as
  // a user's page does, with no automation session driving it.
  std::string page_script;
};

// Opaque handle to a toolkit window, for services that show native dialogs.
struct WindowRef;

// Catches SIGTERM, SIGINT and SIGHUP from now on. One that comes before the window exists ends the
// run without a window (Host::run then returns 0 before it creates one); once Host::run has begun,
// a signal closes the window the way the close box does. Called before start-up makes anything
// that the end of the run removes, so a signal never ends the process with that left behind.
void catch_quit_signals();

// Prepares the toolkit. Returns an error text when no display can be opened, else "".
std::string init_toolkit();

// The main window with its web view, alive while the event loop runs.
class Host {
 public:
  Host(HostConfig config, TestSeams seams);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Creates the window and the web view, loads the start page and runs the event loop until
  // the window is closed. Returns the exit code: 0 after a normal close or a quit signal (with no
  // window made when the signal came first), 101 after a failure (its message has been written to
  // standard error by then).
  int run();

  // The main window while it exists, else null.
  WindowRef* window() const noexcept;

  // Writes the page's local storage to the disk once more, every item as it stands in the page
  // (after a time in which the engine's writes failed). Main thread; nothing without a page.
  void store_page_again();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Queues work for the main thread; safe to call from any thread.
void post_to_main(std::function<void()> work);

// Runs work on a worker thread and then `done` on the main thread. Throws std::system_error
// when no thread can be started.
void run_in_background(std::function<void()> work, std::function<void()> done);

// Runs `work` on the main thread every `seconds` while the event loop runs.
void repeat_on_main(unsigned seconds, std::function<void()> work);

// The user's Downloads folder (empty when the system knows none).
std::string downloads_dir();

// Opens an address with the desktop's default handler, without waiting for it.
void open_with_default_handler(const std::string& uri);

}  // namespace quorvel::platform
