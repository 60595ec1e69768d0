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
// The `options` header; missing, or not JSON of the write options: the defaults. A `mode` with
// more than permission bits (above 0777: set-user-ID, set-group-ID, sticky) is an error, whose
// text is given instead.
std::variant<WriteOptions, std::string> parse_write_options(const std::optional<std::string>& header);

// Resolves a known folder by its directory number (7: Downloads).
using KnownFolder = std::function<std::optional<std::string>(int directory)>;

struct PreparedWrite {
  std::string path;       // as the caller gave it, for messages
  std::string requested;  // the path the scope was asked about (joined to `baseDir`), for refusals
  std::string target;     // the normalised path
  WriteOptions options;
  bool json_body = false;          // the body is a JSON array of byte numbers, still to decode
  std::vector<std::uint8_t> body;  // the request body, taken over without a copy
};

// Checks a write call on the main thread, cheaply: the path header (percent-decoded, UTF-8), the
// options header, then the scope on the path text. Either a write to perform or the error text.
// `headers` has lower-case names.
std::variant<PreparedWrite, std::string> prepare_write(const std::map<std::string, std::string>& headers,
                                                       bool json_body, std::vector<std::uint8_t> body,
                                                       const FileScope& scope, const KnownFolder& known_folder);

// The bytes of a write's body: raw bytes stay where they are (nothing), a JSON array of byte
// numbers is decoded; anything else is the error "unexpected invoke body".
std::variant<std::optional<std::vector<std::uint8_t>>, std::string> decode_write_body(
    bool json_body, std::span<const std::uint8_t> body);

// Decodes the body, checks the scope again on the real location (links in the folder part
// resolved; a link as the last component, or a protected file under any name, is refused), then
// replaces the file atomically. An append writes in place: the target is opened without waiting
// (a FIFO put at the name meanwhile is refused at once, never waited on), the file opened is
// checked once more (a regular file, not a protected one), and a write that fails part-way cuts
// the file back to its length before the call. A file the user could not open for writing
// (read_only_error) is neither replaced nor appended to. Writes to one file run one at a time.
// `before_open` runs after the checks, just before an append opens the target: tests use it to
// change what is at the name in that instant, as another process could.
// The error text on failure, nothing on success. Blocking: run off the main thread.
std::optional<std::string> perform_write(const PreparedWrite& write, const FileScope& scope,
                                         const std::function<void()>& before_open = {});

// Resolves `path` (against `base_dir` when relative and given) and checks the scope on the text:
// the normalised target, or the error text ("forbidden path: ...").
std::variant<std::string, std::string> resolve_scoped_path(const std::string& path, std::optional<int> base_dir,
                                                           const FileScope& scope, const KnownFolder& known_folder);

// The existence test: the scope on the text and on the real location, then whether an entry is
// there (a link counts as itself, never followed). True or false, or the error text.
std::variant<bool, std::string> scoped_exists(const std::string& path, std::optional<int> base_dir,
                                              const FileScope& scope, const KnownFolder& known_folder);

}  // namespace quorvel
