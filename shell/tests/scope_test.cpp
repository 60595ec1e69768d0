/*
 * Tests glob matching and the FileScope grant lists built on it. glob_match is checked case by
 * case for wildcards, character classes and hidden entries, which only a literal dot in the
 * pattern reaches. glob_valid and glob_escape are checked so that escaped text parses and matches
 * only itself. FileScope cases show that a folder grant covers only direct entries unless it is
 * recursive, that paths are normalized lexically before the check, and that forbidden entries beat
 * grants. They also show that the listener fires once per real change and that grants from many
 * threads all land.
 */
#include "scope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace quorvel {
namespace {

// One glob_match expectation: the pattern, the path and whether they match.
struct GlobCase {
  std::string pattern;
  std::string path;
  bool matches;
};

TEST(Glob, Matching) {
  // Hidden entries stay out of reach of *, **, ? and bracket classes. Only a pattern that spells
  // the leading dot itself matches them, while a dot earlier in the path, as in /home/.u, does not
  // block a match. Matching is case-sensitive and covers the whole path, so main does not match
  // main2.
  const GlobCase cases[] = {
      {"/out", "/out", true},
      {"/out/*", "/out/Card.png", true},
      {"/out/*", "/out/.hidden", false},  // "*" never reaches a hidden entry
      {"/out/**", "/out/.config/x", false},
      {"/out/**", "/out/sub/.bashrc", false},
      {"/out/?bashrc", "/out/.bashrc", false},
      {"/out/[.]bashrc", "/out/.bashrc", false},
      {"/out/.*", "/out/.bashrc", true},  // a literal dot asks for hidden entries
      {"/out/.bashrc", "/out/.bashrc", true},
      {"/home/.u/*", "/home/.u/Card.png", true},
      {"/out/**", "/out/a.b/c.png", true},
      {"/out/*", "/out/sub/Card.png", false},
      {"/out/*", "/out", false},
      {"/out/**", "/out/sub/deeper/Card.png", true},
      {"/out/**", "/out/Card.png", true},
      {"/out/**", "/outside/Card.png", false},
      {"/a/*.png", "/a/x.png", true},
      {"/a/*.png", "/a/x.jpg", false},
      {"/a/?.png", "/a/x.png", true},
      {"/a/[xy].png", "/a/y.png", true},
      {"/a/[!xy].png", "/a/y.png", false},
      {"/a/[a-c]", "/a/b", true},
      {"/a/[*]", "/a/*", true},
      {"/a/[*]", "/a/x", false},
      {"/a/*b*c", "/a/xbbbc", true},
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "main2", false},
  };
  for (const auto& c : cases) EXPECT_EQ(glob_match(c.pattern, c.path), c.matches) << c.pattern << " ~ " << c.path;
}

TEST(Glob, ValidityAndEscaping) {
  EXPECT_TRUE(glob_valid("/a/**"));
  EXPECT_TRUE(glob_valid("main"));
  // An unclosed class, a run of three stars and ** joined to other text in one segment are each
  // rejected.
  EXPECT_FALSE(glob_valid("/a/[bc"));
  EXPECT_FALSE(glob_valid("/a/***"));
  EXPECT_FALSE(glob_valid("/a/b**"));
  // Each special character is wrapped in brackets: [ becomes [[], ] becomes []], * becomes [*] and
  // ? becomes [?].
  EXPECT_EQ(glob_escape("/a[1]/*?.png"), "/a[[]1[]]/[*][?].png");
  for (std::string text : {"/we*rd/[x]?", "/plain", "/[!a]", "/**"}) {
    EXPECT_TRUE(glob_valid(glob_escape(text))) << text;
    EXPECT_TRUE(glob_match(glob_escape(text), text)) << text;
  }
  EXPECT_FALSE(glob_match(glob_escape("/d/*"), "/d/anything"));
}

struct ScopeCase {
  std::string path;
  bool allowed;
};

