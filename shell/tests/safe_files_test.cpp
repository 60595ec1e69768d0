/*
 * Checks three file helpers: split_folder, which splits a path into its folder and last name;
 * PendingWrites, which lets exit wait for writes that hold a ticket and removes registered
 * temporary files when the wait runs out; and real_folder and real_file, which resolve links in
 * the folder part to a canonical path. Each test builds its files under a TempDir that is removed
 * at the end of its scope.
 */
#include "safe_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "test_support.h"

namespace quorvel {
namespace {

TEST(SplitFolder, LastComponentAndItsFolder) {
  const std::pair<std::string, std::pair<std::string, std::string>> cases[] = {
      {"/a/b/c.png", {"/a/b", "c.png"}},
      {"/c.png", {"/", "c.png"}},
      {"c.png", {".", "c.png"}},
      {"/", {"/", ""}},
      {"a/b", {"a", "b"}},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(split_folder(path), expected) << path;
}

TEST(PendingWrites, ExitWaitsForWritesInFlightWithinItsLimit) {
  test::TempDir dir;
  PendingWrites writes;
  // With no ticket taken, finish succeeds even with a zero limit.
  EXPECT_TRUE(writes.finish(std::chrono::milliseconds(0)));

  {
    auto ticket = writes.begin();
    // The ticket is moved into the thread, so it is held until the thread's lambda is destroyed
    // about 20 ms later; finish waits for that and still returns true well inside ten seconds.
    std::thread done([ticket = std::move(ticket)] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    EXPECT_TRUE(writes.finish(std::chrono::seconds(10)));
    done.join();
  }
  EXPECT_EQ(writes.count(), 0u);

  // A write still running at the limit: its temporary file is removed, the process may end.
  const std::string temp = dir / ".quorvel-cut-off.tmp";
  std::ofstream(temp) << "half";
  auto stuck = writes.begin();
  writes.add_temporary(temp);
  // The ticket in stuck is never released, so the 10 ms limit passes, finish returns false and the
  // registered temporary file is deleted.
  EXPECT_FALSE(writes.finish(std::chrono::milliseconds(10)));
  EXPECT_FALSE(std::filesystem::exists(temp));
}

TEST(RealLocation, LinksInTheFolderPartAreResolved) {
  namespace fs = std::filesystem;
  test::TempDir dir;
  // Expected paths start from the canonical form of the folder, since the system's temporary
  // folder may itself lie behind a link.
  const std::string real = fs::canonical(dir.path()).string();
  fs::create_directories(dir.path() / "out");
  fs::create_symlink(dir.path() / "out", dir.path() / "link");
  fs::create_symlink(dir.path() / "out" / "x", dir.path() / "out" / "file-link");
  EXPECT_EQ(real_folder(dir / "link"), real + "/out");
  EXPECT_EQ(real_file(dir / "link/Card.png"), real + "/out/Card.png");
  EXPECT_EQ(real_file(dir / "out/file-link"), real + "/out/file-link");  // the name is not followed
  // A folder that does not exist gives nullopt, both for the folder and for a file below it.
  EXPECT_EQ(real_folder(dir / "missing"), std::nullopt);
  EXPECT_EQ(real_file(dir / "missing/Card.png"), std::nullopt);
}

}  // namespace
}  // namespace quorvel
