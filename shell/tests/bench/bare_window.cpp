// The yardstick for the desktop start-up figures (tests/bench/shell.mjs): a bare WebKitGTK window
// set up the way the shell sets up its own, with nothing of ours in it. Same window size, same
// data and cache folders below the XDG folders, the same sandbox setting, and an empty page served
// over a custom scheme. It prints "bare-load-finished <ms since the epoch>" when the page has
// loaded, like quorvel-test-shell --report-load.
//
//   quorvel-bare-window [--data-dir=DIR] [--no-sandbox]
//
// --data-dir=DIR keeps data, cache and configuration below DIR, as quorvel-test-shell does;
// --no-sandbox runs the web processes outside the engine's sandbox, to show what it costs.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kAppId[] = "com.quorvel.editor";
const char kScheme[] = "bare";
const char kPage[] =
    "<!doctype html><html><head><meta charset=\"UTF-8\"><title>bare</title></head><body></body></html>";

void on_request(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* body = g_memory_input_stream_new_from_data(kPage, static_cast<gssize>(std::strlen(kPage)), nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(body, static_cast<gint64>(std::strlen(kPage)));
  webkit_uri_scheme_response_set_content_type(response, "text/html");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(body);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  std::printf("bare-load-finished %.3f\n", std::chrono::duration<double, std::milli>(now).count());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  bool sandbox = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--data-dir=", 0) == 0) {
      const std::string dir = arg.substr(std::strlen("--data-dir="));
      setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
      setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
      setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
      setenv("GSETTINGS_BACKEND", "memory", 1);
    } else if (arg == "--no-sandbox") {
      sandbox = false;
    } else {
      std::fprintf(stderr, "quorvel-bare-window: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  gtk_init(nullptr, nullptr);

  gchar* data_dir = g_build_filename(g_get_user_data_dir(), kAppId, nullptr);
  gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), kAppId, nullptr);
  g_mkdir_with_parents(data_dir, 0700);
  WebKitWebsiteDataManager* data =
      webkit_website_data_manager_new("base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  webkit_web_context_set_sandbox_enabled(context, sandbox ? TRUE : FALSE);
  webkit_web_context_register_uri_scheme(context, kScheme, on_request, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 860);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_window_present(GTK_WINDOW(window));
  gtk_main();

  g_object_unref(context);
  g_object_unref(data);
  g_free(cache_dir);
  g_free(data_dir);
  return 0;
}
