#include "clipboard_offers.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <climits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>

#include "clipboard_text.h"
#include "selection_requests.h"

namespace quorvel::platform {

namespace {

static_assert(std::is_same_v<Atom, unsigned long> && std::is_same_v<Window, unsigned long>,
              "the core takes X ids as unsigned long");

struct XFreeDelete {
  void operator()(void* p) const noexcept {
    if (p != nullptr) XFree(p);
  }
};

// What the filter works with, set up once for the default display.
struct Filter {
  GdkDisplay* display = nullptr;
  Display* x = nullptr;
  Atom clipboard = None;
  Atom targets = None;
  TextTargetIds text;
  // Filled as the toolkit asks for conversions (XConvertSelection below), emptied as they are
  // answered; only ever touched on the toolkit's thread.
  PendingConversions pending;
};

Filter filter;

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

// How many targets one read of a list takes: a list may hold millions, and a whole copy of it
// would be a large new buffer each time (the toolkit reads it whole after us all the same).
constexpr long kTargetsPerRead = 8192;

// Whether the list of targets left in `property` offers text under none of the engine's names.
bool lacks_utf8_text_target(Display* x, Window window, Atom property) {
  TargetListCheck check(filter.text);
  long offset = 0;  // in 32-bit units, as the server counts
  for (;;) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, window, property, offset, kTargetsPerRead, False, XA_ATOM, &type, &format, &count, &after,
                           &data) != Success)
      return false;
    const std::unique_ptr<unsigned char, XFreeDelete> held(data);
    if (type != XA_ATOM || format != 32) return false;
    // Format 32 comes as an array of longs, whatever their size.
    if (!check.read(std::span(reinterpret_cast<const Atom*>(data), count))) return false;
    if (after == 0 || count == 0) return check.lacks_utf8_text_target();
    offset += static_cast<long>(count);
  }
}

// A list of targets: the UTF-8 text name is added when the owner offers text only under others.
void complete_targets(Display* x, const XSelectionEvent& notice) {
  if (!lacks_utf8_text_target(x, notice.requestor, notice.property)) return;
  const Atom added = filter.text.utf8_text;
  XChangeProperty(x, notice.requestor, notice.property, XA_ATOM, 32, PropModeAppend,
                  reinterpret_cast<const unsigned char*>(&added), 1);
}

// An answer for UTF-8 text sent as "text/plain": named for what it holds when it is UTF-8.
void rename_utf8_answer(Display* x, const XSelectionEvent& notice) {
  const std::optional<Property> answer = read_property(x, notice.requestor, notice.property);
  if (!answer || answer->format != 8) return;
  const std::string_view bytes(reinterpret_cast<const char*>(answer->data.get()), answer->count);
  if (!is_utf8_text_under_plain_name(answer->type, bytes, filter.text)) return;
  XChangeProperty(x, notice.requestor, notice.property, filter.text.utf8_text, 8, PropModeReplace, answer->data.get(),
                  static_cast<int>(answer->count));
}

// Runs for every event of the display before the toolkit sees it; the toolkit reads the property
// of a selection answer only once it handles the event, so it reads what was changed here.
GdkFilterReturn on_x_event(GdkXEvent* native, GdkEvent*, gpointer) noexcept {
  const auto* event = static_cast<const XEvent*>(native);
  if (event->type != SelectionNotify || event->xany.display != filter.x) return GDK_FILTER_CONTINUE;
  const XSelectionEvent& notice = event->xselection;
  // Only the answer to a conversion the toolkit asked for and still waits for, left on its own
  // window in the property it named: anyone may send a notice naming any window.
  if (!filter.pending.answered({notice.requestor, notice.selection, notice.target, notice.property}) ||
      gdk_x11_window_lookup_for_display(filter.display, notice.requestor) == nullptr)
    return GDK_FILTER_CONTINUE;
  if (notice.selection != filter.clipboard && notice.selection != XA_PRIMARY) return GDK_FILTER_CONTINUE;
  if (notice.target != filter.targets && notice.target != filter.text.utf8_text) return GDK_FILTER_CONTINUE;
  // The window may be gone and the property changed meanwhile: an X error then is no concern.
  gdk_x11_display_error_trap_push(filter.display);
  try {
    if (notice.target == filter.targets)
      complete_targets(filter.x, notice);
    else
      rename_utf8_answer(filter.x, notice);
  } catch (...) {
    // Short of memory: the answer goes on as it came.
  }
  gdk_x11_display_error_trap_pop_ignored(filter.display);
  return GDK_FILTER_CONTINUE;
}

void note_conversion(Display* x, const SelectionConversion& request) noexcept {
  if (x == nullptr || x != filter.x) return;
  try {
    filter.pending.asked(request);
  } catch (...) {
    // Short of memory: its answer goes on as it comes.
  }
}

}  // namespace

void complete_clipboard_text_offers() {
  GdkDisplay* display = gdk_display_get_default();
  if (filter.display != nullptr || display == nullptr || !GDK_IS_X11_DISPLAY(display)) return;
  filter.clipboard = gdk_x11_get_xatom_by_name_for_display(display, "CLIPBOARD");
  filter.targets = gdk_x11_get_xatom_by_name_for_display(display, "TARGETS");
  filter.text = TextTargetIds::of(
      [&](std::string_view name) { return gdk_x11_get_xatom_by_name_for_display(display, std::string(name).c_str()); });
  filter.display = display;
  filter.x = gdk_x11_display_get_xdisplay(display);
  gdk_window_add_filter(nullptr, on_x_event, nullptr);
}

}  // namespace quorvel::platform

// The toolkit asks for every selection conversion through Xlib's XConvertSelection, and offers no
// other way to learn of a request. The executables export this definition (platform/CMakeLists.txt),
// so it stands in for Xlib's in the toolkit's calls: it notes the request, then passes it on.
extern "C" int XConvertSelection(Display* display, Atom selection, Atom target, Atom property, Window requestor,
                                 Time time) {
  using Convert = int (*)(Display*, Atom, Atom, Atom, Window, Time);
  static const auto xlib = reinterpret_cast<Convert>(dlsym(RTLD_NEXT, "XConvertSelection"));
  quorvel::platform::note_conversion(display, {requestor, selection, target, property});
  return xlib != nullptr ? xlib(display, selection, target, property, requestor, time) : 0;
}
