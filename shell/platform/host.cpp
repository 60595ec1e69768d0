// The main window, its web view, the page and bridge schemes, and the event loop.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "bridge.h"
#include "gobject_ptr.h"
#include "icon.h"
#include "main_loop.h"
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
std::variant<std::vector<std::uint8_t>, std::string> read_body(GInputStream* stream) {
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
      size);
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
class PendingRequest {
 public:
  PendingRequest(WebKitURISchemeRequest* request, std::string origin)
      : request_(retain(request)), origin_(std::move(origin)) {}
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;
  ~PendingRequest() {
    if (request_) {
      HttpAnswer lost{500, "application/json", {}, "\"the call was dropped without an answer\""};
      answer(std::move(lost));
    }
  }
  void answer(HttpAnswer a) noexcept {
    if (!request_) return;
    try {
      if (header_value(a.headers, "Access-Control-Allow-Origin").empty())
        a.headers.emplace_back("Access-Control-Allow-Origin", origin_);
      finish(request_.get(), std::move(a));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "quorvel: answering a bridge call failed: %s\n", e.what());
    }
    request_.reset();
  }

 private:
  GObjectPtr<WebKitURISchemeRequest> request_;
  std::string origin_;
};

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

  std::string create_window();
  void install_schemes();

  static void on_page_request(WebKitURISchemeRequest* request, gpointer self) noexcept;
  static void on_bridge_request(WebKitURISchemeRequest* request, gpointer self) noexcept;
  static void on_destroy(GtkWidget*, gpointer self) noexcept;
  static void on_close_request(WebKitWebView*, gpointer self) noexcept;
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self) noexcept;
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
    auto pending = std::make_shared<PendingRequest>(request, impl->config.page_origin);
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
    auto answer = [pending](HttpAnswer a) { pending->answer(std::move(a)); };
    if (!body) {
      impl->config.handle_bridge(std::move(call), std::move(answer));
      return;
    }
    auto shared_call = std::make_shared<BridgeCall>(std::move(call));
    run_in_background(
        [shared_call, stream = body.get()] {
          auto read = read_body(stream);
          if (read.index() == 0)
            shared_call->body = std::get<0>(std::move(read));
          else
            shared_call->body_error = std::get<1>(std::move(read));
        },
        [impl, shared_call, body, answer]() mutable {
          // `body` keeps the stream alive until here, and lets it go on the main thread.
          guarded("handling a bridge call", [&] { impl->config.handle_bridge(std::move(*shared_call), answer); });
        });
  });
}

void Host::Impl::on_destroy(GtkWidget*, gpointer self) noexcept {
  auto* impl = static_cast<Impl*>(self);
  impl->window_open = false;
  impl->window_ref.window = nullptr;
  quit_main_loop(0);
}

// Navigations stay on the page origin (and the engine's own about:, blob: and data: documents):
// the start-up scripts that carry the bridge key must never reach another site's page.
gboolean Host::Impl::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer self) noexcept {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* impl = static_cast<Impl*>(self);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string_view target = uri != nullptr ? uri : "";
  const std::string& origin = impl->config.page_origin;
  const bool on_page_origin =
      target.substr(0, origin.size()) == origin && (target.size() == origin.size() || target[origin.size()] == '/');
  const bool engine_document =
      target.starts_with("about:") || target.starts_with("blob:") || target.starts_with("data:");
  if (on_page_origin || engine_document) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// The engine asks to close the view (an automation client ending its session): close the window.
void Host::Impl::on_close_request(WebKitWebView*, gpointer self) noexcept {
  auto* impl = static_cast<Impl*>(self);
  if (impl->window_open && impl->window) gtk_widget_destroy(impl->window.get());
}

#if QUORVEL_TEST_SEAMS
void Host::Impl::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) noexcept {
  auto* impl = static_cast<Impl*>(self);
  if (event != WEBKIT_LOAD_FINISHED || !impl->seams.report_load) return;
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
  const std::string data_dir = join_path(g_get_user_data_dir(), config.app_id);
  const std::string cache_dir = join_path(g_get_user_cache_dir(), config.app_id);
  auto data_manager = adopt(webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                                            "base-cache-directory", cache_dir.c_str(), nullptr));
  if (!data_manager) return "the web view's data manager could not be created";
  context = adopt(webkit_web_context_new_with_website_data_manager(data_manager.get()));
  if (!context) return "the web view's context could not be created";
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
#if QUORVEL_TEST_SEAMS
  g_signal_connect(view.get(), "load-changed", G_CALLBACK(on_load_changed), this);
#endif
  g_signal_connect(view.get(), "close", G_CALLBACK(on_close_request), this);
  g_signal_connect(view.get(), "decide-policy", G_CALLBACK(on_decide_policy), this);
  window_ref.window = gtk_window;
  window_open = true;

  webkit_web_view_load_uri(view.get(), config.start_url.c_str());
  gtk_widget_show_all(window.get());
  gtk_window_present(gtk_window);
  return {};
}

std::string init_toolkit() {
  g_set_prgname("quorvel");
  if (!gtk_init_check(nullptr, nullptr)) return "cannot open the display";
  return {};
}

Host::Host(HostConfig config, TestSeams seams) : impl_(std::make_unique<Impl>()) {
  impl_->config = std::move(config);
  impl_->seams = seams;
}

Host::~Host() {
  if (impl_->window_open && impl_->window) gtk_widget_destroy(impl_->window.get());
}

int Host::run() {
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

WindowRef* Host::window() const noexcept { return impl_->window_open ? &impl_->window_ref : nullptr; }

GtkWindow* gtk_window_of(WindowRef* ref) noexcept { return ref != nullptr ? ref->window : nullptr; }

}  // namespace quorvel::platform
