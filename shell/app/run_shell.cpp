#include "run_shell.h"

#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>

#include "app_context.h"
#include "assets.h"
#include "bridge.h"
#include "bridge_protocol.h"
#include "bridge_script.h"
#include "grants_file.h"
#include "native_services.h"
#include "platform.h"
#include "random.h"
#include "safe_files.h"
#include "scope.h"
#include "shell_files.h"
#include "storage_watch.h"

#if QUORVEL_TEST_SEAMS
#include <fstream>

#include "scripted_services.h"
#endif

namespace quorvel {

namespace {

constexpr int kFatalExitCode = 101;
// The context is built on a thread of its own with a generous stack.
constexpr std::size_t kStartupStackBytes = 8 * 1024 * 1024;
// Linux keeps 15 characters of a thread's name.
constexpr const char* kStartupThreadName = "quorvel-context";
// How long file writes still running at exit may take before the process ends regardless.
constexpr std::chrono::seconds kPendingWritesLimit{5};

struct LaunchSwitches {
  platform::TestSeams seams;
  bool fail_thread = false;
  std::optional<std::string> fail_context;
  std::vector<std::string> dialog_answers;
  std::string event_log;
  std::filesystem::path system_temp = "/tmp";  // the last place a private data folder is tried
};

[[noreturn]] void fatal(const std::string& message) {
  std::string line = message;
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  std::exit(kFatalExitCode);
}

struct StartupWork {
  const EmbeddedAssets* assets = nullptr;
  std::optional<std::string> injected_failure;  // test executable only
  std::optional<AppContext> context;
  std::string error;
};

void* build_context_on_thread(void* data) noexcept {
  auto* work = static_cast<StartupWork*>(data);
  pthread_setname_np(pthread_self(), kStartupThreadName);
  try {
    if (work->injected_failure) throw std::runtime_error(*work->injected_failure);
    work->context.emplace(build_app_context(*work->assets));
  } catch (const std::exception& e) {
    work->error = e.what();
  } catch (...) {
    work->error = "unknown failure";
  }
  if (!work->context && work->error.empty()) work->error = "unknown failure";
  return nullptr;
}

// Builds the application context on the start-up thread and waits for it.
AppContext build_context(std::size_t stack_bytes, const std::optional<std::string>& injected_failure) {
  StartupWork work;
  work.assets = &generated_embedded_assets();
  work.injected_failure = injected_failure;
  pthread_attr_t attributes;
  int result = pthread_attr_init(&attributes);
  if (result == 0) result = pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t thread{};
  if (result == 0) result = pthread_create(&thread, &attributes, build_context_on_thread, &work);
  pthread_attr_destroy(&attributes);
  if (result != 0) fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(result));
  pthread_join(thread, nullptr);
  if (!work.context) fatal("the generated application context failed during creation: " + work.error);
  return std::move(*work.context);
}

// A page answer (bytes) or a bridge answer (text) as the host sends it.
template <typename Answer>
platform::HttpAnswer to_platform(Answer answer) {
  platform::HttpAnswer out;
  out.status = answer.status;
  for (auto& [name, value] : answer.headers) {
    if (strcasecmp(name.c_str(), "Content-Type") == 0) out.content_type = value;
    out.headers.emplace_back(std::move(name), std::move(value));
  }
  if constexpr (std::is_same_v<decltype(answer.body), std::string>)
    out.body = std::move(answer.body);
  else
    out.body.assign(answer.body.begin(), answer.body.end());
  return out;
}

BridgeRequest to_bridge(platform::BridgeCall call, const std::string& window_label) {
  BridgeRequest request;
  request.method = std::move(call.method);
  request.url = std::move(call.uri);
  for (auto& [name, value] : call.headers) request.headers[name] = std::move(value);
  request.body = std::move(call.body);
  request.body_error = std::move(call.body_error);
  request.window_label = window_label;
  request.webview_label = window_label;
  request.page_url = std::move(call.page_url);
  return request;
}

using Notify = std::function<void(const std::string&)>;

// The test executable's event log: one line per event ("notice" or "open", a tab, the text with
// its line breaks as spaces). Returns whether the event was recorded; the product records nothing.
bool record_event([[maybe_unused]] const std::string& log, [[maybe_unused]] std::string_view kind,
                  [[maybe_unused]] std::string text) {
#if QUORVEL_TEST_SEAMS
  if (log.empty()) return false;
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  std::ofstream(log, std::ios::app) << kind << '\t' << text << '\n';
  return true;
#else
  return false;
#endif
}

constexpr std::string_view kDownloadDialogTitle = "Save download";

// A download the page started: the save dialog in the Downloads folder with the page's name
// proposed (the dialog asks before it replaces a file), then the shell writes the file itself.
void save_download(NativeServices& native, const FileScope& scope, const Notify& notify, const std::string& received,
                   const std::string& suggested) {
  SaveDialogRequest request;
  request.title = std::string(kDownloadDialogTitle);
  request.proposed_name = download_file_name(suggested);
  if (auto downloads = native.known_folder(protocol::kDirectoryDownload)) request.start_folder = *downloads;
  request.can_create_directories = true;
  native.save_file(
      request, [&native, &scope, notify, received](std::optional<std::string> path, std::optional<std::string> error) {
        if (!path) {
          std::error_code ignored;
          std::filesystem::remove(received, ignored);
          if (error) notify("The download could not be saved: " + *error);
          return;
        }
        auto failure = std::make_shared<std::optional<std::string>>();
        native.run_in_background(
            [received, target = *path, failure, protected_files = scope.protected_files()] {
              *failure = keep_download(received, target, protected_files);
            },
            [notify, target = *path, failure] {
              if (*failure) notify("The download could not be saved as " + target + ": " + **failure);
            });
      });
}

// Past a file size limit (RLIMIT_FSIZE) the system sends SIGXFSZ, which ends the process unless
// it is caught: caught, the write fails with EFBIG instead, and the call is answered with that
// error (an append is cut back to its old length, a replaced file stays whole). A handler rather
// than ignoring the signal, so the processes the engine starts keep the default.
void keep_running_past_file_size_limits() {
  struct ::sigaction action {};
  action.sa_handler = [](int) {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGXFSZ, &action, nullptr);
}

[[noreturn]] void run(const LaunchSwitches& switches) {
  keep_running_past_file_size_limits();
  // A quit signal from here on ends the run through its usual end below, which removes the
  // private folders made for it; before the window exists, no window is made.
  platform::catch_quit_signals();
  // 1. The builder: this run's bridge key and the start-up scripts that carry it.
  std::string key;
  try {
    key = make_bridge_key();
  } catch (const std::exception& e) {
    fatal(std::string("error while building the application: ") + e.what());
  }
  std::vector<std::string> start_scripts = {bridge_startup_script(key), dialog_startup_script()};

  // 2. The application context, built on the start-up thread.
  const AppContext context =
      build_context(switches.fail_thread ? SIZE_MAX / 2 : kStartupStackBytes, switches.fail_context);
  if (context.config.windows.empty()) fatal("error while building the application: no window is configured");
  const WindowConfig& window = context.config.windows.front();

  // 3. The services, set up in their fixed order: dialog and file (both answered by the bridge,
  //    the file service's scope empty), then persisted-scope, which restores the kept grants
  //    into that scope before the page can send its first command.
  //    The application's data folder holds the grants file and the web view's data (the page's
  //    local storage); a folder that cannot be written is reported once the window is up.
  // The engine's sandbox lends the page's processes entries below the user's home, cache,
  // configuration, data and runtime folders (sound, fonts, themes, the display's key), and cannot
  // start at all when one of those folders is a file or lies below one. Each is checked before
  // anything reads it (the toolkit keeps the first answer for the life of the process).
  const Environment environment = [](std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  };
  const std::filesystem::path account = account_home();
  const std::vector<SetAside> set_aside = folders_to_set_aside(environment, account);
  FileScope scope;
  const std::filesystem::path data_dir = user_data_home(environment, account) / context.config.identifier;
  std::vector<std::string> notice_parts;
  const std::optional<std::string> data_problem = data_folder_problem(data_dir);
  PersistedScope persisted(scope, grants_file_path(data_dir));
  try {
    persisted.setup();
  } catch (const std::exception& e) {
    fatal(std::string("error while building the application: ") + e.what());
  }

  // 4. The window, its web view and the bridge.
  std::unique_ptr<Bridge> bridge;
  platform::HostConfig host_config;
  host_config.app_id = context.config.identifier;
  host_config.app_name = context.config.product_name;
  host_config.version = context.config.version;
  // Private folders are made in the first of these places that allows it (read before any
  // variable changes below).
  const std::optional<std::string> runtime_place = environment("XDG_RUNTIME_DIR");
  const auto places = private_folder_places(environment("TMPDIR"), runtime_place, switches.system_temp);
  // A folder the sandbox cannot look below is set aside for this run: a runtime folder is unset
  // (the engine then uses its own fallback, the cache folder); the home, cache and configuration
  // folders are replaced by a private folder, removed at the end, or where none can be made by a
  // name at which nothing is. What they hold stays as it is; the user is told when settings or
  // data of theirs are not used.
  std::vector<std::filesystem::path> private_folders;
  for (const SetAside& aside : set_aside) {
    if (aside.folder == UserFolder::Runtime) {
      unsetenv(aside.variable.c_str());
      continue;
    }
    std::optional<std::filesystem::path> stand_in =
        make_private_data_folder(places, stand_in_stem(aside.folder, false));
    if (stand_in)
      private_folders.push_back(*stand_in);
    else
      stand_in = absent_data_home(places, stand_in_stem(aside.folder, true));
    if (stand_in) setenv(aside.variable.c_str(), stand_in->c_str(), 1);
    if (auto notice = set_aside_notice(aside)) notice_parts.push_back(std::move(*notice));
  }
  // Without a usable data folder the web view keeps the page's data in a private folder for this
  // run, removed at the end; what the data folder holds stays as it is. The private folder stands
  // in for the user's data folder, for the engine and every process it starts (nothing has read
  // it yet). Where no private folder can be made, the page's data lives in memory, and the user's
  // data folder is replaced by a name at which nothing is, so the sandbox still starts.
  std::optional<std::filesystem::path> private_data;
  if (data_problem) {
    private_data = make_private_data_folder(places);
    if (private_data)
      setenv("XDG_DATA_HOME", private_data->c_str(), 1);
    else if (const auto absent = absent_data_home(places))
      setenv("XDG_DATA_HOME", absent->c_str(), 1);
    notice_parts.push_back(data_folder_notice(data_dir, *data_problem, !private_data));
  }
  host_config.data_dir = data_problem ? (private_data ? private_data->string() : std::string()) : data_dir.string();
  // Everything the user is told at start-up comes in one box.
  std::vector<std::string> start_notices;
  if (!notice_parts.empty()) {
    std::string notice;
    for (const auto& part : notice_parts) notice += (notice.empty() ? "" : "\n\n") + part;
    start_notices.push_back(std::move(notice));
  }
  host_config.start_notices = std::move(start_notices);
  host_config.window.label = window.label;
  host_config.window.title = window.title;
  host_config.window.width = static_cast<int>(window.width);
  host_config.window.height = static_cast<int>(window.height);
  host_config.window.min_width = static_cast<int>(window.min_width);
  host_config.window.min_height = static_cast<int>(window.min_height);
  host_config.page_scheme = std::string(protocol::kPageScheme);
  host_config.bridge_scheme = std::string(protocol::kBridgeScheme);
  host_config.page_origin = std::string(protocol::kPageOrigin);
  host_config.start_url = std::string(protocol::kPageOrigin) + "/" + window.url;
  host_config.start_scripts = std::move(start_scripts);
  host_config.serve_page = [&context](const std::string& uri) {
    return to_platform(serve_asset(*context.assets, context.config.security, uri));
  };
  const std::string window_label = window.label;
  host_config.handle_bridge = [&bridge, window_label](platform::BridgeCall call, platform::AnswerFn answer) {
    bridge->handle(to_bridge(std::move(call), window_label),
                   [answer = std::move(answer)](BridgeAnswer a) { answer(to_platform(std::move(a))); });
  };

  // Native services exist only once the host does; the host's callbacks reach them through here.
  NativeServices* native = nullptr;
  const std::string product_name = context.package.name;
  const Notify notify = [&native, product_name, log = switches.event_log](const std::string& text) {
    record_event(log, "notice", text);
    MessageBoxRequest box;
    box.title = product_name;
    box.message = text;
    box.icon = MessageIcon::Warning;
    box.buttons = {{"OK", "Ok"}};
    native->message_box(box, [](std::string) {});
  };
  host_config.notify = notify;
  host_config.open_external = [log = switches.event_log](const std::string& uri) {
    // The test executable records the address instead of starting a browser.
    if (record_event(log, "open", uri)) return;
    platform::open_with_default_handler(uri);
  };
  host_config.save_download = [&native, &scope, notify](const std::string& received, const std::string& suggested) {
    save_download(*native, scope, notify, received, suggested);
  };

  platform::Host host(std::move(host_config), switches.seams);
  platform::DesktopServices desktop(host);
  native = &desktop;
#if QUORVEL_TEST_SEAMS
  std::unique_ptr<ScriptedServices> scripted;
  if (!switches.dialog_answers.empty()) {
    scripted = std::make_unique<ScriptedServices>(desktop, switches.dialog_answers);
    native = scripted.get();
  }
#endif
  bridge = std::make_unique<Bridge>(context, scope, *native, key);

  // 5. While the editor is open, the data folder is checked now and then: the engine never tells
  //    the page that its storage could not be written (storage_watch.h).
  StorageWatch watch(data_dir);
  bool probing = false;
  if (!data_problem) {
    platform::repeat_on_main(
        StorageWatch::kProbeEverySeconds, [&watch, &probing, &host, notify, log = switches.event_log] {
          if (probing) return;
          auto problem = std::make_shared<std::optional<std::string>>();
          try {
            platform::run_in_background([folder = watch.folder(), problem] { *problem = data_folder_problem(folder); },
                                        [&watch, &probing, &host, notify, log, problem] {
                                          probing = false;
                                          record_event(log, "check", problem->value_or("ok"));
                                          const auto notice = watch.on_probe(*problem);
                                          if (!notice) return;
                                          // Back to normal: what the page holds is written once more.
                                          if (!*problem) host.store_page_again();
                                          notify(*notice);
                                        });
            probing = true;
          } catch (const std::system_error&) {
            // No thread to be had just now: the next tick tries again.
          }
        });
  }

  // 6. The event loop, until the window is closed; then the writes still running may finish.
  const int exit_code = host.run();
  pending_writes().finish(kPendingWritesLimit);
  if (private_data) private_folders.push_back(*private_data);
  for (const auto& folder : private_folders) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::fflush(stdout);
  std::exit(exit_code);
}

}  // namespace

void run_shell() {
  const LaunchSwitches switches;
  run(switches);
}

#if QUORVEL_TEST_SEAMS
void run_shell(const ShellTestOptions& options) {
  LaunchSwitches switches;
  switches.fail_context = options.fail_context;
  switches.event_log = options.event_log;
  switches.seams.automation = options.automation;
  switches.seams.report_load = options.report_load;
  if (options.body_memory) switches.seams.body_memory = *options.body_memory;
  switches.seams.fail_body_thread = options.fail_body_thread;
  switches.seams.page_script = options.page_script;
  switches.fail_thread = options.fail_thread;
  switches.dialog_answers = options.dialog_answers;
  if (options.system_temp) switches.system_temp = *options.system_temp;
  run(switches);
}
#endif

}  // namespace quorvel
