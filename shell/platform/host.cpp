// The main window, its web view, the page and bridge schemes, and the event loop.
#include <glib-unix.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "answer_once.h"
#include "bridge.h"
#include "clipboard_offers.h"
#include "editing_keys.h"
#include "gobject_ptr.h"
#include "icon.h"
#include "main_loop.h"
#include "navigation.h"
#include "page_recovery.h"
#include "platform.h"

namespace quorvel::platform {

namespace {

struct UserScriptUnref {
  void operator()(WebKitUserScript* s) const noexcept {
    if (s != nullptr) webkit_user_script_unref(s);
  }
};

struct AppInfoUnref {
  void operator()(WebKitApplicationInfo* i) const noexcept {
    if (i != nullptr) webkit_application_info_unref(i);
  }
};

std::string join_path(const char* base, const std::string& leaf) {
  GCharPtr joined(g_build_filename(base, leaf.c_str(), nullptr));
  return joined.get();
}

// Reads a request body stream to its end into one buffer. Runs on a worker thread.
std::variant<std::vector<std::uint8_t>, std::string> read_body(GInputStream* stream, std::size_t memory) {
  std::optional<std::uint64_t> size;
  if (G_IS_SEEKABLE(stream) && g_seekable_can_seek(G_SEEKABLE(stream))) {
    // The engine hands the body over in memory: its size is known without reading it.
    GSeekable* seekable = G_SEEKABLE(stream);
    const goffset start = g_seekable_tell(seekable);
    if (g_seekable_seek(seekable, 0, G_SEEK_END, nullptr, nullptr)) {
      const goffset end = g_seekable_tell(seekable);
      if (g_seekable_seek(seekable, start, G_SEEK_SET, nullptr, nullptr) && end >= start)
        size = static_cast<std::uint64_t>(end - start);
    }
  }
  return read_request_body(
      [stream](std::uint8_t* into, std::size_t count) {
        ErrorSlot error;
        gssize n = g_input_stream_read(stream, into, count, nullptr, error.out());
        if (n < 0) throw std::runtime_error(error.message());
        return static_cast<std::size_t>(n);
      },
      size, memory);
}

HeaderList headers_of(SoupMessageHeaders* headers) {
  HeaderList out;
  if (headers == nullptr) return out;
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, headers);
  const char* name = nullptr;
  const char* value = nullptr;
  while (soup_message_headers_iter_next(&iter, &name, &value)) out.emplace_back(name, value);
  return out;
}

std::string header_value(const HeaderList& headers, const char* name) {
  for (const auto& [key, value] : headers)
    if (g_ascii_strcasecmp(key.c_str(), name) == 0) return value;
  return {};
}

void finish(WebKitURISchemeRequest* request, HttpAnswer answer) {
  // The bytes live in a heap string that GBytes frees with the stream.
  auto owned = std::make_unique<std::string>(std::move(answer.body));
  const auto size = owned->size();
  const void* data = owned->data();
  GBytesPtr bytes(g_bytes_new_with_free_func(
      data, size, [](gpointer p) { std::unique_ptr<std::string>(static_cast<std::string*>(p)); }, owned.release()));
  auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto response = adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status), nullptr);
  if (!answer.content_type.empty())
    webkit_uri_scheme_response_set_content_type(response.get(), answer.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers) soup_message_headers_replace(headers, name.c_str(), value.c_str());
  if (!answer.content_type.empty()) soup_message_headers_replace(headers, "Content-Type", answer.content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Finishes a bridge request exactly once; a request dropped unanswered gets a 500.
AnswerOnce<HttpAnswer> answer_for(WebKitURISchemeRequest* request, std::string origin) {
  std::shared_ptr<WebKitURISchemeRequest> held(retain(request).release(), GObjectUnref{});
  auto send = [held, origin = std::move(origin)](HttpAnswer a) {
    try {
      if (header_value(a.headers, "Access-Control-Allow-Origin").empty())
        a.headers.emplace_back("Access-Control-Allow-Origin", origin);
      finish(held.get(), std::move(a));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "quorvel: answering a bridge call failed: %s\n", e.what());
    }
  };
  return AnswerOnce<HttpAnswer>(std::move(send),
                                HttpAnswer{500, "application/json", {}, "\"the call was dropped without an answer\""});
}

}  // namespace

