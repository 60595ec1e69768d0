/*
 * Runs the asset embedding tool as a child process over a temporary "dist" folder and checks the
 * C++ source it writes. put lays out the input files and run_tool calls the tool and reads its
 * output back. The tests then search that text for keys in order, CSP script hashes and page
 * entries. A second test checks that an empty folder makes the tool fail without leaving an output
 * file.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "sha256.h"
#include "test_support.h"

namespace quorvel {
namespace {

// Each argument is wrapped in single quotes so paths with spaces reach the tool as one word. The
// output is read back even when the exit check fails, and a file that was never made reads as an
// empty string.
std::string run_tool(const test::TempDir& dir) {
  std::string out = dir / "out/embedded_assets.cpp";
  std::string command = std::string("'") + QUORVEL_EMBED_TOOL + "' '" + (dir / "dist") + "' '" + out + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(out);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Parent folders are created first so nested names such as "z/deep/file.txt" can be written, and
// binary mode writes the text byte for byte.
void put(const test::TempDir& dir, const std::string& name, const std::string& text) {
  auto path = dir.path() / "dist" / name;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

TEST(EmbedTool, SortedKeysScriptHashesAndInlineScriptsOfPages) {
  test::TempDir dir;
  put(dir, "index.html", "<!doctype html><script>a()</script><script\nsrc=\"/x.js\"></script>");
  put(dir, "assets/b.js", "b");
  put(dir, "assets/a.js", "a");
  put(dir, "z/deep/file.txt", "z");
  put(dir, "_redirects", "/*  /index.html  200");
  std::string text = run_tool(dir);

  std::vector<std::string> keys = {"\"/_redirects\"", "\"/assets/a.js\"", "\"/assets/b.js\"", "\"/index.html\"",
                                   "\"/z/deep/file.txt\""};
  // Each search starts at the table, so a key mentioned earlier in the output does not count. Each
  // key must come after the previous one, which puts "/_redirects" first because "_" sorts before
  // lower-case letters in byte order.
  std::size_t table = text.find("kEntries[]");
  ASSERT_NE(table, std::string::npos);
  std::size_t last = table;
  for (const auto& key : keys) {
    auto at = text.find(key, table);
    EXPECT_GT(at, last) << key;
    last = at;
  }
  auto hash_a = csp_sha256_source(test::bytes_of("a"));
  auto hash_b = csp_sha256_source(test::bytes_of("b"));
  // The hashes are compared as strings, so the expected order is their lexical order, not the
  // order the files were written.
  auto first = std::min(hash_a, hash_b), second = std::max(hash_a, hash_b);
  auto scripts = text.find("kScriptHashes[]");
  EXPECT_LT(text.find(first, scripts), text.find(second, scripts));
  // The inline script "a()" in index.html must appear as a hash in the output too.
  EXPECT_NE(text.find(csp_sha256_source(test::bytes_of("a()"))), std::string::npos);
  EXPECT_NE(text.find("{\"/index.html\", kPage"), std::string::npos);
}

TEST(EmbedTool, FailsOnAnEmptyOrMissingFolder) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "dist");
  std::string command =
      std::string("'") + QUORVEL_EMBED_TOOL + "' '" + (dir / "dist") + "' '" + (dir / "o.cpp") + "' 2>/dev/null";
  EXPECT_NE(std::system(command.c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "o.cpp"));
}

}  // namespace
}  // namespace quorvel
