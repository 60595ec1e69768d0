#include "selection_requests.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quorvel {
namespace {

// Windows, selections, targets and properties, as X ids.
constexpr unsigned long kOurs = 0x1e00004, kOther = 0x1e00009, kStranger = 0x2400001;
constexpr unsigned long kClipboard = 300, kPrimary = 1;
constexpr unsigned long kTargets = 301, kUtf8Text = 302;
constexpr unsigned long kGdkSelection = 303, kElsewhere = 304;

TEST(SelectionRequests, OnlyTheAnswerToAnOutstandingRequestOfTheWindowIsActedUpon) {
  const SelectionConversion request{kOurs, kClipboard, kTargets, kGdkSelection};
  struct Case {
    std::string what;
    std::vector<std::pair<SelectionConversion, bool>> notices;  // in turn, each with whether it answers
  };
  for (const Case& c : std::vector<Case>{
           {"the answer, once", {{request, true}, {request, false}}},
           {"a refusal ends the request", {{{kOurs, kClipboard, kTargets, 0}, false}, {request, false}}},
           // sent by anyone: another program's window, or a property of ours not asked for
           {"another window named", {{{kStranger, kClipboard, kTargets, kGdkSelection}, false}, {request, true}}},
           {"another selection", {{{kOurs, kPrimary, kTargets, kGdkSelection}, false}, {request, true}}},
           // the toolkit takes the window's first notice for the selection as its answer
           {"another target", {{{kOurs, kClipboard, kUtf8Text, kGdkSelection}, false}, {request, false}}},
           {"another property", {{{kOurs, kClipboard, kTargets, kElsewhere}, false}, {request, false}}},
       }) {
    PendingConversions pending;
    pending.asked(request);
    for (const auto& [notice, answers] : c.notices) EXPECT_EQ(pending.answered(notice), answers) << c.what;
  }
}

TEST(SelectionRequests, EachWindowWaitsForItsLatestRequest) {
  PendingConversions pending;
  const SelectionConversion older{kOurs, kClipboard, kTargets, kGdkSelection};
  const SelectionConversion newer{kOurs, kClipboard, kUtf8Text, kGdkSelection};
  const SelectionConversion others{kOther, kPrimary, kTargets, kGdkSelection};
  pending.asked(older);
  pending.asked(others);
  pending.asked(newer);  // the toolkit gave up waiting for the older one
  EXPECT_TRUE(pending.answered(others));
  EXPECT_TRUE(pending.answered(newer));
  EXPECT_FALSE(pending.answered(older));
}

TEST(SelectionRequests, TheOldestWindowIsForgottenBeyondTheMost) {
  PendingConversions pending;
  const auto request = [](unsigned long window) {
    return SelectionConversion{window, kClipboard, kTargets, kGdkSelection};
  };
  for (unsigned long window = 1; window <= PendingConversions::kMostWindows + 1; ++window)
    pending.asked(request(window));
  EXPECT_FALSE(pending.answered(request(1)));
  for (unsigned long window = 2; window <= PendingConversions::kMostWindows + 1; ++window)
    EXPECT_TRUE(pending.answered(request(window))) << window;
}

}  // namespace
}  // namespace quorvel