struct WindowRef {
  GtkWindow* window = nullptr;
};

struct Host::Impl {
  HostConfig config;
  TestSeams seams;
  GObjectPtr<WebKitWebContext> context;
  GObjectPtr<WebKitUserContentManager> content;
  GObjectPtr<WebKitWebView> view;
  GObjectPtr<GtkWidget> window;  // our own reference; GTK destroys the widget on close
  WindowRef window_ref;
  bool window_open = false;
  // Closing: the page is asked to write what it holds, then the window goes (bounded wait).
  bool closing = false;
  guint close_timer = 0;
  // The web process ended on its own: the page is loaded again; the user is told the first time.
  PageRecovery recovery;
  std::string download_dir;  // where the engine puts a download before the shell saves it
  std::uint64_t download_count = 0;

  std::string create_window();
  void install_schemes();
  void begin_close();
  void finish_close();
  void notify(const std::string& text) const;

  static void on_page_request(WebKitURISchemeRequest* request, gpointer self) noexcept;
  static void on_bridge_request(WebKitURISchemeRequest* request, gpointer self) noexcept;
  static void on_destroy(GtkWidget*, gpointer self) noexcept;
  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self) noexcept;
  static void on_close_request(WebKitWebView*, gpointer self) noexcept;
  static void on_page_flushed(GObject* view, GAsyncResult* result, gpointer self) noexcept;
  static gboolean on_close_timeout(gpointer self) noexcept;
  static gboolean on_quit_signal(gpointer self) noexcept;
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                        gpointer self) noexcept;
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self) noexcept;
  static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self) noexcept;
  static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_name, gpointer self) noexcept;
  static void on_download_failed(WebKitDownload* download, GError*, gpointer self) noexcept;
  static void on_download_finished(WebKitDownload* download, gpointer self) noexcept;
  static gboolean on_unhandled_key(GtkWidget* view, GdkEventKey* event, gpointer) noexcept;
  static gboolean on_key_before_view(GtkWidget* view, GdkEventKey* event, gpointer) noexcept;
  static gboolean on_button_before_view(GtkWidget* view, GdkEventButton* event, gpointer) noexcept;
  static void on_history_answered(GObject* view, GAsyncResult* result, gpointer command) noexcept;
#if QUORVEL_TEST_SEAMS
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) noexcept;
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) noexcept;
  static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer self) noexcept;
#endif
};

void Host::Impl::on_page_request(WebKitURISchemeRequest* request, gpointer self) noexcept {
  auto* impl = static_cast<Impl*>(self);
  guarded("serving the page", [&] {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    finish(request, impl->config.serve_page(uri != nullptr ? uri : ""));
  });
}

