// The GTK event loop, its exit code, and work handed between threads. Internal to platform/.
#pragma once

#include <gtk/gtk.h>

#include <cstdio>
#include <exception>
#include <string>

namespace quorvel::platform {

// Runs gtk_main until quit_main_loop; returns the exit code given there.
int run_main_loop();

// Asks the event loop to end with this exit code. The first failure code (non-zero) wins.
void quit_main_loop(int exit_code) noexcept;

// Runs `body` inside a C callback: an exception never crosses into the toolkit; it ends the
// event loop with exit code 101 instead.
template <typename F>
void guarded(const char* where, F&& body) noexcept {
  try {
    body();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quorvel: %s failed: %s\n", where, e.what());
    quit_main_loop(101);
  } catch (...) {
    std::fprintf(stderr, "quorvel: %s failed\n", where);
    quit_main_loop(101);
  }
}

struct WindowRef;
GtkWindow* gtk_window_of(WindowRef* ref) noexcept;

}  // namespace quorvel::platform
