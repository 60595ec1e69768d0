// Lexical path handling: joining parts the way the page's "plugin:path|join" expects, and
// normalising without touching the disk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

struct PathStyle {
  char separator;            // written between components
  bool backslash_separates;  // "\" separates as well as "/"
  bool drive_prefixes;       // "C:" (and "\\server\share") prefixes
};
inline constexpr PathStyle kPosixPaths{'/', false, false};
inline constexpr PathStyle kWindowsPaths{'\\', true, true};
// This platform's style.
inline constexpr PathStyle kNativePaths = kPosixPaths;

// Drops "." components, lets ".." remove the component before it (never climbing above a root or
// prefix, and dropped when nothing precedes it), keeps a leading prefix and root, and writes the
// components with the style's separator. An empty result is ".".
std::string normalize_path(std::string_view path, const PathStyle& style = kNativePaths);

// Appends a separator to every part that does not end with one, concatenates, then normalises.
// An absolute part in the middle does not replace what stands before it. No parts give ".".
std::string join_paths(const std::vector<std::string>& parts, const PathStyle& style = kNativePaths);

bool is_absolute_path(std::string_view path, const PathStyle& style = kNativePaths);

}  // namespace quorvel
