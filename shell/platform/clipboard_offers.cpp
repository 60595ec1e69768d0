#include "clipboard_offers.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clipboard_text.h"

namespace quorvel::platform {

namespace {

struct XFreeDelete {
  void operator()(void* p) const noexcept {
    if (p != nullptr) XFree(p);
  }
};

struct Atoms {
  GdkDisplay* display = nullptr;
  Atom clipboard = None;
  Atom targets = None;
  Atom utf8_text = None;
};

// One property as the owner left it on our window, read whole (without taking it away: the
// toolkit reads it after us).
struct Property {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  std::unique_ptr<unsigned char, XFreeDelete> data;
};

std::optional<Property> read_property(Display* x, Window window, Atom name) {
  Property property;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(x, window, name, 0, LONG_MAX / 4, False, AnyPropertyType, &property.type, &property.format,
                         &property.count, &after, &data) != Success)
    return std::nullopt;
  property.data.reset(data);
  if (property.type == None || after != 0) return std::nullopt;
  return property;
}

// A list of targets: the UTF-8 text name is added when the owner offers text only under others.
void complete_targets(const Atoms& atoms, Display* x, const XSelectionEvent& notice) {
  const std::optional<Property> list = read_property(x, notice.requestor, notice.property);
  if (!list || list->type != XA_ATOM || list->format != 32 || list->count == 0) return;
  // Format 32 comes as an array of longs, whatever their size.
  auto* offered = reinterpret_cast<Atom*>(list->data.get());
  std::vector<char*> raw(list->count, nullptr);
  if (XGetAtomNames(x, offered, static_cast<int>(list->count), raw.data()) == 0) return;
  std::vector<std::string> names;
  for (char* name : raw) {
    names.emplace_back(name != nullptr ? name : "");
    if (name != nullptr) XFree(name);
  }
  if (!lacks_utf8_text_target(names)) return;
  Atom added = atoms.utf8_text;
  XChangeProperty(x, notice.requestor, notice.property, XA_ATOM, 32, PropModeAppend,
                  reinterpret_cast<const unsigned char*>(&added), 1);
}

// An answer for UTF-8 text sent as "text/plain": named for what it holds when it is UTF-8.
void rename_utf8_answer(const Atoms& atoms, Display* x, const XSelectionEvent& notice) {
  const std::optional<Property> answer = read_property(x, notice.requestor, notice.property);
  if (!answer || answer->format != 8) return;
  std::unique_ptr<char, XFreeDelete> type(XGetAtomName(x, answer->type));
  const std::string_view bytes(reinterpret_cast<const char*>(answer->data.get()), answer->count);
  if (type == nullptr || !is_utf8_text_under_plain_name(type.get(), bytes)) return;
  XChangeProperty(x, notice.requestor, notice.property, atoms.utf8_text, 8, PropModeReplace, answer->data.get(),
                  static_cast<int>(answer->count));
}

// Runs for every event of the display before the toolkit sees it; the toolkit reads the property
// of a selection answer only once it handles the event, so it reads what was changed here.
GdkFilterReturn on_x_event(GdkXEvent* native, GdkEvent*, gpointer data) noexcept {
  const auto* event = static_cast<const XEvent*>(native);
  if (event->type != SelectionNotify || event->xselection.property == None) return GDK_FILTER_CONTINUE;
  const auto& atoms = *static_cast<const Atoms*>(data);
  const XSelectionEvent& notice = event->xselection;
  if (notice.selection != atoms.clipboard && notice.selection != XA_PRIMARY) return GDK_FILTER_CONTINUE;
  if (notice.target != atoms.targets && notice.target != atoms.utf8_text) return GDK_FILTER_CONTINUE;
  Display* x = gdk_x11_display_get_xdisplay(atoms.display);
  // The window may be gone and the property changed meanwhile: an X error then is no concern.
  gdk_x11_display_error_trap_push(atoms.display);
  try {
    if (notice.target == atoms.targets)
      complete_targets(atoms, x, notice);
    else
      rename_utf8_answer(atoms, x, notice);
  } catch (...) {
    // Short of memory: the answer goes on as it came.
  }
  gdk_x11_display_error_trap_pop_ignored(atoms.display);
  return GDK_FILTER_CONTINUE;
}

}  // namespace

void complete_clipboard_text_offers() {
  static Atoms atoms;
  GdkDisplay* display = gdk_display_get_default();
  if (atoms.display != nullptr || display == nullptr || !GDK_IS_X11_DISPLAY(display)) return;
  atoms.display = display;
  atoms.clipboard = gdk_x11_get_xatom_by_name_for_display(display, "CLIPBOARD");
  atoms.targets = gdk_x11_get_xatom_by_name_for_display(display, "TARGETS");
  atoms.utf8_text = gdk_x11_get_xatom_by_name_for_display(display, std::string(kUtf8TextTarget).c_str());
  gdk_window_add_filter(nullptr, on_x_event, &atoms);
}

}  // namespace quorvel::platform
