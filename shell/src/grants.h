// Which command keys the page may call, from which window and web view, for which origin.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// Where a call comes from: the shell's own page (local) or any other address (remote).
struct CallOrigin {
  bool local = true;
  std::string url;                                       // the calling page's address, for remote calls
  static CallOrigin of_page(std::string_view page_url);  // local when scheme and host are the page origin's
};

struct ExecutionContext {
  bool local = true;
  std::string remote_pattern;  // glob over the page address, for remote contexts
  bool matches(const CallOrigin& origin) const;
};

struct GrantEntry {
  std::optional<std::uint64_t> scope_id;
  std::vector<std::string> windows;   // glob patterns over the window label
  std::vector<std::string> webviews;  // glob patterns over the web view label
  ExecutionContext context;
  bool operator==(const GrantEntry&) const;
};

struct CommandScope {
  std::vector<std::string> allow;
  std::vector<std::string> deny;
};

struct GrantTable {
  std::map<std::string, std::vector<GrantEntry>> allowed;  // ordered by key bytes
  std::map<std::string, std::vector<GrantEntry>> denied;
  std::map<std::uint64_t, CommandScope> command_scopes;
  std::map<std::string, CommandScope> global_scopes;
  bool app_permissions = false;  // the application declares permissions for its own commands
};

// The entries that admit the call, or nothing when the call is refused. The bridge's channel
// fetch, and keys without "plugin:" while app_permissions is clear, skip the check (an empty list).
std::optional<std::vector<GrantEntry>> check_command_access(const GrantTable& table, std::string_view key,
                                                            std::string_view window_label,
                                                            std::string_view webview_label, const CallOrigin& origin);

// "Command <key> not allowed by ACL"
std::string acl_refusal_text(std::string_view key);

}  // namespace quorvel
