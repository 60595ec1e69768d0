/*
 * Handles paths lexically, without touching the disk. parse_prefix splits off a drive or UNC
 * prefix and notes a root. normalize_path then rebuilds the remaining components. join_paths and
 * is_absolute_path are built on these two.
 */
#include "paths.h"

namespace quorvel {
namespace {

bool is_sep(char c, const PathStyle& style) { return c == '/' || (style.backslash_separates && c == '\\'); }

struct Parsed {
  std::string prefix;  // "C:" or "\\server\share"
  bool root = false;
  std::string_view rest;
};

// A drive needs an ASCII letter then ':'. A UNC prefix needs two separators, then a non-separator,
// a server and a non-empty share; otherwise only the plain root test applies.
Parsed parse_prefix(std::string_view path, const PathStyle& style) {
  Parsed out;
  if (style.drive_prefixes) {
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
      out.prefix = std::string(path.substr(0, 2));
      path.remove_prefix(2);
    } else if (path.size() > 2 && is_sep(path[0], style) && is_sep(path[1], style) && !is_sep(path[2], style)) {
      // \\server\share
      std::size_t server_end = 2;
      while (server_end < path.size() && !is_sep(path[server_end], style)) ++server_end;
      // This skips the separator after the server. For "\\srv\sh\x", server_end is 5 and share_end
      // is 8, giving prefix "\\srv\sh" and rest "\x".
      std::size_t share_end = server_end < path.size() ? server_end + 1 : server_end;
      while (share_end < path.size() && !is_sep(path[share_end], style)) ++share_end;
      // A server without a share, such as "\\srv" or "\\srv\", is no UNC prefix; the path is then
      // only rooted.
      if (server_end < path.size() && share_end > server_end + 1) {
        out.prefix = std::string(1, style.separator) + style.separator + std::string(path.substr(2, server_end - 2)) +
                     style.separator + std::string(path.substr(server_end + 1, share_end - server_end - 1));
        out.root = true;
        out.rest = path.substr(share_end);
        return out;
      }
    }
  }
  if (!path.empty() && is_sep(path[0], style)) out.root = true;
  out.rest = path;
  return out;
}

}  // namespace

std::string normalize_path(std::string_view path, const PathStyle& style) {
  Parsed parsed = parse_prefix(path, style);
  std::vector<std::string_view> parts;
  std::string_view rest = parsed.rest;
  std::size_t start = 0;
  // The condition is <= so that the part after the last separator is also read; an empty trailing
  // part is skipped.
  while (start <= rest.size()) {
    std::size_t end = start;
    while (end < rest.size() && !is_sep(rest[end], style)) ++end;
    std::string_view part = rest.substr(start, end - start);
    if (part == "..") {
      // A ".." with nothing before it is dropped, so "/../a" gives "/a" and "../a" gives "a".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out = parsed.prefix;
  if (parsed.root) out += style.separator;
  // A relative path whose first component looks like a drive ("./C:x") keeps its "." so that it
  // is not read as a drive the next time.
  if (style.drive_prefixes && out.empty() && !parts.empty() && parse_prefix(parts.front(), style).prefix.size() == 2) {
    out += '.';
    out += style.separator;
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += style.separator;
    out += parts[i];
  }
  return out.empty() ? "." : out;
}

std::string join_paths(const std::vector<std::string>& parts, const PathStyle& style) {
  std::string joined;
  for (const auto& part : parts) {
    joined += part;
    // An empty part still adds a separator, so {"", "a"} joins to "/a/" and normalises to "/a".
    if (part.empty() || !is_sep(part.back(), style)) joined += style.separator;
  }
  return normalize_path(joined, style);
}

bool is_absolute_path(std::string_view path, const PathStyle& style) {
  Parsed parsed = parse_prefix(path, style);
  // With drive prefixes, a rooted path without a drive ("\x") is relative to the current drive.
  return parsed.root && (!style.drive_prefixes || !parsed.prefix.empty());
}

}  // namespace quorvel
