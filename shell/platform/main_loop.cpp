#include "main_loop.h"

#include <chrono>
#include <functional>
#include <memory>
#include <new>
#include <thread>
#include <utility>

#include "gobject_ptr.h"
#include "platform.h"

namespace quorvel::platform {

namespace {
int exit_code = 0;
bool quit_requested = false;
}  // namespace

int run_main_loop() {
  if (!quit_requested) gtk_main();
  return exit_code;
}

void quit_main_loop(int code) noexcept {
  if (exit_code == 0) exit_code = code;
  quit_requested = true;
  if (gtk_main_level() > 0) gtk_main_quit();
}

namespace {
void post_boxed(std::unique_ptr<std::function<void()>> boxed) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        guarded("work on the main thread", [&] { (*static_cast<std::function<void()>*>(data))(); });
        return G_SOURCE_REMOVE;
      },
      boxed.release(),
      [](gpointer data) { std::unique_ptr<std::function<void()>>(static_cast<std::function<void()>*>(data)); });
}
}  // namespace

void post_to_main(std::function<void()> work) { post_boxed(std::make_unique<std::function<void()>>(std::move(work))); }

void run_in_background(std::function<void()> work, std::function<void()> done) {
  std::thread([work = std::move(work), done = std::move(done)]() mutable {
    try {
      work();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "quorvel: background work failed: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "quorvel: background work failed\n");
    }
    // The way back needs a little memory. Short of it (the work may just have given up on a large
    // buffer), wait for it rather than end the process or drop what `done` answers.
    std::unique_ptr<std::function<void()>> boxed;
    while (!boxed) {
      try {
        boxed = std::make_unique<std::function<void()>>(std::move(done));
      } catch (const std::bad_alloc&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    post_boxed(std::move(boxed));
  }).detach();
}

void repeat_on_main(unsigned seconds, std::function<void()> work) {
  auto boxed = std::make_unique<std::function<void()>>(std::move(work));
  g_timeout_add_seconds_full(
      G_PRIORITY_DEFAULT, seconds,
      [](gpointer data) -> gboolean {
        guarded("work on the main thread", [&] { (*static_cast<std::function<void()>*>(data))(); });
        return G_SOURCE_CONTINUE;
      },
      boxed.release(),
      [](gpointer data) { std::unique_ptr<std::function<void()>>(static_cast<std::function<void()>*>(data)); });
}

std::string downloads_dir() {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return dir != nullptr ? dir : "";
}

void open_with_default_handler(const std::string& uri) {
  // No handler, or one that fails, leaves nothing to do: the page stays as it is.
  g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, nullptr, nullptr);
}

}  // namespace quorvel::platform
