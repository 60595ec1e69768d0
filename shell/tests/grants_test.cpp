/*
 * Tests the generated grant table and check_command_access. That function decides whether a
 * command key, called from a window and webview label and a page origin, is admitted. The table's
 * shape is fixed by key and entry counts per service. Access cases cover exact key matching, wrong
 * windows, origins that are not local, keys that skip the check, and how denied entries and
 * webview patterns combine. An admitted call yields the matching entries, and a refused one yields
 * nothing.
 */
#include "grants.h"

#include <gtest/gtest.h>

#include "bridge_protocol.h"
#include "grant_table.h"

namespace quorvel {
namespace {

// of_page marks this page as local, and every call expected to be admitted here uses it.
const CallOrigin kLocal = CallOrigin::of_page("quorvel://localhost/index.html");

TEST(GrantTable, HoldsTheGrantedKeysInWindowMainOnly) {
  auto table = make_grant_table();
  // There are 106 keys but 107 entries, because plugin:fs|write holds two.
  EXPECT_EQ(table.allowed.size(), 106u);
  std::size_t entries = 0;
  for (const auto& [key, list] : table.allowed) {
    EXPECT_TRUE(key.starts_with("plugin:")) << key;
    for (const auto& entry : list) {
      EXPECT_FALSE(entry.scope_id);
      EXPECT_EQ(entry.windows, std::vector<std::string>{"main"});
      EXPECT_TRUE(entry.webviews.empty());
      EXPECT_TRUE(entry.context.local);
    }
    entries += list.size();
  }
  EXPECT_EQ(entries, 107u);
  EXPECT_EQ(table.allowed.at("plugin:fs|write").size(), 2u);
  EXPECT_TRUE(table.denied.empty());
  EXPECT_TRUE(table.command_scopes.empty());
  EXPECT_TRUE(table.global_scopes.empty());
  EXPECT_FALSE(table.app_permissions);

  std::map<std::string, int> per_service;
  // The offset 7 skips "plugin:", so "plugin:fs|write" counts under "fs". The per-service counts
  // add up to the 106 keys.
  for (const auto& [key, list] : table.allowed) ++per_service[key.substr(7, key.find('|') - 7)];
  EXPECT_EQ(per_service, (std::map<std::string, int>{{"app", 8},
                                                     {"dialog", 3},
                                                     {"event", 4},
                                                     {"fs", 11},
                                                     {"image", 5},
                                                     {"menu", 22},
                                                     {"path", 8},
                                                     {"resources", 1},
                                                     {"tray", 12},
                                                     {"webview", 4},
                                                     {"window", 28}}));
}

struct AccessCase {
  std::string key;
  bool admitted;
};

TEST(CheckCommandAccess, PageCallsAdmittedReadsAndUnknownsRefused) {
  auto table = make_grant_table();
  // Matching is exact: another case, an extra segment or a trailing space refuses the key. The fs
  // read commands, mkdir, stat and log are not in the table.
  const AccessCase cases[] = {
      {"plugin:fs|write_file", true},
      {"plugin:fs|write_text_file", true},
      {"plugin:fs|exists", true},
      {"plugin:dialog|message", true},
      {"plugin:dialog|open", true},
      {"plugin:dialog|save", true},
      {"plugin:path|join", true},
      {"plugin:path|resolve_directory", true},
      {"plugin:fs|open", true},
      {"plugin:resources|close", true},
      {"plugin:tray|new", true},
      {"plugin:fs|read_file", false},
      {"plugin:fs|read_text_file", false},
      {"plugin:fs|read_dir", false},
      {"plugin:fs|mkdir", false},
      {"plugin:fs|stat", false},
      {"plugin:log|log", false},
      {"plugin:FS|write_file", false},
      {"plugin:fs|Write_File", false},
      {"plugin:fs|write_file|x", false},
      {" plugin:fs|write_file", true},  // no "plugin:" prefix: not checked here
      {"plugin:fs|write_file ", false},
      {"plugin:nothing|at_all", false},
      {"plugin:", false},
  };
  for (const auto& c : cases) {
    auto admitted = check_command_access(table, c.key, "main", "main", kLocal);
    EXPECT_EQ(admitted.has_value(), c.admitted) << c.key;
  }
  EXPECT_EQ(check_command_access(table, "plugin:fs|write", "main", "main", kLocal)->size(), 2u);
  // The returned list holds one entry per grant for the key: two for plugin:fs|write and one for
  // write_file.
  EXPECT_EQ(check_command_access(table, "plugin:fs|write_file", "main", "main", kLocal)->size(), 1u);
}

TEST(CheckCommandAccess, OtherWindowsAndOriginsAreRefused) {
  auto table = make_grant_table();
  EXPECT_FALSE(check_command_access(table, "plugin:fs|write_file", "other", "main", kLocal));
  // Window labels are compared case-sensitively and in full, so "Main" and "main2" do not match
  // "main".
  EXPECT_FALSE(check_command_access(table, "plugin:fs|write_file", "Main", "main", kLocal));
  EXPECT_FALSE(check_command_access(table, "plugin:fs|write_file", "main2", "main", kLocal));
  // Only the exact localhost host under the app scheme counts as local. A longer or different
  // host, another scheme or an empty URL does not.
  for (std::string url : {"https://example.com/", "quorvel://localhost.evil/", "quorvel://otherhost/",
                          "ipc://localhost/", "", "http://localhost/"}) {
    auto origin = CallOrigin::of_page(url);
    EXPECT_FALSE(origin.local) << url;
    EXPECT_FALSE(check_command_access(table, "plugin:fs|write_file", "main", "main", origin)) << url;
  }
  // A missing trailing slash, a query or a fragment still counts as local.
  for (std::string url : {"quorvel://localhost", "quorvel://localhost/", "quorvel://localhost/index.html?x#y"})
    EXPECT_TRUE(CallOrigin::of_page(url).local) << url;
}

TEST(CheckCommandAccess, ChannelFetchAndAppCommandsSkipTheCheck) {
  auto table = make_grant_table();
  auto remote = CallOrigin::of_page("https://example.com/");
  // While app_permissions is false, the channel fetch and a key without "plugin:" are admitted for
  // any window and origin.
  EXPECT_TRUE(check_command_access(table, protocol::kChannelFetch, "any", "any", remote));
  EXPECT_TRUE(check_command_access(table, "my_command", "other", "other", remote));
  table.app_permissions = true;
  // Once app_permissions is set, an app command absent from the table is refused even from the
  // main window and the local origin.
  EXPECT_FALSE(check_command_access(table, "my_command", "main", "main", kLocal));
}

TEST(CheckCommandAccess, DeniedEntriesWinAndWebviewPatternsAdmit) {
  GrantTable table;
  // The fields are scope id, window patterns, webview patterns and context. The window pattern
  // never matches here, so only "view-*" can admit the call.
  GrantEntry by_webview{std::nullopt, {"nomatch"}, {"view-*"}, {}};
  table.allowed["plugin:x|y"] = {by_webview};
  EXPECT_TRUE(check_command_access(table, "plugin:x|y", "w", "view-1", kLocal));
  EXPECT_FALSE(check_command_access(table, "plugin:x|y", "w", "other", kLocal));
  table.denied["plugin:x|y"] = {GrantEntry{std::nullopt, {"elsewhere"}, {}, {}}};
  // The denied entry names a window that matches neither label, yet the call from "view-1" is now
  // refused.
  EXPECT_FALSE(check_command_access(table, "plugin:x|y", "w", "view-1", kLocal));
  EXPECT_EQ(acl_refusal_text("plugin:fs|read_file"), "Command plugin:fs|read_file not allowed by ACL");
}

}  // namespace
}  // namespace quorvel
