/*
 * Decides whether a page's command call is admitted. CallOrigin::of_page marks the caller as the
 * shell's own page or a remote address, and ExecutionContext::matches compares that origin with a
 * grant's context. check_command_access looks at the table's denied entries before its allowed
 * ones. It returns the allowed entries that match both the origin and a window or web view label.
 */
#include "grants.h"

#include <algorithm>

#include "bridge_protocol.h"
#include "scope.h"

namespace quorvel {

CallOrigin CallOrigin::of_page(std::string_view page_url) {
  // scheme "://" host, then the end, a port, a path, a query or a fragment.
  std::string prefix = std::string(protocol::kPageScheme) + "://" + std::string(protocol::kPageHost);
  // Only the page's ASCII letters are lower-cased before comparing, so the prefix is matched
  // exactly as it is written.
  bool local = page_url.size() >= prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), page_url.begin(),
                          [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? char(b - 'A' + 'a') : b); });
  if (local && page_url.size() > prefix.size()) {
    char next = page_url[prefix.size()];
    // The host must end at the prefix: the prefix followed by ".other" has '.' next, so it counts
    // as remote.
    local = next == '/' || next == ':' || next == '?' || next == '#';
  }
  if (local) return CallOrigin{.local = true, .url = {}};
  return CallOrigin{.local = false, .url = std::string(page_url)};
}

bool ExecutionContext::matches(const CallOrigin& origin) const {
  if (local) return origin.local;
  return !origin.local && glob_match(remote_pattern, origin.url);
}

bool GrantEntry::operator==(const GrantEntry& other) const {
  return scope_id == other.scope_id && windows == other.windows && webviews == other.webviews &&
         context.local == other.context.local && context.remote_pattern == other.context.remote_pattern;
}

std::optional<std::vector<GrantEntry>> check_command_access(const GrantTable& table, std::string_view key,
                                                            std::string_view window_label,
                                                            std::string_view webview_label, const CallOrigin& origin) {
  // The channel fetch passes with no admitting entries, before any deny entry is looked at.
  if (key == protocol::kChannelFetch) return std::vector<GrantEntry>{};
  if (!key.starts_with("plugin:") && !table.app_permissions) return std::vector<GrantEntry>{};

  std::string owned(key);
  // Denials win: one deny entry whose context matches refuses the call, even when an allow entry
  // would admit it.
  if (auto denied = table.denied.find(owned); denied != table.denied.end()) {
    for (const auto& entry : denied->second)
      if (entry.context.matches(origin)) return std::nullopt;
  }
  auto allowed = table.allowed.find(owned);
  if (allowed == table.allowed.end()) return std::nullopt;

  std::vector<GrantEntry> admitting;
  for (const auto& entry : allowed->second) {
    if (!entry.context.matches(origin)) continue;
    auto matches = [](std::string_view label) {
      return [label](const std::string& pattern) { return glob_match(pattern, label); };
    };
    bool by_webview = std::any_of(entry.webviews.begin(), entry.webviews.end(), matches(webview_label));
    // A web view label match is enough; the window patterns are tried only when no web view
    // pattern matched.
    bool by_window = by_webview || std::any_of(entry.windows.begin(), entry.windows.end(), matches(window_label));
    if (by_window) admitting.push_back(entry);
  }
  // A key whose allow entries all fail on origin or label is refused, the same as a key with no
  // allow entries.
  if (admitting.empty()) return std::nullopt;
  return admitting;
}

std::string acl_refusal_text(std::string_view key) { return "Command " + std::string(key) + " not allowed by ACL"; }

}  // namespace quorvel
