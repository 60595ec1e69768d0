/*
 * Tests how the embedded page is served: which file answers each request URL, with what type and
 * headers, and the content-security policy built for the start page. It also covers nonce and hash
 * completion of a policy, type guessing, percent and UTF-8 decoding, and asset keys. Finally it
 * checks that the generated table shipped with the program matches the built page on disk. Most
 * tests use a small fixture table whose start page names one script and one style and leaves a
 * second script unnamed.
 */
#include "assets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "csp.h"
#include "identity.h"
#include "test_support.h"

namespace quorvel {
namespace {

using test::bytes_of;
using test::text_of;

const std::string kIndex =
    "<!doctype html>\n<html><head><script type=\"module\" src=\"/assets/index-BA2lFD8g.js\"></script>"
    "<link rel=\"stylesheet\" href=\"/assets/index-wq5PAKIa.css\"></head><body><div id=\"root\"></div></body></html>";
const std::string kMainScript = "console.log('main');";
const std::string kLazyScript = "export const later = 1;";
const std::string kStyle = "body{color:red}";
const std::string kManifest = "{\"name\":\"Quorvel\"}";
const std::string kSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>";
// The length is given because the literal holds zero bytes, where the C-string constructor would
// stop.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
const std::string kRedirects = "/*  /index.html  200\n";
// Stands for the zero-length /empty.txt, whose body must come back empty.
const std::string kEmpty;

// The start page, the script and style it names, a second script it does not name, and a few files
// for type checks: a no-extension _redirects and an empty file.
test::AssetFixture page_fixture() {
  return test::AssetFixture({{"/index.html", bytes_of(kIndex)},
                             {"/assets/index-BA2lFD8g.js", bytes_of(kMainScript)},
                             {"/assets/index-Bsb1_9s5.js", bytes_of(kLazyScript)},
                             {"/assets/index-wq5PAKIa.css", bytes_of(kStyle)},
                             {"/manifest.json", bytes_of(kManifest)},
                             {"/icon.svg", bytes_of(kSvg)},
                             {"/favicon-32.png", bytes_of(kPng)},
                             {"/_redirects", bytes_of(kRedirects)},
                             {"/empty.txt", {}}});
}

// The policy under test is the one in the shipped configuration, so these tests break when that
// policy changes.
SecurityConfig security() { return app_config().security; }

struct ServeCase {
  std::string url;
  // Points at one of the constants above, so the header check can tell start-page answers apart by
  // address.
  const std::string* body;
  std::string type;
};

TEST(ServeAsset, AnswersEveryPathWithTheRightFileTypeAndHeaders) {
  auto fixture = page_fixture();
  const std::string o = "quorvel://localhost";
  // Every URL answers 200. A query, fragment, trailing slash, '.', backslash or encoded slash
  // still reaches the named file. A name that matches nothing, an undecodable path or another
  // origin falls back to the start page. Under a deeper path, a file is found when a trailing part
  // of the path is its key: /a/b/assets/index-wq5PAKIa.css ends in a stored key, but
  // /a/b/index-BA2lFD8g.js does not, because that script is stored under /assets.
  const ServeCase cases[] = {
      {o + "/", &kIndex, "text/html"},
      {o, &kIndex, "text/html"},
      {o + "/index.html", &kIndex, "text/html"},
      {o + "/index", &kIndex, "text/html"},
      {o + "/some/other/path", &kIndex, "text/html"},
      {o + "/assets/", &kIndex, "text/html"},
      {o + "/assets/index-BA2lFD8g.js?v=2#x", &kMainScript, "text/javascript"},
      {o + "/assets/index-BA2lFD8g.js/", &kMainScript, "text/javascript"},
      {o + "/assets%2Findex-wq5PAKIa.css", &kStyle, "text/css"},
      {o + "/assets\\index-wq5PAKIa.css", &kStyle, "text/css"},
      {o + "/assets/./index-wq5PAKIa.css", &kStyle, "text/css"},
      {o + "/assets/../index.html", &kIndex, "text/html"},
      {o + "/manifest.json", &kManifest, "application/json"},
      {o + "/_redirects", &kRedirects, "text/html"},
      {o + "/icon.svg", &kSvg, "image/svg+xml"},
      {o + "/favicon-32.png", &kPng, "image/png"},
      {o + "/missing.png", &kIndex, "text/html"},
      {o + "/empty.txt", &kEmpty, "text/plain"},
      {o + "/%FF%FE", &kIndex, "text/html"},
      {"http://elsewhere.example/manifest.json", &kIndex, "text/html"},
      // Relative names asked for under a deeper path, as the start page served there names them.
      {o + "/a/assets/index-BA2lFD8g.js", &kMainScript, "text/javascript"},
      {o + "/a/b/assets/index-wq5PAKIa.css", &kStyle, "text/css"},
      {o + "/some/deep/path/manifest.json", &kManifest, "application/json"},
      {o + "/a\\b\\icon.svg", &kSvg, "image/svg+xml"},
      {o + "/a/b/assets/missing.js", &kIndex, "text/html"},
      {o + "/a/b/index-BA2lFD8g.js", &kIndex, "text/html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto answer = serve_asset(fixture.assets(), security(), c.url);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(text_of(answer.body), *c.body);
    ASSERT_TRUE(answer.header("Content-Type"));
    EXPECT_EQ(*answer.header("Content-Type"), c.type);
    ASSERT_TRUE(answer.header("Access-Control-Allow-Origin"));
    EXPECT_EQ(*answer.header("Access-Control-Allow-Origin"), "quorvel://localhost");
    // Only answers carrying the start page's bytes, the fallbacks included, get a policy header;
    // kIndex's address is what marks them.
    EXPECT_EQ(answer.header("Content-Security-Policy") != nullptr, c.body == &kIndex);
  }
}

TEST(ServeAsset, StartPagePolicyNamesEveryScriptHashOnceAfterSelf) {
  auto fixture = page_fixture();
  auto answer = serve_asset(fixture.assets(), security(), "quorvel://localhost/");
  ASSERT_TRUE(answer.header("Content-Security-Policy"));
  auto directives = parse_policy(*answer.header("Content-Security-Policy"));
  // A missing directive fails here and yields an empty list, so the comparison fails too instead
  // of reading past the end.
  auto find = [&](std::string_view name) {
    auto it = std::find_if(directives.begin(), directives.end(), [&](const Directive& d) { return d.name == name; });
    EXPECT_NE(it, directives.end()) << name;
    return it == directives.end() ? std::vector<std::string>{} : it->sources;
  };
  // Both script files are hashed, the unnamed one too, so the policy covers a script the start
  // page does not name.
  std::vector<std::string> hashes = {csp_sha256_source(bytes_of(kMainScript)),
                                     csp_sha256_source(bytes_of(kLazyScript))};
  // The policy lists the hashes after 'self' in sorted order, each once.
  std::sort(hashes.begin(), hashes.end());
  std::vector<std::string> script = {"'self'"};
  script.insert(script.end(), hashes.begin(), hashes.end());
  EXPECT_EQ(find("script-src"), script);
  EXPECT_EQ(find("style-src"), (std::vector<std::string>{"'self'", "'unsafe-inline'"}));
  EXPECT_EQ(find("default-src"), (std::vector<std::string>{"'self'"}));
  EXPECT_EQ(find("img-src"), (std::vector<std::string>{"'self'", "data:", "blob:", "https://ella.janitorai.com"}));
  EXPECT_EQ(find("font-src"), (std::vector<std::string>{"'self'"}));
  EXPECT_EQ(find("connect-src"), (std::vector<std::string>{"'self'", "ipc:", "ipc://localhost"}));
}

TEST(ServeAsset, ImagesFromOutsideComeOnlyFromTheApprovedMediaOrigin) {
  // Bio images show in the preview frames only from JanitorAI's approved-media host.
  auto fixture = page_fixture();
  auto answer = serve_asset(fixture.assets(), security(), "quorvel://localhost/");
  ASSERT_TRUE(answer.header("Content-Security-Policy"));
  std::vector<std::string> outside;
  // rfind at position 0 matches only at the start, so this keeps just the http and https sources.
  for (const auto& directive : parse_policy(*answer.header("Content-Security-Policy")))
    for (const auto& source : directive.sources)
      if (source.rfind("https:", 0) == 0 || source.rfind("http:", 0) == 0)
        outside.push_back(directive.name + " " + source);
  EXPECT_EQ(outside, (std::vector<std::string>{"img-src https://ella.janitorai.com"}));
}

TEST(ServeAsset, NothingFoundAnswers500WithTheOriginHeader) {
  auto fixture = page_fixture();
  // With the start page unreadable there is nothing to fall back to, so a missing name ends in a
  // 500. Its body quotes the requested path without the leading slash.
  fixture.corrupt("/index.html");
  auto answer = serve_asset(fixture.assets(), security(), "quorvel://localhost/nowhere");
  EXPECT_EQ(answer.status, 500);
  EXPECT_EQ(text_of(answer.body), "asset not found: nowhere");
  EXPECT_EQ(*answer.header("Content-Type"), "text/plain");
  EXPECT_EQ(*answer.header("Access-Control-Allow-Origin"), "quorvel://localhost");
}

TEST(ServeAsset, BrokenEntryCountsAsMissingAndFallsBackToTheStartPage) {
  auto fixture = page_fixture();
  fixture.corrupt("/manifest.json");
  // A corrupt entry reads as absent to asset_get, not as an error.
  EXPECT_FALSE(asset_get(fixture.assets(), "/manifest.json"));
  auto answer = serve_asset(fixture.assets(), security(), "quorvel://localhost/manifest.json");
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(text_of(answer.body), kIndex);
  // The type still comes from the requested name and the served bytes: an HTML document.
  EXPECT_EQ(*answer.header("Content-Type"), "text/html");
}

TEST(CompletePolicy, PlaceholdersGetFreshNoncesBeforeTheHashes) {
  std::uint64_t next = 41;
  // The counter starts at 41, so three calls give 42, 43 and 44 in turn.
  RandomU64 random = [&] { return ++next; };
  std::vector<CspHash> hashes = {{HashKind::Script, "'sha256-A'"}, {HashKind::Style, "'sha256-S'"}};
  std::string page = std::string("<script nonce=\"") + std::string(kScriptNoncePlaceholder) +
                     "\"></script><script nonce=\"" + std::string(kScriptNoncePlaceholder) +
                     "\"></script><style nonce=\"" + std::string(kStyleNoncePlaceholder) + "\"></style>";
  auto done = complete_policy(security(), hashes, page, random);
  // Each placeholder takes its own fresh value in document order, and the repeated script
  // placeholder gets two different ones.
  EXPECT_EQ(done.text, "<script nonce=\"42\"></script><script nonce=\"43\"></script><style nonce=\"44\"></style>");
  auto directives = parse_policy(done.policy);
  auto sources = [&](std::string_view name) {
    for (const auto& d : directives)
      if (d.name == name) return d.sources;
    return std::vector<std::string>{};
  };
  // Nonces follow the configured sources and come before the hashes; a style hash goes to
  // style-src, a script hash to script-src.
  EXPECT_EQ(sources("script-src"), (std::vector<std::string>{"'self'", "'nonce-42'", "'nonce-43'", "'sha256-A'"}));
  EXPECT_EQ(sources("style-src"), (std::vector<std::string>{"'self'", "'unsafe-inline'", "'nonce-44'", "'sha256-S'"}));
}

TEST(CompletePolicy, AddsAMissingDirectiveWithSelfAndLeavesOthersAlone) {
  SecurityConfig settings;
  settings.csp = "default-src 'none' ;  img-src data:";
  auto done = complete_policy(settings, {{HashKind::Script, "'sha256-A'"}}, "<p>", [] { return 1; });
  // The policy is written back in normal form, with single spaces inside a directive and '; '
  // between directives. The missing script-src is added with 'self' and then the hash, while
  // style-src stays absent because no style hash was given.
  EXPECT_EQ(done.policy, "default-src 'none'; img-src data:; script-src 'self' 'sha256-A'");
}

TEST(CompletePolicy, SwitchedOffLeavesPolicyAndTextUnchanged) {
  SecurityConfig settings = security();
  settings.disable_csp_completion = true;
  std::string page = "<script nonce=\"" + std::string(kScriptNoncePlaceholder) + "\">";
  auto done = complete_policy(settings, {{HashKind::Script, "'sha256-A'"}}, page, [] { return 7; });
  EXPECT_EQ(done.text, page);
  // Switched off, the policy is still parsed and written back, which normalises its spacing, but
  // nothing is added and the placeholder stays.
  EXPECT_EQ(done.policy, write_policy(parse_policy(settings.csp)));

  settings.disable_csp_completion = false;
  // Naming a directive here keeps hashes out of that directive alone while completion stays on.
  settings.no_completion_directives = {"script-src"};
  done = complete_policy(settings, {{HashKind::Script, "'sha256-A'"}}, page, [] { return 7; });
  EXPECT_EQ(done.policy.find("sha256-A"), std::string::npos);
}

struct TypeCase {
  std::string name;
  std::string bytes;
  std::string type;
};

TEST(ContentType, SignatureFirstThenExtension) {
  // Known byte signatures win over the extension: PNG bytes named a.txt come back as image/png,
  // and whitespace before an HTML tag makes page.json text/html. Names ending in .svg and .js
  // still win over bytes that look otherwise. An unknown extension, or none as in _redirects,
  // gives text/html.
  const TypeCase cases[] = {
      {"a.css", "body{}", "text/css"},
      {"a.less", "x", "text/css"},
      {"a.sass", "x", "text/css"},
      {"a.styl", "x", "text/css"},
      {"a.csv", "a,b", "text/csv"},
      {"a.html", "hello", "text/html"},
      {"a.ico", "not an icon", "image/vnd.microsoft.icon"},
      {"a.js", "let a", "text/javascript"},
      {"a.mjs", "let a", "text/javascript"},
      {"a.json", "{}", "application/json"},
      {"a.jsonld", "{}", "application/ld+json"},
      {"a.mp4", "x", "video/mp4"},
      {"a.rtf", "x", "application/rtf"},
      {"a.txt", "plain", "text/plain"},
      {"a.bin", "x", "application/octet-stream"},
      {"a.weird", "x", "text/html"},
      {"noextension", "x", "text/html"},
      {"_redirects", kRedirects, "text/html"},
      {"a.txt", kPng, "image/png"},
      {"a.bin", "\xFF\xD8\xFF\xE0", "image/jpeg"},
      {"index", "<!DOCTYPE html><html>", "text/html"},
      {"page.json", "  \n<html lang=\"en\">", "text/html"},
      {"a.svg", "<!doctype html>", "image/svg+xml"},
      {"a.svg", kPng, "image/svg+xml"},
      {"a.js", "<script-like", "text/javascript"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(content_type_for(c.name, bytes_of(c.bytes)), c.type) << c.name << " / " << c.bytes.substr(0, 10);
}

TEST(Decoding, PercentAndUtf8) {
  // A malformed escape such as %zz or a cut-off %4 is kept as written. Each undecodable byte
  // sequence becomes one U+FFFD replacement, as with %FF and the cut-off %E2%82.
  const std::pair<std::string, std::string> cases[] = {
      {"/caf%C3%A9", "/caf\xC3\xA9"},
      {"%2F%5c", "/\\"},
      {"%zz%4", "%zz%4"},
      {"%FF", "\xEF\xBF\xBD"},
      {"a%E2%82", "a\xEF\xBF\xBD"},
      {"%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate: one replacement per byte
      {"%F0%9F%98%80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(utf8_lossy(percent_decode(input)), expected) << input;
  EXPECT_TRUE(is_valid_utf8("caf\xC3\xA9"));
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));
}

TEST(AssetKey, SplitsAtBothSeparatorsAndDropsDotAndEmptyParts) {
  // Both '/' and '\' split, '.' and empty parts vanish, '..' is kept as a part rather than
  // resolved, and an empty name maps to the root key.
  const std::pair<std::string, std::string> cases[] = {
      {"index.html", "/index.html"},
      {"assets\\a.css", "/assets/a.css"},
      {"./a//b/", "/a/b"},
      {"/x", "/x"},
      {"../index.html", "/../index.html"},
      {"", "/"},
  };
  for (const auto& [name, key] : cases) EXPECT_EQ(asset_key(name), key) << name;
}

// The table the program ships: generated from the built page.
TEST(GeneratedAssets, HoldEveryBuiltFileWithItsScriptHashes) {
  namespace fs = std::filesystem;
  const auto& assets = generated_embedded_assets();
  // Compares the compiled-in table with the build output folder named at compile time: every file
  // there must be in the table with the same bytes.
  fs::path dist = QUORVEL_WEB_DIST_DIR;
  std::size_t files = 0;
  std::vector<std::string> hashes;
  for (const auto& item : fs::recursive_directory_iterator(dist)) {
    if (!item.is_regular_file()) continue;
    ++files;
    // generic_string uses '/' on every platform, matching the key form the table uses.
    std::string key = "/" + fs::relative(item.path(), dist).generic_string();
    std::ifstream in(item.path(), std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto served = asset_get(assets, key);
    ASSERT_TRUE(served) << key;
    EXPECT_TRUE(*served == bytes) << key;
    if (key.ends_with(".js")) hashes.push_back(csp_sha256_source(bytes));
  }
  // An equal count, with every file found above, means the table holds no extra entries.
  EXPECT_EQ(assets.entries.size(), files);
  EXPECT_TRUE(std::is_sorted(assets.entries.begin(), assets.entries.end(),
                             [](const EmbeddedEntry& a, const EmbeddedEntry& b) { return a.key < b.key; }));
  std::sort(hashes.begin(), hashes.end());
  std::vector<std::string> table;
  // Every shipped hash must be a script hash, and together they must equal the sorted hashes of
  // the built .js files.
  for (const auto& hash : assets.script_hashes) {
    EXPECT_EQ(hash.kind, HashKind::Script);
    table.emplace_back(hash.source);
  }
  EXPECT_EQ(table, hashes);
  auto index = std::find_if(assets.page_hashes.begin(), assets.page_hashes.end(),
                            [](const PageHashes& p) { return p.key == "/index.html"; });
  ASSERT_NE(index, assets.page_hashes.end());
  // The start page carries no hashes of its own in the table.
  EXPECT_TRUE(index->hashes.empty());

  auto answer = serve_asset(assets, security(), "quorvel://localhost/");
  ASSERT_TRUE(answer.header("Content-Security-Policy"));
  // Each built script's hash must appear in the served policy exactly once: the second search
  // starts just past the first hit.
  for (const auto& hash : hashes) {
    const auto& policy = *answer.header("Content-Security-Policy");
    auto first = policy.find(hash);
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(policy.find(hash, first + 1), std::string::npos);
  }
}

}  // namespace
}  // namespace quorvel