void Host::Impl::on_bridge_request(WebKitURISchemeRequest* request, gpointer self) noexcept {
  auto* impl = static_cast<Impl*>(self);
  guarded("handling a bridge call", [&] {
    AnswerOnce<HttpAnswer> pending = answer_for(request, impl->config.page_origin);
    BridgeCall call;
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    call.method = method != nullptr ? method : "GET";
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    call.uri = uri != nullptr ? uri : "";
    call.headers = headers_of(webkit_uri_scheme_request_get_http_headers(request));

    WebKitWebView* caller = webkit_uri_scheme_request_get_web_view(request);
    const char* page = caller != nullptr ? webkit_web_view_get_uri(caller) : nullptr;
    call.page_url = page != nullptr ? page : "";
    // The body is read on a worker thread, so a large one never holds up the window; the call
    // itself is handled back on the main thread.
    std::shared_ptr<GInputStream> body(webkit_uri_scheme_request_get_http_body(request), GObjectUnref{});
    if (!body) {
      impl->config.handle_bridge(std::move(call), pending);
      return;
    }
    auto shared_call = std::make_shared<BridgeCall>(std::move(call));
    // Short of memory, no thread (or no room for its state) may be had: the call is answered all
    // the same.
    try {
#if QUORVEL_TEST_SEAMS
      if (impl->seams.fail_body_thread)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
#endif
      run_in_background(
          [shared_call, stream = body.get(), memory = impl->seams.body_memory] {
            auto read = read_body(stream, memory);
            if (read.index() == 0)
              shared_call->body = std::get<0>(std::move(read));
            else
              shared_call->body_error = std::get<1>(std::move(read));
          },
          [impl, shared_call, body, pending]() mutable {
            // `body` keeps the stream alive until here, and lets it go on the main thread.
            guarded("handling a bridge call", [&] { impl->config.handle_bridge(std::move(*shared_call), pending); });
          });
    } catch (const std::exception& e) {
      shared_call->body_error = std::string("the request body could not be received: ") + e.what();
      guarded("handling a bridge call", [&] { impl->config.handle_bridge(std::move(*shared_call), pending); });
    }
  });
}

void Host::Impl::on_destroy(GtkWidget*, gpointer self) noexcept {
  auto* impl = static_cast<Impl*>(self);
  impl->window_open = false;
  impl->window_ref.window = nullptr;
  if (impl->close_timer != 0) g_source_remove(impl->close_timer);
  impl->close_timer = 0;
  quit_main_loop(0);
}

void Host::Impl::notify(const std::string& text) const {
  if (config.notify) config.notify(text);
}

// The isolated script world in which the shell looks at the page (the page's scripts cannot see it).
constexpr const char* kShellWorld = "quorvel-shell";

// The close box: the page gets up to this long to write its pending changes before the window goes.
constexpr guint kCloseWaitMs = 1000;
// Tells the page it is going away, as a browser does when a tab closes: the page writes what it
// still holds (its pending auto-save) in its "pagehide" handler, which runs before this returns.
constexpr const char* kPageHideScript = R"JS((function () {
  try { window.dispatchEvent(new PageTransitionEvent('pagehide', { persisted: false })); } catch (_e) {}
  return true;
})())JS";

void Host::Impl::begin_close() {
  if (closing || !window_open) return;
  closing = true;
  close_timer = g_timeout_add(kCloseWaitMs, on_close_timeout, this);
  webkit_web_view_evaluate_javascript(view.get(), kPageHideScript, -1, nullptr, nullptr, nullptr, on_page_flushed,
                                      this);
}

void Host::Impl::finish_close() {
  if (close_timer != 0) g_source_remove(close_timer);
  close_timer = 0;
  if (window_open && window) gtk_widget_destroy(window.get());
}

gboolean Host::Impl::on_delete_event(GtkWidget*, GdkEvent*, gpointer self) noexcept {
  guarded("closing the window", [&] { static_cast<Impl*>(self)->begin_close(); });
  return TRUE;  // the window goes once the page has answered, or the wait is over
}

void Host::Impl::on_page_flushed(GObject* view, GAsyncResult* result, gpointer self) noexcept {
  // Whether the page answered or failed (no page, a crashed web process), the window goes now.
  ErrorSlot error;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, error.out());
  if (value != nullptr) g_object_unref(value);
  guarded("closing the window", [&] { static_cast<Impl*>(self)->finish_close(); });
}

gboolean Host::Impl::on_close_timeout(gpointer self) noexcept {
  auto* impl = static_cast<Impl*>(self);
  impl->close_timer = 0;
  guarded("closing the window", [&] { impl->finish_close(); });
  return G_SOURCE_REMOVE;
}

// SIGTERM (a logout or shutdown), SIGINT and SIGHUP end the program the way the close box does:
// the page writes its pending auto-save, then the window goes, and the writes in flight may finish
// (run_shell) before the process ends. One that came before the window existed has ended the run
// already (Host::run); with the window gone, the loop just ends.
gboolean Host::Impl::on_quit_signal(gpointer self) noexcept {
  auto* impl = static_cast<Impl*>(self);
  guarded("closing on a signal", [&] {
    if (impl->window_open)
      impl->begin_close();
    else
      quit_main_loop(0);
  });
  return G_SOURCE_CONTINUE;
}

