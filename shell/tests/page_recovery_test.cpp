/*
 * Feeds PageRecovery a series of web process end times and checks each step it returns: reload or
 * stop, and whether a notice goes to the user. The cases give times in seconds, and kSecond scales
 * them to the unit on_process_ended takes.
 */
#include "page_recovery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

// One second is a million of the units on_process_ended takes.
constexpr std::int64_t kSecond = 1'000'000;

struct Case {
  const char* name;
  std::vector<std::int64_t> ends;     // when the web process ended, in seconds
  std::vector<std::string> expected;  // per end: "reload", "reload+told", "stop+told" or "stop"
};

std::string describe(const PageRecovery::Step& step) {
  std::string text = step.reload ? "reload" : "stop";
  if (step.notice) text += "+told";
  return text;
}

TEST(PageRecovery, ReloadsTellsOnceAndStopsAPageThatKeepsEnding) {
  // In the third case, ends at 0, 10, 20 and 30 seconds are four within a minute, so the fourth
  // stops. In the last case, the end at 95 comes 65 seconds after the one at 30, so it reloads,
  // and the earlier notice is not repeated.
  for (const Case& c : std::vector<Case>{
           {"one end", {0}, {"reload+told"}},
           {"ends far apart are reloaded, told once",
            {0, 100, 200, 300, 400},
            {"reload+told", "reload", "reload", "reload", "reload"}},
           {"a fourth end within a minute stops, and says so once",
            {0, 10, 20, 30, 40},
            {"reload+told", "reload", "reload", "stop+told", "stop"}},
           {"after a quiet minute it reloads again, without telling again",
            {0, 10, 20, 30, 95},
            {"reload+told", "reload", "reload", "stop+told", "reload"}},
       }) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh recovery, because the counted ends carry over from call to call.
    PageRecovery recovery;
    std::vector<std::string> got;
    for (std::int64_t at : c.ends) got.push_back(describe(recovery.on_process_ended(at * kSecond)));
    EXPECT_EQ(got, c.expected);
  }
}

TEST(PageRecovery, TellsTheUserWhatHappened) {
  PageRecovery recovery;
  const auto first = recovery.on_process_ended(0);
  ASSERT_TRUE(first.notice);
  // The first notice tells the user the page was restored from its last auto-save.
  EXPECT_NE(first.notice->find("restored from its last auto-save"), std::string_view::npos);
}

}  // namespace
}  // namespace quorvel
