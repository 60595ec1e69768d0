/*
 * Tests StorageWatch, which turns each write probe of the data folder into a notice only when the
 * state flips: the first failure, and the first success after a failure. describe reduces a notice
 * to failing or recovered by its wording, so each case compares a sequence of states.
 */
#include "storage_watch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvel {
namespace {

// probes and expected pair up by index, one entry per on_probe call.
struct Case {
  const char* name;
  std::vector<const char*> probes;    // per check: nullptr when it worked, else the problem
  std::vector<std::string> expected;  // per check: "", "failing" or "recovered"
};

// No notice gives an empty string. A notice that says data is not being kept counts as failing,
// and any other counts as recovered.
std::string describe(const std::optional<std::string>& notice) {
  if (!notice) return "";
  return notice->find("not being kept") != std::string::npos ? "failing" : "recovered";
}

TEST(StorageWatch, TellsOnceWhenWritesFailAndOnceWhenTheyWorkAgain) {
  // A new reason while already failing stays silent, and a watch that starts healthy says nothing
  // until a probe fails.
  for (const Case& c : std::vector<Case>{
           {"a folder that keeps working says nothing", {nullptr, nullptr, nullptr}, {"", "", ""}},
           {"a full disk is told once",
            {nullptr, "No space left on device", "No space left on device"},
            {"", "failing", ""}},
           {"a change of reason while failing is not told again",
            {"No space left on device", "Read-only file system"},
            {"failing", ""}},
           {"recovery is told once", {"No space left on device", nullptr, nullptr}, {"failing", "recovered", ""}},
           {"a second failure is told again",
            {"No space left on device", nullptr, "No space left on device"},
            {"failing", "recovered", "failing"}},
       }) {
    SCOPED_TRACE(c.name);
    StorageWatch watch("/data/com.quorvel.editor");
    std::vector<std::string> got;
    for (const char* problem : c.probes)
      got.push_back(describe(watch.on_probe(problem ? std::optional<std::string>(problem) : std::nullopt)));
    EXPECT_EQ(got, c.expected);
  }
}

TEST(StorageWatch, NoticesNameTheFolderAndTheReason) {
  // Both notices must name the folder, and the failing one must also give the reason.
  StorageWatch watch("/data/com.quorvel.editor");
  const auto failing = watch.on_probe("No space left on device");
  ASSERT_TRUE(failing);
  EXPECT_NE(failing->find("/data/com.quorvel.editor"), std::string::npos);
  EXPECT_NE(failing->find("No space left on device"), std::string::npos);
  const auto recovered = watch.on_probe(std::nullopt);
  ASSERT_TRUE(recovered);
  EXPECT_NE(recovered->find("/data/com.quorvel.editor"), std::string::npos);
  EXPECT_NE(recovered->find("kept again"), std::string::npos);
}

}  // namespace
}  // namespace quorvel