// The engine asks to close the view (an automation client ending its session, or the page calling
// window.close()): the window goes at once; the page asked for it and has nothing left to send.
void Host::Impl::on_close_request(WebKitWebView*, gpointer self) noexcept {
  guarded("closing the window", [&] { static_cast<Impl*>(self)->finish_close(); });
}

void Host::Impl::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                           gpointer self) noexcept {
  auto* impl = static_cast<Impl*>(self);
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || impl->closing) return;
  guarded("reloading the page", [&] {
    const PageRecovery::Step step = impl->recovery.on_process_ended(g_get_monotonic_time());
    if (step.reload) webkit_web_view_load_uri(impl->view.get(), impl->config.start_url.c_str());
    if (step.notice) impl->notify(std::string(*step.notice));
  });
}

// Navigations stay on the page origin (navigation.h); a link to an outside site that the user
// follows goes to the desktop's default browser instead.
gboolean Host::Impl::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer self) noexcept {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* impl = static_cast<Impl*>(self);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  NavigationRequest request;
  request.target = uri != nullptr ? uri : "";
  request.new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  request.user_gesture = webkit_navigation_action_is_user_gesture(action) != FALSE;
  const NavigationVerdict verdict = judge_navigation(request, impl->config.page_origin);
  if (verdict == NavigationVerdict::Allow) return FALSE;
  webkit_policy_decision_ignore(decision);
  if (verdict == NavigationVerdict::OpenOutside && impl->config.open_external)
    guarded("opening a link", [&] { impl->config.open_external(std::string(request.target)); });
  return TRUE;
}

// Downloads the page starts (a link with a download name, usually to a blob: address): the engine
// writes the bytes to a private file, then the shell asks where to keep them and saves them there.
void Host::Impl::on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self) noexcept {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), self);
  g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), self);
  g_signal_connect(download, "finished", G_CALLBACK(on_download_finished), self);
}

gboolean Host::Impl::on_decide_destination(WebKitDownload* download, gchar* suggested_name, gpointer self) noexcept {
  auto* impl = static_cast<Impl*>(self);
  guarded("starting a download", [&] {
    g_mkdir_with_parents(impl->download_dir.c_str(), 0700);
    const std::string received =
        join_path(impl->download_dir.c_str(),
                  "download-" + std::to_string(getpid()) + "-" + std::to_string(++impl->download_count) + ".part");
    g_object_set_data_full(G_OBJECT(download), "quorvel-suggested-name",
                           g_strdup(suggested_name != nullptr ? suggested_name : ""), g_free);
    g_object_set_data_full(G_OBJECT(download), "quorvel-received", g_strdup(received.c_str()), g_free);
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, received.c_str());
  });
  return TRUE;
}

void Host::Impl::on_download_failed(WebKitDownload* download, GError*, gpointer) noexcept {
  // "finished" follows; it must not save a file that did not arrive whole.
  g_object_set_data(G_OBJECT(download), "quorvel-failed", GINT_TO_POINTER(1));
}

void Host::Impl::on_download_finished(WebKitDownload* download, gpointer self) noexcept {
  auto* impl = static_cast<Impl*>(self);
  const char* received = static_cast<const char*>(g_object_get_data(G_OBJECT(download), "quorvel-received"));
  const char* name = static_cast<const char*>(g_object_get_data(G_OBJECT(download), "quorvel-suggested-name"));
  if (received == nullptr) return;
  if (g_object_get_data(G_OBJECT(download), "quorvel-failed") != nullptr || !impl->config.save_download) {
    g_remove(received);
    return;
  }
  guarded("saving a download", [&] { impl->config.save_download(received, name != nullptr ? name : ""); });
}

