/*
 * Tests the shell's file-system helpers. These create and probe the data folder and the private
 * per-run fallback folders, decide which of the user's folders the engine's sandbox cannot look
 * below, and word the notices shown to the user. They also clean up suggested download names, move
 * a received download over its target, and give AnswerOnce its first-answer rule. Most tests work
 * on real files under a TempDir, while the user-folder test feeds the environment and the folder
 * checks through lambdas so the choice depends on the inputs alone. read_text and write_text move
 * whole files as raw bytes.
 */
#include "shell_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "answer_once.h"
#include "test_support.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes exactly as write_text stored them, so contents compare byte for
// byte.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Replaces any earlier file; the temporary stream flushes and closes at the end of the statement.
void write_text(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(DataFolder, IsCreatedAndProvedWritableLeavingNothingBehind) {
  test::TempDir dir;
  const fs::path folder = dir.path() / "data" / "com.quorvel.editor";
  // No problem is reported. The checks below show that the folder and its missing parents exist
  // and that the folder is empty, so nothing used to prove it writable is left inside.
  EXPECT_EQ(data_folder_problem(folder), std::nullopt);
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST(DataFolder, ThatCannotBeMadeIsReportedWithItsPath) {
  struct Case {
    const char* name;
    const char* blocked;  // a file placed here
  };
  // A file sits either at the folder's own path or at its parent, so creation must fail. The
  // notice must then name the folder, quote the problem and say that the data on disk is left
  // alone.
  for (const Case& c :
       {Case{"a file in place of the folder", "data/app"}, Case{"a file in place of a parent", "data"}}) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    // Only the blocker's parent is made: for the data case that is the TempDir itself.
    fs::create_directories((dir.path() / c.blocked).parent_path());
    write_text(dir.path() / c.blocked, "in the way");
    const fs::path folder = dir.path() / "data" / "app";
    const auto problem = data_folder_problem(folder);
    ASSERT_TRUE(problem);
    const std::string notice = data_folder_notice(folder, *problem);
    EXPECT_NE(notice.find(folder.string()), std::string::npos);
    EXPECT_NE(notice.find(*problem), std::string::npos);
    EXPECT_NE(notice.find("left untouched on the disk"), std::string::npos);
  }
}

TEST(DataFolder, APrivateOneIsMadeAnewForEachRunAndKeptToThisUser) {
  // Both variables are unset, so the system temporary folder is the only place, and both folders
  // are made there.
  const auto places = private_folder_places(std::nullopt, std::nullopt, fs::temp_directory_path());
  const auto first = make_private_data_folder(places);
  const auto second = make_private_data_folder(places);
  ASSERT_TRUE(first && second);
  // Two calls give two different folders. Each is rwx for the owner only and passes
  // data_folder_problem, and each is removed here because no TempDir owns it.
  EXPECT_NE(*first, *second);
  for (const auto& folder : {*first, *second}) {
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
    EXPECT_EQ(data_folder_problem(folder), std::nullopt);
    fs::remove_all(folder);
  }
}

TEST(DataFolder, PrivateFoldersAreTriedInTmpdirThenTheRuntimeFolderThenTmp) {
  struct Case {
    const char* name;
    std::optional<std::string_view> tmpdir, runtime_dir;
    std::vector<fs::path> expected;
  };
  // Places come in the order TMPDIR, runtime folder, fallback. Empty or relative values are
  // dropped, and a place named twice is kept once. With two arguments the fallback is /tmp, and a
  // third argument takes its place.
  const std::vector<Case> cases = {
      {"all three", "/home/u/tmp", "/run/user/1000", {"/home/u/tmp", "/run/user/1000", "/tmp"}},
      {"none set", std::nullopt, std::nullopt, {"/tmp"}},
      {"empty and relative ones left out", "", "run", {"/tmp"}},
      {"a place named twice tried once", "/tmp", "/tmp", {"/tmp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(private_folder_places(c.tmpdir, c.runtime_dir), c.expected);
  }
  EXPECT_EQ(private_folder_places(std::nullopt, "/run/user/0", "/elsewhere"),
            (std::vector<fs::path>{"/run/user/0", "/elsewhere"}));
}

TEST(DataFolder, APrivateOneIsMadeInTheFirstPlaceThatAllowsIt) {
  test::TempDir dir;
  write_text(dir.path() / "a-file", "in the way");
  fs::create_directories(dir.path() / "usable");
  const fs::path file = dir.path() / "a-file", missing = dir.path() / "missing" / "tmp";
  const fs::path usable = dir.path() / "usable";
  // A file cannot hold a folder, and the missing place is not created, so the folder is made in
  // usable, the third place. With no usable place, or no place at all, the result is nullopt.
  const auto made = make_private_data_folder({file, missing, usable});
  ASSERT_TRUE(made);
  EXPECT_EQ(made->parent_path(), usable);
  EXPECT_EQ(make_private_data_folder({file, missing}), std::nullopt);
  EXPECT_EQ(make_private_data_folder({}), std::nullopt);
  // Trying the missing place must not create it or its parent.
  EXPECT_FALSE(fs::exists(dir.path() / "missing"));
}

TEST(DataFolder, TheSandboxMayLookBelowAFolderOrAMissingNameButNotBelowAFile) {
  test::TempDir dir;
  write_text(dir.path() / "a-file", "in the way");
  struct Case {
    const char* name;
    fs::path folder;
    bool expected;
  };
  // Only a file, or a name below a file, gives false; an existing folder, a missing name and a
  // name below a missing one give true.
  for (const Case& c : std::vector<Case>{{"a folder", dir.path(), true},
                                         {"a missing name", dir.path() / "missing", true},
                                         {"below a missing name", dir.path() / "missing" / "data", true},
                                         {"a file", dir.path() / "a-file", false},
                                         {"below a file", dir.path() / "a-file" / "data", false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sandbox_may_look_below(c.folder), c.expected);
  }
}

TEST(DataFolder, WithoutAnyPrivateFolderTheDataHomeNamesNothingTheSandboxCouldTripOver) {
  test::TempDir dir;
  write_text(dir.path() / "a-file", "in the way");
  const fs::path file = dir.path() / "a-file", missing = dir.path() / "missing" / "tmp";
  struct Case {
    const char* name;
    std::vector<fs::path> places;
    fs::path expected_base;
  };
  for (const Case& c : std::vector<Case>{{"below the first place that allows it", {file, missing}, missing},
                                         {"below the root when no place allows it", {file}, "/"}}) {
    SCOPED_TRACE(c.name);
    // absent_data_home picks a name that does not exist below the first place the sandbox may look
    // below, and falls back to the root. Here missing qualifies but the file does not, so the home
    // lies directly below missing; with only the file, it lies below /.
    const auto home = absent_data_home(c.places);
    ASSERT_TRUE(home);
    EXPECT_EQ(home->parent_path(), c.expected_base);
    EXPECT_FALSE(fs::exists(fs::symlink_status(*home)));
    EXPECT_TRUE(sandbox_may_look_below(*home));
  }
  // Choosing a home below missing does not create missing.
  EXPECT_FALSE(fs::exists(dir.path() / "missing"));
}

TEST(DataFolder, TheNoticeSaysWhenNothingWillBeKept) {
  const fs::path folder = "/home/u/.local/share/com.quorvel.editor";
  // The third argument says that the data stays in memory. Only then does the notice add that
  // nothing will be kept; both notices name the folder and give the reason in parentheses.
  const std::string on_disk = data_folder_notice(folder, "Not a directory");
  const std::string in_memory = data_folder_notice(folder, "Not a directory", true);
  for (const auto& notice : {on_disk, in_memory}) {
    EXPECT_NE(notice.find(folder.string()), std::string::npos);
    EXPECT_NE(notice.find("(Not a directory)"), std::string::npos);
  }
  EXPECT_EQ(on_disk.find("nothing will be kept"), std::string::npos);
  EXPECT_NE(in_memory.find("keeps its data in memory only: nothing will be kept"), std::string::npos);
}

// The user's folders as the engine's sandbox finds them, decided from the environment alone: the
// file system is stood in for by the set of names that lie below a file.
TEST(UserFolders, ThoseTheSandboxCannotLookBelowAreSetAsideHomeFirst) {
  using Vars = std::map<std::string, std::string, std::less<>>;
  // One case: the environment, the paths whose check fails, and the folders expected to be set
  // aside, in order.
  struct Case {
    const char* name;
    Vars vars;
    std::vector<std::string> files;  // folders that are files (or lie below one)
    std::vector<std::pair<UserFolder, std::string>> expected;
  };
  // A shared environment that names cache and config away from the home.
  const Vars xdg = {{"HOME", "/home/u"}, {"XDG_CACHE_HOME", "/c"}, {"XDG_CONFIG_HOME", "/k"}};
  // Cache and config default to .cache and .config under the home, also when their variable is
  // empty; once they are named, only the named path is checked. When HOME fails, only Home is
  // reported even though .cache and .config below it fail too. With HOME unset, the account's home
  // is used, and the runtime folder is checked only when XDG_RUNTIME_DIR is set.
  const std::vector<Case> cases = {
      {"all usable", {{"HOME", "/home/u"}}, {}, {}},
      {"~/.cache a file", {{"HOME", "/home/u"}}, {"/home/u/.cache"}, {{UserFolder::Cache, "/home/u/.cache"}}},
      {"~/.config a file", {{"HOME", "/home/u"}}, {"/home/u/.config"}, {{UserFolder::Config, "/home/u/.config"}}},
      {"an empty XDG_CACHE_HOME follows the home",
       {{"HOME", "/home/u"}, {"XDG_CACHE_HOME", ""}},
       {"/home/u/.cache"},
       {{UserFolder::Cache, "/home/u/.cache"}}},
      {"XDG_CACHE_HOME a file", xdg, {"/c"}, {{UserFolder::Cache, "/c"}}},
      {"XDG_CONFIG_HOME a file", xdg, {"/k"}, {{UserFolder::Config, "/k"}}},
      {"XDG_CACHE_HOME set: ~/.cache does not count", xdg, {"/home/u/.cache", "/home/u/.config"}, {}},
      {"HOME a file: the folders that follow it move along",
       {{"HOME", "/home/u"}},
       {"/home/u", "/home/u/.cache", "/home/u/.config"},
       {{UserFolder::Home, "/home/u"}}},
      {"HOME a file, the folders named elsewhere usable", xdg, {"/home/u"}, {{UserFolder::Home, "/home/u"}}},
      {"everything at once",
       xdg,
       {"/home/u", "/c", "/k"},
       {{UserFolder::Home, "/home/u"}, {UserFolder::Cache, "/c"}, {UserFolder::Config, "/k"}}},
      {"HOME unset: the account's home", {}, {"/account"}, {{UserFolder::Home, "/account"}}},
      {"a runtime folder only when it is named",
       {{"HOME", "/home/u"}, {"XDG_RUNTIME_DIR", "/run/user/0"}},
       {"/run/user/0"},
       {{UserFolder::Runtime, "/run/user/0"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A lookup from a variable name to its value, nullopt when the variable is unset.
    const Environment environment = [&](std::string_view name) -> std::optional<std::string> {
      const auto found = c.vars.find(name);
      return found == c.vars.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
    // The check for each folder: a path listed in files fails with one fixed problem text, and any
    // other passes.
    const auto look = [&](const fs::path& folder) -> std::optional<std::string> {
      for (const auto& file : c.files)
        if (folder == file) return "Not a directory (os error 20)";
      return std::nullopt;
    };
    std::vector<std::pair<UserFolder, std::string>> got;
    // Results come out Home first, then Cache, Config and Runtime, as the everything-at-once case
    // expects.
    for (const auto& aside : folders_to_set_aside(environment, "/account", look)) {
      got.emplace_back(aside.folder, aside.path.string());
      EXPECT_EQ(aside.problem, "Not a directory (os error 20)");
    }
    EXPECT_EQ(got, c.expected);
  }
}

TEST(UserFolders, ReadFromTheRealFileSystem) {
  test::TempDir dir;
  write_text(dir.path() / "home", "in the way");
  const Environment environment = [&](std::string_view name) -> std::optional<std::string> {
    if (name == "HOME") return (dir.path() / "home").string();
    if (name == "XDG_CONFIG_HOME") return (dir.path() / "config").string();
    return std::nullopt;
  };
  // Without a check function the real disk is looked at. HOME is a file and is set aside with the
  // system's error text, while the missing config folder is not set aside.
  const auto aside = folders_to_set_aside(environment, "/");
  ASSERT_EQ(aside.size(), 1U);
  // A SetAside holds the folder kind, the variable that named it, the path and the problem.
  EXPECT_EQ(aside[0], (SetAside{UserFolder::Home, "HOME", dir.path() / "home", "Not a directory (os error 20)"}));
  // The data folder follows the home unless XDG_DATA_HOME names one by an absolute path.
  EXPECT_EQ(user_data_home(environment, "/"), dir.path() / "home" / ".local" / "share");
  const Environment data_set = [](std::string_view name) -> std::optional<std::string> {
    if (name == "XDG_DATA_HOME") return "/d";
    return std::nullopt;
  };
  // An absolute XDG_DATA_HOME is used as it stands; with HOME unset the home is the account's
  // home.
  EXPECT_EQ(user_data_home(data_set, "/account"), fs::path("/d"));
  EXPECT_EQ(user_home(data_set, "/account"), fs::path("/account"));
}

TEST(UserFolders, TheUserIsToldWhenSettingsOrDataAreNotUsed) {
  const auto aside = [](UserFolder folder, const char* path) {
    return SetAside{folder, "", path, "Not a directory (os error 20)"};
  };
  // The home and config notices give the path and, on the next line, the problem in parentheses,
  // then say what the user loses.
  const auto home = set_aside_notice(aside(UserFolder::Home, "/home/u"));
  const auto config = set_aside_notice(aside(UserFolder::Config, "/home/u/.config"));
  ASSERT_TRUE(home && config);
  EXPECT_NE(home->find("/home/u\n(Not a directory (os error 20))"), std::string::npos);
  EXPECT_NE(home->find("nothing is kept there"), std::string::npos);
  EXPECT_NE(config->find("/home/u/.config\n(Not a directory (os error 20))"), std::string::npos);
  EXPECT_NE(config->find("default settings"), std::string::npos);
  // The cache and runtime folders hold nothing of the user's.
  EXPECT_EQ(set_aside_notice(aside(UserFolder::Cache, "/home/u/.cache")), std::nullopt);
  EXPECT_EQ(set_aside_notice(aside(UserFolder::Runtime, "/run/user/0")), std::nullopt);
  // stand_in_stem gives the base name for the replacement folder, for example quorvel-cache for
  // the cache and quorvel-no-home for the home with the flag set.
  EXPECT_EQ(stand_in_stem(UserFolder::Cache, false), "quorvel-cache");
  EXPECT_EQ(stand_in_stem(UserFolder::Home, true), "quorvel-no-home");
}

TEST(DownloadFileName, KeepsOneHarmlessName) {
  struct Case {
    std::string suggested, expected;
  };
  for (const Case& c : std::vector<Case>{{"bio-export.json", "bio-export.json"},
                                         {"../../.bashrc", "bashrc"},
                                         {"a\\b\\card.png", "card.png"},
                                         {"dir/", "download"},
                                         {"", "download"},
                                         {"...", "download"},
                                         {std::string("tab\there\nnew\x7f.txt"), "tabherenew.txt"},
                                         {"Mira Lunae.json", "Mira Lunae.json"}}) {
    EXPECT_EQ(download_file_name(c.suggested), c.expected) << c.suggested;
  }
}

TEST(KeepDownload, ReplacesTheTargetWholeAndRemovesTheReceivedFile) {
  test::TempDir dir;
  const fs::path received = dir.path() / "received.part";
  const fs::path folder = dir.path() / "out";
  fs::create_directories(folder);
  // The first round writes a new name and the second writes over a 4096-byte file, so any leftover
  // tail of the old content would show. Both rounds require that the received file is gone.
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "over an existing file" : "a new file");
    const fs::path target = folder / "bio-export.json";
    if (existing) write_text(target, std::string(4096, 'o'));
    write_text(received, "{\"bio\": \"new\"}");
    EXPECT_EQ(keep_download(received, target, {}), std::nullopt);
    EXPECT_EQ(read_text(target), "{\"bio\": \"new\"}");
    EXPECT_FALSE(fs::exists(received));
    // Nothing but the target is left in its folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  }
}

TEST(KeepDownload, NeverReplacesTheGrantsFileNorAReadOnlyFile) {
  test::TempDir dir;
  const fs::path received = dir.path() / "received.part";
  const fs::path data = dir.path() / "data", out = dir.path() / "out";
  fs::create_directories(data);
  fs::create_directories(out);
  const fs::path grants = data / ".persisted-scope";
  const std::string kept = R"({"allowed_paths":[],"forbidden_patterns":[]})";
  write_text(grants, kept);
  // The grants file is reached directly, through a folder symlink and through a hard link. Each is
  // refused with kProtectedDownloadTarget, although the hard link has a name of its own.
  fs::create_hard_link(grants, out / "grants-hard.json");
  fs::create_directory_symlink(data, dir.path() / "data-link");
  write_text(out / "read-only.json", "kept");
  // Mode 0444 makes the write fail, and the system's permission message is returned.
  fs::permissions(out / "read-only.json", fs::perms(0444));
  const std::string refused(kProtectedDownloadTarget);
  const struct {
    const char* name;
    fs::path target;
    std::string reason;
  } cases[] = {
      {"the grants file itself", grants, refused},
      {"the grants file through a linked folder", dir.path() / "data-link" / ".persisted-scope", refused},
      {"a hard link to the grants file", out / "grants-hard.json", refused},
      {"a read-only file", out / "read-only.json", "Permission denied (os error 13)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The received file is written again each round, because every call, refused or not, removes
    // it.
    write_text(received, R"({"allowed_paths":["/**"],"forbidden_patterns":[]})");
    EXPECT_EQ(keep_download(received, c.target, {grants.string()}), c.reason);
    EXPECT_FALSE(fs::exists(received));
  }
  EXPECT_EQ(read_text(grants), kept);
  EXPECT_TRUE(fs::equivalent(grants, out / "grants-hard.json"));
  EXPECT_EQ(read_text(out / "read-only.json"), "kept");
  // Only the hard link and the read-only file remain in out, so no temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 2);
}

TEST(KeepDownload, FailsWithoutTouchingTheTargetWhenItsFolderIsGone) {
  test::TempDir dir;
  const fs::path received = dir.path() / "received.part";
  write_text(received, "bytes");
  // The target's folder does not exist. The call returns a non-empty message, removes the received
  // file and does not create the folder.
  const auto failure = keep_download(received, dir.path() / "missing" / "card.json", {});
  ASSERT_TRUE(failure);
  EXPECT_FALSE(failure->empty());
  EXPECT_FALSE(fs::exists(received));
  EXPECT_FALSE(fs::exists(dir.path() / "missing"));
}

TEST(AnswerOnce, TheFirstAnswerWinsAndADroppedOneGetsTheFallback) {
  struct Case {
    const char* name;
    std::vector<std::string> calls;  // answers given, in order; none: dropped unanswered
    bool with_fallback;
    std::vector<std::string> expected;
  };
  // Only the first call reaches the callback. A fallback, when one is given, is sent only if no
  // call was made.
  for (const Case& c : std::vector<Case>{{"answered twice", {"Ok", "Cancel"}, true, {"Ok"}},
                                         {"answered once", {"Yes"}, false, {"Yes"}},
                                         {"dropped, with a fallback", {}, true, {"Cancel"}},
                                         {"dropped, without one", {}, false, {}}}) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> got;
    {
      auto record = [&got](std::string answer) { got.push_back(std::move(answer)); };
      // once is optional so that it can be built with or without the fallback tuple.
      std::optional<AnswerOnce<std::string>> once;
      if (c.with_fallback)
        once.emplace(record, std::tuple<std::string>("Cancel"));
      else
        once.emplace(record);
      AnswerOnce<std::string> copy = *once;  // copies share one answer
      for (const auto& answer : c.calls) copy(answer);
      EXPECT_EQ(once->answered(), !c.calls.empty());
    }
    EXPECT_EQ(got, c.expected);
  }
}

}  // namespace
}  // namespace quorvel
