/*
 * Limits reloads with a sliding window of recent end times.
 */
#include "page_recovery.h"

#include <algorithm>

namespace quorvel {

PageRecovery::Step PageRecovery::on_process_ended(std::int64_t now) {
  std::erase_if(recent_, [now](std::int64_t at) { return now - at > kWindowMicroseconds; });
  recent_.push_back(now);
  Step step;
  // With three ends inside 60 seconds, the fourth gives no reload and only it carries the notice.
  if (recent_.size() > kMostReloads) {
    // Said once, when the reloading stops.
    if (recent_.size() == kMostReloads + 1) step.notice = kGivenUpNotice;
    return step;
  }
  step.reload = true;
  if (!told_) {
    told_ = true;
    step.notice = kReloadedNotice;
  }
  return step;
}

}  // namespace quorvel