// The chord of a key press: the key and its modifiers, Caps Lock and Num Lock left out.
static KeyChord chord_of(GtkWidget* view, const GdkEventKey* event) {
  GdkModifierType state = static_cast<GdkModifierType>(event->state);
  gdk_keymap_add_virtual_modifiers(gdk_keymap_get_for_display(gtk_widget_get_display(view)), &state);
  state = static_cast<GdkModifierType>(state & gtk_accelerator_get_default_mod_mask());
  KeyChord chord;
  chord.keyval = event->keyval;
  chord.control = (state & GDK_CONTROL_MASK) != 0;
  chord.shift = (state & GDK_SHIFT_MASK) != 0;
  chord.other = (state & ~(GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0;
  return chord;
}

// The engine binds no key to undo or redo. A key press reaches the page first; one the page and
// the engine leave unused comes back to the view (this handler runs after the view's own), once.
// Ctrl+Z, Ctrl+Shift+Z or Ctrl+Y then take one step of the history, one per press (a key held
// down: per repeated press), when the focus is in editable content; anywhere else nothing
// happens, as before. The page takes the step itself when it answers the shell's event (it knows
// which steps its own writes have outdated); for a page that does not, the shell runs the
// engine's Undo or Redo. Caps Lock and Num Lock are not looked at; the letter is the layout's.
gboolean Host::Impl::on_unhandled_key(GtkWidget* view, GdkEventKey* event, gpointer) noexcept {
  const KeyChord chord = chord_of(view, event);
  const std::optional<EditingCommand> command = editing_command_for(chord);
  if (!command) return FALSE;
  // Run in a world of the shell's own, so nothing of the page's scripts takes part in finding
  // the focus; the page sees only the event.
  const std::string script = history_key_script(*command);
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), script.data(), static_cast<gssize>(script.size()),
                                      kShellWorld, nullptr, nullptr, on_history_answered,
                                      GINT_TO_POINTER(static_cast<int>(*command)));
  return FALSE;  // the window binds nothing to these keys: they go on as they did
}

// A caret key or a mouse press ends the run of typing that the page's undo history is growing, and
// a paste or a cut makes a step of its own; the page hears of them before the view handles the
// press (the bio preview's frame runs none of the page's listeners). Sent first, the script runs
// in the page before the press does.
static void tell_page_of_press(GtkWidget* view, bool edit) {
  const std::string script = caret_event_script(edit);
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), script.data(), static_cast<gssize>(script.size()),
                                      kShellWorld, nullptr, nullptr, nullptr, nullptr);
}

gboolean Host::Impl::on_key_before_view(GtkWidget* view, GdkEventKey* event, gpointer) noexcept {
  try {
    if (moves_caret(event->keyval))
      tell_page_of_press(view, false);
    else if (pastes_or_cuts(chord_of(view, event)))
      tell_page_of_press(view, true);
  } catch (...) {
    // Short of memory: the press goes on untold.
  }
  return FALSE;
}

gboolean Host::Impl::on_button_before_view(GtkWidget* view, GdkEventButton* event, gpointer) noexcept {
  try {
    if (event->type == GDK_BUTTON_PRESS) tell_page_of_press(view, event->button == GDK_BUTTON_MIDDLE);
  } catch (...) {
    // Short of memory: the press goes on untold.
  }
  return FALSE;
}

void Host::Impl::on_history_answered(GObject* view, GAsyncResult* result, gpointer command) noexcept {
  ErrorSlot error;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, error.out());
  if (value == nullptr) return;
  HistoryAnswer answer = HistoryAnswer::None;
  if (jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    answer = history_answer_from(text != nullptr ? text : "");
    g_free(text);
  }
  g_object_unref(value);
  if (answer != HistoryAnswer::Engine) return;
  const std::string name(engine_command_name(static_cast<EditingCommand>(GPOINTER_TO_INT(command))));
  webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(view), name.c_str());
}

