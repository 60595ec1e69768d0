/*
 * Checks join_paths and normalize_path in POSIX and Windows styles. Joining drops "." parts,
 * resolves ".." without climbing past a root, and treats a later absolute part as an ordinary
 * segment. An empty result gives ".". Windows style also turns "/" into "\" and keeps drive and
 * share roots.
 */
#include "paths.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

struct JoinCase {
  std::vector<std::string> parts;
  std::string joined;
};

TEST(JoinPaths, PosixStyle) {
  // A relative path cannot climb either: "..", "x" gives "x", and "a", "..", "b" gives "b".
  const JoinCase cases[] = {
      {{"/home/u", "Card.png"}, "/home/u/Card.png"},
      {{"/home/u/", "Card.png"}, "/home/u/Card.png"},
      {{"a", "..", "b"}, "b"},
      {{}, "."},
      {{"."}, "."},
      {{"/a", "/b"}, "/a/b"},  // an absolute part in the middle does not replace the start
      {{"/a/./b/../c", "d"}, "/a/c/d"},
      {{"/", ".."}, "/"},
      {{"..", "x"}, "x"},
      {{"a\\", "b"}, "a\\/b"},  // "\" is an ordinary character here
  };
  for (const auto& c : cases) EXPECT_EQ(join_paths(c.parts), c.joined) << ::testing::PrintToString(c.parts);
}

TEST(JoinPaths, WindowsStyle) {
  // The drive root absorbs extra "..", so "C:\a", "..", "..", "x" gives "C:\x". The share root
  // "\\server\share" is kept the same way.
  const JoinCase cases[] = {
      {{"C:\\a", "b"}, "C:\\a\\b"},
      {{"C:\\a\\", "b"}, "C:\\a\\b"},
      {{"C:/a/", "b"}, "C:\\a\\b"},
      {{"a", "..", "b"}, "b"},
      {{}, "."},
      {{"C:\\Users\\u\\Downloads", "Card.png"}, "C:\\Users\\u\\Downloads\\Card.png"},
      {{"C:\\a", "..", "..", "x"}, "C:\\x"},
      {{"C:\\a", "\\b"}, "C:\\a\\b"},
      {{"\\\\server\\share\\a", "..", "b"}, "\\\\server\\share\\b"},
      {{"C:\\a\\.\\b", "."}, "C:\\a\\b"},
      {{"./C:x", "y"}, ".\\C:x\\y"},  // not the drive C: (found by fuzzing)
      {{"a", "..", "C:x"}, ".\\C:x"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(join_paths(c.parts, kWindowsPaths), c.joined) << ::testing::PrintToString(c.parts);
}

TEST(NormalizePath, KeepsTheRootAndNeverClimbsAboveIt) {
  const std::pair<std::string, std::string> cases[] = {
      {"/out/../../etc/passwd", "/etc/passwd"},
      {"/out/./x//y/", "/out/x/y"},
      {"//x", "/x"},
      {"", "."},
      {"a/b/..", "a"},
      {"/..", "/"},
  };
  // A doubled leading slash collapses to one, and "/.." stays at the root.
  for (const auto& [input, expected] : cases) EXPECT_EQ(normalize_path(input), expected) << input;
  EXPECT_TRUE(is_absolute_path("/x"));
  EXPECT_FALSE(is_absolute_path("x/y"));
  // In Windows style a path starting with a drive letter is absolute.
  EXPECT_TRUE(is_absolute_path("C:\\x", kWindowsPaths));
  EXPECT_FALSE(is_absolute_path("x\\y", kWindowsPaths));
}

}  // namespace
}  // namespace quorvel
