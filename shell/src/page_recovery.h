// What the shell does when the page's web process ends on its own (a crash, or the system ending
// it for its memory): load the page again, which restores the card from its last auto-save, and
// tell the user the first time. A page that keeps ending is not loaded again and again.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quorvel {

class PageRecovery {
 public:
  // At most this many reloads within the window below; the next end stops the reloading.
  static constexpr std::size_t kMostReloads = 3;
  static constexpr std::int64_t kWindowMicroseconds = 60'000'000;

  static constexpr std::string_view kReloadedNotice =
      "The editor page stopped unexpectedly and has been loaded again. Your card was restored from its last "
      "auto-save; a change made in the last moment before this may be missing.";
  static constexpr std::string_view kGivenUpNotice =
      "The editor page keeps stopping unexpectedly and is not loaded again. Close Quorvel and start it again; "
      "your last auto-saved card is kept.";

  struct Step {
    bool reload = false;
    std::optional<std::string_view> notice;  // what to tell the user, if anything
  };

  // The web process ended at `now` (microseconds on a monotonic clock).
  Step on_process_ended(std::int64_t now);

 private:
  std::vector<std::int64_t> recent_;
  bool told_ = false;
};

}  // namespace quorvel