#if QUORVEL_TEST_SEAMS
void Host::Impl::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) noexcept {
  auto* impl = static_cast<Impl*>(self);
  if (event != WEBKIT_LOAD_FINISHED) return;
  if (!impl->seams.page_script.empty()) {
    webkit_web_view_evaluate_javascript(impl->view.get(), impl->seams.page_script.c_str(), -1, nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
    impl->seams.page_script.clear();
  }
  if (!impl->seams.report_load) return;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const double ms = std::chrono::duration<double, std::milli>(now).count();
  std::fprintf(stdout, "quorvel-load-finished %.3f\n", ms);
  std::fflush(stdout);
}

void Host::Impl::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) noexcept {
  auto* impl = static_cast<Impl*>(self);
  std::unique_ptr<WebKitApplicationInfo, AppInfoUnref> info(webkit_application_info_new());
  webkit_application_info_set_name(info.get(), impl->config.app_name.c_str());
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(impl->config.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info.get(), static_cast<guint64>(major), static_cast<guint64>(minor),
                                      static_cast<guint64>(micro));
  webkit_automation_session_set_application_info(session, info.get());
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), impl);
}

WebKitWebView* Host::Impl::on_create_web_view(WebKitAutomationSession*, gpointer self) noexcept {
  // The session drives the program's own web view; there is never a second one.
  return static_cast<Impl*>(self)->view.get();
}

#endif

void Host::Impl::install_schemes() {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
  const char* page = config.page_scheme.c_str();
  const char* bridge = config.bridge_scheme.c_str();
  webkit_web_context_register_uri_scheme(context.get(), page, on_page_request, this, nullptr);
  // Secure and CORS-enabled, but not local: a local scheme cannot read any Blob.
  webkit_security_manager_register_uri_scheme_as_secure(security, page);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, page);
  webkit_web_context_register_uri_scheme(context.get(), bridge, on_bridge_request, this, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(security, bridge);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, bridge);
}

