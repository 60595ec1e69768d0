/*
 * Tests how the grant lists are written to and read from their JSON file, and how PersistedScope
 * loads them into a FileScope on setup. Each PersistedScope test works in a temporary folder.
 * Grants made after setup in one scope are seen by a fresh scope built on the same file, and the
 * grants file itself stays forbidden. A corrupt file starts with no grants and is rewritten. A
 * location that cannot be written makes store fail, while grants held in memory are kept.
 */
#include "grants_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "test_support.h"

namespace quorvel {
namespace {

std::string read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(GrantsFile, EncodingRoundTrip) {
  // The first list holds allowed paths and the second forbidden patterns. "[*]" comes back
  // unchanged after the round trip.
  FileScope::Lists lists{{"/out", "/out/*", "/x/[*].png"}, {"/data/.persisted-scope"}};
  auto text = encode_grants(lists);
  EXPECT_EQ(text,
            "{\"allowed_paths\":[\"/out\",\"/out/*\",\"/x/[*].png\"],"
            "\"forbidden_patterns\":[\"/data/.persisted-scope\"]}");
  auto back = decode_grants(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->allowed, lists.allowed);
  EXPECT_EQ(back->forbidden, lists.forbidden);
}

TEST(GrantsFile, UndecodableTextGivesNothing) {
  // Each case is refused as a whole: empty or non-JSON text, a non-object, or a field that is not
  // an array of strings.
  for (std::string text :
       {"", "not json", "[]", "{\"allowed_paths\":\"/out\"}", "{\"allowed_paths\":[1]}", "{\"forbidden_patterns\":{}}"})
    EXPECT_FALSE(decode_grants(text)) << text;
  // Both fields may be missing, and an empty object decodes to empty lists.
  EXPECT_TRUE(decode_grants("{}"));
}

TEST(PersistedScope, GrantsSurviveARestartAndTheFileIsForbidden) {
  test::TempDir dir;
  auto file = grants_file_path(dir.path() / "com.quorvel.editor");
  std::string out = dir / "out";
  {
    FileScope scope;
    PersistedScope persisted(scope, file);
    persisted.setup();  // creates the data folder and writes the empty lists
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(scope.is_allowed(out + "/Card.png"));
    scope.allow_directory(out, false);  // as the folder picker does
    // Appending "/Card.png" to the folder text grants that one file, not a folder.
    scope.allow_file(dir / "x" + "/Card.png");
  }
  {
    FileScope scope;
    PersistedScope persisted(scope, file);
    persisted.setup();
    EXPECT_TRUE(scope.is_allowed(out + "/Card.png"));
    // The folder granted with false reaches its direct entries but not its subfolders.
    EXPECT_FALSE(scope.is_allowed(out + "/sub/Card.png"));
    EXPECT_TRUE(scope.is_allowed(dir / "x" + "/Card.png"));
    // The single-file grant does not widen to the files beside it.
    EXPECT_FALSE(scope.is_allowed(dir / "x" + "/Other.png"));
    // The grants file is refused even though no grant named it.
    EXPECT_FALSE(scope.is_allowed(file.string()));
  }
  // Deleting the file drops every stored grant, so the third scope starts with none.
  std::filesystem::remove(file);
  {
    FileScope scope;
    PersistedScope persisted(scope, file);
    persisted.setup();
    EXPECT_FALSE(scope.is_allowed(out + "/Card.png"));
  }
}

TEST(PersistedScope, GrantingTheDataFolderStillForbidsTheGrantsFile) {
  test::TempDir dir;
  auto file = grants_file_path(dir.path());
  FileScope scope;
  PersistedScope persisted(scope, file);
  persisted.setup();
  scope.allow_directory(dir.path().string(), true);
  EXPECT_TRUE(scope.is_allowed(dir / "other"));
  // The grants file stays refused even under a recursive grant of the folder that holds it.
  EXPECT_FALSE(scope.is_allowed(file.string()));
}

TEST(PersistedScope, CorruptFileStartsEmptyAndIsRewritten) {
  test::TempDir dir;
  auto file = grants_file_path(dir.path());
  {
    std::ofstream out(file, std::ios::binary);
    out << "{\"allowed_paths\": [\"/out\", \"/out/*\"";  // cut short
  }
  FileScope scope;
  PersistedScope persisted(scope, file);
  persisted.setup();
  EXPECT_FALSE(scope.is_allowed("/out/Card.png"));
  auto rewritten = decode_grants(read(file));
  ASSERT_TRUE(rewritten);
  EXPECT_TRUE(rewritten->allowed.empty());
  // The rewritten file holds no allowed paths and exactly one forbidden pattern.
  EXPECT_EQ(rewritten->forbidden.size(), 1u);
}

TEST(PersistedScope, UnwritableLocationIsIgnored) {
  test::TempDir dir;
  std::string blocker = dir / "blocker";
  std::ofstream(blocker) << "a file where the folder should be";
  FileScope scope;
  PersistedScope persisted(scope, std::filesystem::path(blocker) / ".persisted-scope");
  persisted.setup();
  scope.allow_file("/out/Card.png");  // the failed write does not disturb the grant
  EXPECT_TRUE(scope.is_allowed("/out/Card.png"));
  // store reports false because a plain file sits where the data folder should be.
  EXPECT_FALSE(persisted.store());
}

}  // namespace
}  // namespace quorvel
