#include "icon.h"

#include <cstddef>
#include <vector>

#include "gobject_ptr.h"

// Generated from the page's icon (or a placeholder) by embed_icon.cmake.
extern "C" const unsigned char quorvel_icon_bytes[];
extern "C" const std::size_t quorvel_icon_size;

namespace quorvel::platform {

void set_window_icon(GtkWindow* window) noexcept {
  auto loader = adopt(gdk_pixbuf_loader_new());
  ErrorSlot error;
  if (!gdk_pixbuf_loader_write(loader.get(), quorvel_icon_bytes, quorvel_icon_size, error.out())) {
    ErrorSlot ignored;
    gdk_pixbuf_loader_close(loader.get(), ignored.out());
    return;
  }
  if (!gdk_pixbuf_loader_close(loader.get(), error.out())) return;
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
  if (pixbuf == nullptr) return;
  // The sizes desktops pick from, scaled from the one embedded image.
  constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};
  std::vector<GObjectPtr<GdkPixbuf>> scaled;
  GList* icons = nullptr;
  for (int size : kSizes) {
    auto copy = adopt(gdk_pixbuf_scale_simple(pixbuf, size, size, GDK_INTERP_HYPER));
    if (!copy) continue;
    icons = g_list_append(icons, copy.get());
    scaled.push_back(std::move(copy));
  }
  if (icons != nullptr) gtk_window_set_icon_list(window, icons);
  g_list_free(icons);
}

}  // namespace quorvel::platform