std::string Host::Impl::create_window() {
  const std::string cache_dir = join_path(g_get_user_cache_dir(), config.app_id);
  download_dir = join_path(cache_dir.c_str(), "downloads");
  // Without any data folder the page's storage lives in memory for this run only.
  auto data_manager = adopt(config.data_dir.empty()
                                ? webkit_website_data_manager_new_ephemeral()
                                : webkit_website_data_manager_new("base-data-directory", config.data_dir.c_str(),
                                                                  "base-cache-directory", cache_dir.c_str(), nullptr));
  if (!data_manager) return "the web view's data manager could not be created";
  context = adopt(webkit_web_context_new_with_website_data_manager(data_manager.get()));
  if (!context) return "the web view's context could not be created";
  // The page's processes run in the engine's sandbox (bubblewrap): they see only what they need.
  webkit_web_context_set_sandbox_enabled(context.get(), TRUE);
  g_signal_connect(context.get(), "download-started", G_CALLBACK(on_download_started), this);
#if QUORVEL_TEST_SEAMS
  if (seams.automation) {
    webkit_web_context_set_automation_allowed(context.get(), TRUE);
    g_signal_connect(context.get(), "automation-started", G_CALLBACK(on_automation_started), this);
  }
#endif
  install_schemes();

  content = adopt(webkit_user_content_manager_new());
  // The scripts carry the bridge key: only documents of the page origin receive them, never the
  // engine's own about:, blob: or data: documents.
  const std::string page_documents = config.page_origin + "/*";
  const char* const allow_list[] = {page_documents.c_str(), nullptr};
  for (const auto& source : config.start_scripts) {
    std::unique_ptr<WebKitUserScript, UserScriptUnref> script(
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr));
    webkit_user_content_manager_add_script(content.get(), script.get());
  }

  view = retain(WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(), "user-content-manager",
                                             content.get(), "is-controlled-by-automation",
                                             seams.automation ? TRUE : FALSE, nullptr)));
  if (!view) return "the web view could not be created";

  window = retain(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  if (!window) return "the main window could not be created";
  GtkWindow* gtk_window = GTK_WINDOW(window.get());
  gtk_window_set_title(gtk_window, config.window.title.c_str());
  gtk_window_set_role(gtk_window, config.window.label.c_str());
  gtk_window_set_default_size(gtk_window, config.window.width, config.window.height);
  GdkGeometry hints{};
  hints.min_width = config.window.min_width;
  hints.min_height = config.window.min_height;
  gtk_window_set_geometry_hints(gtk_window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  set_window_icon(gtk_window);
  gtk_container_add(GTK_CONTAINER(gtk_window), GTK_WIDGET(view.get()));
  g_signal_connect(window.get(), "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window.get(), "delete-event", G_CALLBACK(on_delete_event), this);
#if QUORVEL_TEST_SEAMS
  g_signal_connect(view.get(), "load-changed", G_CALLBACK(on_load_changed), this);
#endif
  g_signal_connect(view.get(), "close", G_CALLBACK(on_close_request), this);
  g_signal_connect_after(view.get(), "key-press-event", G_CALLBACK(on_unhandled_key), nullptr);
  g_signal_connect(view.get(), "key-press-event", G_CALLBACK(on_key_before_view), nullptr);
  g_signal_connect(view.get(), "button-press-event", G_CALLBACK(on_button_before_view), nullptr);
  g_signal_connect(view.get(), "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view.get(), "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  window_ref.window = gtk_window;
  window_open = true;

  webkit_web_view_load_uri(view.get(), config.start_url.c_str());
  gtk_widget_show_all(window.get());
  gtk_window_present(gtk_window);
  for (const auto& text : config.start_notices) notify(text);
  return {};
}

namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Set by a quit signal that comes before the event loop takes them.
std::atomic<bool> quit_signal_seen{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void note_quit_signal(int) { quit_signal_seen.store(true); }

}  // namespace

void catch_quit_signals() {
  struct ::sigaction action {};
  action.sa_handler = note_quit_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : kQuitSignals) ::sigaction(signal, &action, nullptr);
}

std::string init_toolkit() {
  g_set_prgname("quorvel");
  if (!gtk_init_check(nullptr, nullptr)) return "cannot open the display";
  complete_clipboard_text_offers();
  return {};
}

Host::Host(HostConfig config, TestSeams seams) : impl_(std::make_unique<Impl>()) {
  impl_->config = std::move(config);
  impl_->seams = seams;
}

Host::~Host() {
  if (impl_->close_timer != 0) g_source_remove(impl_->close_timer);
  if (impl_->window_open && impl_->window) gtk_widget_destroy(impl_->window.get());
}

int Host::run() {
  // From here on the event loop takes the quit signals; one that came earlier ends the run now,
  // before there is a window.
  for (int signal : kQuitSignals) g_unix_signal_add(signal, Impl::on_quit_signal, impl_.get());
  if (quit_signal_seen.load()) return 0;
  std::string error = init_toolkit();
  if (error.empty()) {
    try {
      error = impl_->create_window();
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  if (!error.empty()) {
    std::fprintf(stderr, "Failed to setup app: %s\n", error.c_str());
    return 101;
  }
  return run_main_loop();
}

// Every item is removed and set again, so the engine writes each one anew even though its value
// has not changed.
constexpr const char* kStoreAgainScript = R"JS((function () {
  try {
    const items = [];
    for (let i = 0; i < localStorage.length; i++) {
      const key = localStorage.key(i);
      if (key !== null) items.push([key, localStorage.getItem(key)]);
    }
    for (const [key, value] of items) {
      if (value === null) continue;
      localStorage.removeItem(key);
      localStorage.setItem(key, value);
    }
  } catch (_e) {}
  return true;
})())JS";

void Host::store_page_again() {
  if (!impl_->window_open || impl_->closing || !impl_->view) return;
  webkit_web_view_evaluate_javascript(impl_->view.get(), kStoreAgainScript, -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

WindowRef* Host::window() const noexcept { return impl_->window_open ? &impl_->window_ref : nullptr; }

GtkWindow* gtk_window_of(WindowRef* ref) noexcept { return ref != nullptr ? ref->window : nullptr; }

}  // namespace quorvel::platform
