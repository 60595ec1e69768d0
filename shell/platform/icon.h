// The program's icon, embedded in the executable at build time. Internal to platform/.
#pragma once

#include <gtk/gtk.h>

namespace quorvel::platform {

// Gives the window the embedded icon; keeps the toolkit's default icon when it cannot be loaded.
void set_window_icon(GtkWindow* window) noexcept;

}  // namespace quorvel::platform
