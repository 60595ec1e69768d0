/*
 * Tracks one outstanding conversion per requestor window. asked replaces that window's older
 * request and drops the oldest once kMostWindows are held. answered removes the matching request
 * whether or not the notice carries data.
 */
#include "selection_requests.h"

#include <algorithm>

namespace quorvel {

void PendingConversions::asked(const SelectionConversion& request) {
  std::erase_if(pending_, [&](const SelectionConversion& p) { return p.requestor == request.requestor; });
  if (pending_.size() >= kMostWindows) pending_.erase(pending_.begin());
  pending_.push_back(request);
}

bool PendingConversions::answered(const SelectionConversion& notice) {
  const auto request = std::find_if(pending_.begin(), pending_.end(), [&](const SelectionConversion& p) {
    return p.requestor == notice.requestor && p.selection == notice.selection;
  });
  if (request == pending_.end()) return false;
  const bool answers = notice.property != 0 && *request == notice;
  pending_.erase(request);
  return answers;
}

}  // namespace quorvel
