// The file service's write routine and existence test, without the bridge around them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "scope.h"

namespace quorvel {

struct WriteOptions {
  bool append = false;
  bool create = true;
  bool create_new = false;
  std::optional<int> base_dir;        // a "plugin:path|resolve_directory" directory number
  std::optional<std::uint32_t> mode;  // permission bits of a created file
};
// The `options` header; missing, or not JSON of the write options: the defaults.
WriteOptions parse_write_options(const std::optional<std::string>& header);

// Resolves a known folder by its directory number (7: Downloads).
using KnownFolder = std::function<std::optional<std::string>(int directory)>;

struct PreparedWrite {
  std::string path;    // as the caller gave it, for messages
  std::string target;  // the normalised path that is opened
  WriteOptions options;
  std::vector<std::uint8_t> bytes;
};

// Checks a write call: path header (percent-decoded, UTF-8), options header, body (raw bytes, or
// a JSON array of byte numbers when `json_body`), then the scope. Either a write to perform or
// the error text. `headers` has lower-case names.
std::variant<PreparedWrite, std::string> prepare_write(const std::map<std::string, std::string>& headers,
                                                       bool json_body, std::span<const std::uint8_t> body,
                                                       const FileScope& scope, const KnownFolder& known_folder);

// Opens and writes; the error text on failure, nothing on success. Blocking: run off the main thread.
std::optional<std::string> perform_write(const PreparedWrite& write);

// Resolves `path` (against `base_dir` when relative and given) and checks the scope: the
// normalised target, or the error text ("forbidden path: ...").
std::variant<std::string, std::string> resolve_scoped_path(const std::string& path, std::optional<int> base_dir,
                                                           const FileScope& scope, const KnownFolder& known_folder);

// Whether the path's metadata can be read.
bool path_exists(const std::string& target);

}  // namespace quorvel
