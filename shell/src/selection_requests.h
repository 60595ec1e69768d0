// The selection conversions this process has asked an X server for and not yet had answered, so
// that only an answer to one of them is acted upon. Any program can send any window a selection
// notice (SelectionNotify) naming any window as the requestor; one that answers no request of ours
// is left alone.
#pragma once

#include <cstddef>
#include <vector>

namespace quorvel {

// A conversion request, or the notice that answers it: X ids (window, atoms) as numbers.
struct SelectionConversion {
  unsigned long requestor = 0;  // the window that asked, and on which the answer is left
  unsigned long selection = 0;
  unsigned long target = 0;
  unsigned long property = 0;  // where the answer is left; none (0) in a notice that refuses

  bool operator==(const SelectionConversion&) const = default;
};

// The outstanding request of each window. The toolkit asks for one conversion a window at a time:
// it takes the first notice for that window and selection as the answer, whatever it names, and
// a new request from the same window means it gave up waiting for the older one.
class PendingConversions {
 public:
  // Windows whose requests are remembered at the most; the oldest is forgotten beyond that.
  static constexpr std::size_t kMostWindows = 16;

  void asked(const SelectionConversion& request);

  // Takes the request of the notice's window for the notice's selection off the list, and
  // answers whether the notice answers it with data: the same target, left in the property asked
  // for. False for a notice that no outstanding request of ours waits for.
  bool answered(const SelectionConversion& notice);

 private:
  std::vector<SelectionConversion> pending_;  // oldest first
};

}  // namespace quorvel
