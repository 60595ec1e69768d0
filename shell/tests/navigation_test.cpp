/*
 * Checks judge_navigation against the app's own origin. For a target URL, a new-window flag and a
 * user-gesture flag, it chooses to load the target in place, open it in the outside browser, or
 * ignore it.
 */
#include "navigation.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvel {
namespace {

using V = NavigationVerdict;

TEST(Navigation, StaysOnThePageAndSendsFollowedOutsideLinksToTheBrowser) {
  struct Case {
    const char* target;
    bool new_window;
    bool user_gesture;
    V expected;
  };
  // Own-origin, about:, blob: and data: targets load in place. http and https targets open outside
  // only after a gesture, whether or not in a new window. file:, mailto: and javascript: are
  // ignored, and so is the own page opened as a new window.
  for (const Case& c : std::vector<Case>{
           {"quorvel://localhost/index.html", false, false, V::Allow},
           {"quorvel://localhost", false, false, V::Allow},
           {"quorvel://localhost.evil/", false, false, V::Ignore},
           {"about:blank", false, false, V::Allow},
           {"blob:quorvel://localhost/1234", false, true, V::Allow},
           {"data:text/html,x", false, false, V::Allow},
           {"https://example.org/", true, true, V::OpenOutside},  // a footer link: target="_blank"
           {"http://example.org/", false, true, V::OpenOutside},  // a plain link, clicked
           {"https://example.org/", false, false, V::Ignore},     // a script's location change
           {"https://example.org/", true, false, V::Ignore},      // window.open without a click
           {"quorvel://localhost/index.html", true, true, V::Ignore},
           {"file:///etc/passwd", false, true, V::Ignore},
           {"mailto:a@example.org", true, true, V::Ignore},
           {"javascript:alert(1)", true, true, V::Ignore},
       }) {
    // Failure output prints all three inputs, because the same target appears in several cases.
    EXPECT_EQ(judge_navigation({c.target, c.new_window, c.user_gesture}, "quorvel://localhost"), c.expected)
        << c.target << " new window " << c.new_window << " gesture " << c.user_gesture;
  }
}

}  // namespace
}  // namespace quorvel