TEST(FileScope, FolderGrantCoversDirectEntriesOnlyAndResistsTraversal) {
  FileScope scope;
  // With recursive false, the grant covers the folder and its direct entries. Dot segments and
  // doubled slashes are collapsed and .. is resolved lexically before the check, so a path that
  // climbs out is refused. Relative and empty paths are refused as well.
  scope.allow_directory("/home/u/out", false);
  const ScopeCase cases[] = {
      {"/home/u/out", true},
      {"/home/u/out/Card.png", true},
      {"/home/u/out/./Card.png", true},
      {"/home/u/out//Card.png", true},
      {"/home/u/out/sub/Card.png", false},
      {"/home/u/out/./sub/Card.png", false},
      {"/home/u/out/../elsewhere", false},
      {"/home/u/out/../out2/x", false},
      {"/home/u/out/x/../../../../etc/passwd", false},
      {"/home/u/out/sub/../Card.png", true},  // lexically inside the folder
      {"/home/u/outside.png", false},
      {"home/u/out/Card.png", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(scope.is_allowed(c.path), c.allowed) << c.path;
}

TEST(FileScope, RecursiveFileAndSpecialCharacterGrants) {
  FileScope scope;
  scope.allow_directory("/tree", true);
  scope.allow_file("/x/Card.png");
  // The star and brackets in the granted folder name match only themselves, so /weXrd [1] and
  // /we*rd 1 fall outside.
  scope.allow_directory("/we*rd [1]", false);
  const ScopeCase cases[] = {
      {"/tree/a/b/c", true},      {"/x/Card.png", true},       {"/x/Other.png", false},   {"/x", false},
      {"/we*rd [1]/a.png", true}, {"/weXrd [1]/a.png", false}, {"/we*rd 1/a.png", false},
  };
  for (const auto& c : cases) EXPECT_EQ(scope.is_allowed(c.path), c.allowed) << c.path;
}

TEST(FileScope, HiddenEntriesOfAGrantedFolderStayOutside) {
  FileScope scope;
  // A grant on a folder does not reach its hidden entries. Naming a hidden file, or a folder below
  // a hidden one, does grant it, but the hidden entries inside that folder still stay out.
  scope.allow_directory("/home/u", false);
  scope.allow_directory("/tree", true);
  scope.allow_file("/x/.profile");  // a hidden file chosen by name in the save dialog
  scope.allow_directory("/home/u/.local/out", false);
  const ScopeCase cases[] = {
      {"/home/u/Card.png", true},
      {"/home/u/.bashrc", false},
      {"/home/u/.profile", false},
      {"/tree/.git/config", false},
      {"/tree/sub/.hidden", false},
      {"/tree/sub/shown.png", true},
      {"/x/.profile", true},
      {"/home/u/.local/out/Card.png", true},
      {"/home/u/.local/out/.x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(scope.is_allowed(c.path), c.allowed) << c.path;
}

TEST(FileScope, ForbiddenWinsOverAllowed) {
  FileScope scope;
  scope.allow_directory("/data", true);
  // The forbidden name is checked after normalization, so reaching it through sub/.. is refused
  // too.
  scope.forbid_file("/data/.persisted-scope");
  EXPECT_TRUE(scope.is_allowed("/data/other"));
  EXPECT_FALSE(scope.is_allowed("/data/.persisted-scope"));
  EXPECT_FALSE(scope.is_allowed("/data/sub/../.persisted-scope"));
}

TEST(FileScope, ListenerRunsOncePerChangeOnly) {
  FileScope scope;
  int calls = 0;
  scope.set_listener([&] { ++calls; });
  scope.allow_file("/a");
  scope.allow_file("/a");  // nothing new
  scope.allow_directory("/b", false);
  scope.allow_patterns({"[bad"});  // does not parse: ignored
  // Only the first allow_file and the allow_directory change the lists: the repeated file and the
  // pattern that does not parse leave the listener alone, so it runs twice.
  EXPECT_EQ(calls, 2);
  auto lists = scope.lists();
  EXPECT_EQ(lists.allowed, (std::vector<std::string>{"/a", "/b", "/b/*"}));
}

TEST(FileScope, GrantsFromManyThreads) {
  FileScope scope;
  std::atomic<int> calls = 0;
  scope.set_listener([&] { ++calls; });
  std::vector<std::thread> threads;
  // 8 threads each grant 50 distinct files while also reading; all 400 grants must land, and each
  // must fire the listener once.
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        scope.allow_file("/f/" + std::to_string(t) + "-" + std::to_string(i));
        scope.is_allowed("/f/0-0");
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(scope.lists().allowed.size(), 400u);
  EXPECT_EQ(calls.load(), 400);
}

}  // namespace
}  // namespace quorvel
