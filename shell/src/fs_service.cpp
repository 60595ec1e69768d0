#include "fs_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "assets.h"
#include "paths.h"
#include "safe_files.h"

namespace quorvel {
namespace {

bool has_nul(const std::string& path) { return path.find('\0') != std::string::npos; }

std::string mode_error(std::uint64_t mode) {
  char octal[32];
  std::snprintf(octal, sizeof octal, "0%llo", static_cast<unsigned long long>(mode));
  return std::string("mode ") + octal + " is not allowed: only permission bits (0777 at most) may be given";
}

constexpr std::string_view kNulError = "file name contained an unexpected NUL byte";
constexpr std::string_view kNotRegular = "the path is not a regular file";

}  // namespace

std::variant<WriteOptions, std::string> parse_write_options(const std::optional<std::string>& header) {
  WriteOptions defaults;
  if (!header) return defaults;
  auto doc = nlohmann::json::parse(*header, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return defaults;
  WriteOptions options;
  auto flag = [&](const char* name, bool& out) {
    auto it = doc.find(name);
    if (it == doc.end() || it->is_null()) return true;
    if (!it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
  };
  if (!flag("append", options.append) || !flag("create", options.create) || !flag("createNew", options.create_new))
    return defaults;
  if (auto it = doc.find("baseDir"); it != doc.end() && !it->is_null()) {
    if (!it->is_number_unsigned() || it->get<std::uint64_t>() > 255) return defaults;
    options.base_dir = int(it->get<std::uint64_t>());
  }
  if (auto it = doc.find("mode"); it != doc.end() && !it->is_null()) {
    if (!it->is_number_unsigned()) return defaults;
    const auto mode = it->get<std::uint64_t>();
    if (mode > 0777) return mode_error(mode);
    options.mode = std::uint32_t(mode);
  }
  return options;
}

namespace {

std::string forbidden(const std::string& requested) { return "forbidden path: " + requested; }

bool is_protected(const struct ::stat& entry, const FileScope& scope) {
  for (const auto& file : scope.protected_files())
    if (same_file(entry, file)) return true;
  return false;
}

// The real location is inside the scope, and the entry there is neither a link nor a protected file.
bool allowed_at(const RealTarget& target, const FileScope& scope) {
  if (!scope.is_allowed(target.real)) return false;
  if (!target.existing) return true;
  if (S_ISLNK(target.existing->st_mode)) return false;
  return !is_protected(*target.existing, scope);
}

// The path joined to its base folder when it is relative and has one: what the scope is asked
// about. Nothing when the base folder is unknown.
std::optional<std::string> requested_path(const std::string& path, std::optional<int> base_dir,
                                          const KnownFolder& known_folder) {
  if (!base_dir || is_absolute_path(path)) return path;
  std::optional<std::string> base = known_folder ? known_folder(*base_dir) : std::nullopt;
  if (!base) return std::nullopt;
  return join_paths({*base, path});
}

}  // namespace

std::variant<std::string, std::string> resolve_scoped_path(const std::string& path, std::optional<int> base_dir,
                                                           const FileScope& scope, const KnownFolder& known_folder) {
  using Result = std::variant<std::string, std::string>;
  auto full = requested_path(path, base_dir, known_folder);
  if (!full) return Result(std::in_place_index<1>, "unknown path");
  if (!scope.is_allowed(*full)) return Result(std::in_place_index<1>, forbidden(*full));
  return Result(std::in_place_index<0>, normalize_path(*full));
}

std::variant<bool, std::string> scoped_exists(const std::string& path, std::optional<int> base_dir,
                                              const FileScope& scope, const KnownFolder& known_folder) {
  auto target = resolve_scoped_path(path, base_dir, scope, known_folder);
  if (target.index() == 1) return std::get<1>(target);
  const std::string& normal = std::get<0>(target);
  if (has_nul(normal)) return false;
  auto located = locate(normal);
  if (located.index() == 1) {
    // The path names a folder itself ("/"), or its folder is not there.
    struct ::stat info {};
    return std::get<1>(located) == EISDIR && ::stat(normal.c_str(), &info) == 0;
  }
  const RealTarget& real = std::get<0>(located);
  if (!scope.is_allowed(real.real)) return forbidden(*requested_path(path, base_dir, known_folder));
  return real.existing.has_value();
}

std::variant<PreparedWrite, std::string> prepare_write(const std::map<std::string, std::string>& headers,
                                                       bool json_body, std::vector<std::uint8_t> body,
                                                       const FileScope& scope, const KnownFolder& known_folder) {
  auto path_header = headers.find("path");
  if (path_header == headers.end()) return std::string("missing file path");
  std::string path = percent_decode(path_header->second);
  if (!is_valid_utf8(path)) return std::string("path is not a valid UTF-8");

  auto options_header = headers.find("options");
  auto parsed = parse_write_options(
      options_header == headers.end() ? std::nullopt : std::optional<std::string>(options_header->second));
  if (parsed.index() == 1) return std::get<1>(std::move(parsed));
  const WriteOptions options = std::get<0>(parsed);

  auto target = resolve_scoped_path(path, options.base_dir, scope, known_folder);
  if (target.index() == 1) return std::get<1>(target);
  std::string requested = *requested_path(path, options.base_dir, known_folder);
  return PreparedWrite{std::move(path), std::move(requested), std::get<0>(std::move(target)), options,
                       json_body,       std::move(body)};
}

std::variant<std::optional<std::vector<std::uint8_t>>, std::string> decode_write_body(
    bool json_body, std::span<const std::uint8_t> body) {
  if (!json_body) return std::optional<std::vector<std::uint8_t>>();
  auto doc = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_array()) return std::string("unexpected invoke body");
  std::vector<std::uint8_t> bytes;
  bytes.reserve(doc.size());
  for (const auto& item : doc) {
    if (!item.is_number_unsigned() || item.get<std::uint64_t>() > 255) return std::string("unexpected invoke body");
    bytes.push_back(std::uint8_t(item.get<std::uint64_t>()));
  }
  return std::optional<std::vector<std::uint8_t>>(std::move(bytes));
}

std::optional<std::string> perform_write(const PreparedWrite& write, const FileScope& scope,
                                         const std::function<void()>& before_open) {
  auto open_error = [&](std::string_view reason) {
    return "failed to open file at path: " + write.path + " with error: " + std::string(reason);
  };
  auto write_error = [&](std::string_view reason) {
    return "failed to write bytes to file at path: " + write.path + " with error: " + std::string(reason);
  };

  auto decoded = decode_write_body(write.json_body, write.body);
  if (decoded.index() == 1) return std::get<1>(std::move(decoded));
  const auto& owned = std::get<0>(decoded);
  std::span<const std::uint8_t> bytes = owned ? std::span<const std::uint8_t>(*owned) : write.body;
  if (has_nul(write.target)) return open_error(kNulError);

  auto located = locate(write.target);
  if (located.index() == 1) return open_error(os_error_text(std::get<1>(located)));
  RealTarget& target = std::get<0>(located);
  if (!scope.is_allowed(target.real)) return forbidden(write.requested);

  PathLock lock(target.real);
  // Looked at again under the lock: an earlier write may have just replaced the entry.
  struct ::stat entry {};
  if (::fstatat(target.folder.fd(), target.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0)
    target.existing = entry;
  else
    target.existing.reset();
  if (!allowed_at(target, scope)) return forbidden(write.requested);

  const auto& options = write.options;
  const auto& existing = target.existing;
  if (existing && S_ISDIR(existing->st_mode)) return open_error(os_error_text(EISDIR));
  if (existing && !S_ISREG(existing->st_mode)) return open_error(kNotRegular);
  if (existing && options.create_new) return open_error(os_error_text(EEXIST));
  if (!existing && !options.create && !options.create_new) return open_error(os_error_text(ENOENT));
  if (existing)
    if (int code = read_only_error(target.folder.fd(), target.name, *existing); code != 0)
      return open_error(os_error_text(code));

  if (options.append) {
    if (before_open) before_open();
    // Opened without waiting: a FIFO put at the name since the checks above would otherwise hold
    // the call until some process reads it. Such an open fails at once (ENXIO), and a FIFO that
    // does have a reader is refused below, once the opened file is looked at.
    int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    if (options.create || options.create_new) flags |= O_CREAT;
    if (options.create_new) flags |= O_EXCL;
    mode_t mode = options.mode ? mode_t(*options.mode & 0777) : mode_t(0666);
    int fd = open_at(target.folder.fd(), target.name, flags, mode);
    if (fd < 0) return open_error(errno == ENXIO ? std::string(kNotRegular) : os_error_text(errno));
    struct Closer {
      int fd;
      ~Closer() { ::close(fd); }
    } closer{fd};
    // The entry may have been swapped between the check above and the open: the file really
    // opened is checked again, by its identity, before a byte is written.
    struct ::stat opened {};
    if (::fstat(fd, &opened) != 0 || is_protected(opened, scope)) return forbidden(write.requested);
    if (!S_ISREG(opened.st_mode)) return open_error(kNotRegular);
    if (existing && (opened.st_mode & 0222) == 0) return open_error(os_error_text(EACCES));
    // A regular file: from here on the writes wait as any others do.
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) return open_error(os_error_text(errno));
    // A write that fails part-way (a full disk, a file size limit) takes back what it added, on
    // this same descriptor: the file is left as long as it was before the call.
    int code = write_all(fd, bytes);
    if (code == 0 && ::fsync(fd) != 0) code = errno;
    if (code != 0) {
      while (::ftruncate(fd, opened.st_size) != 0 && errno == EINTR) {
      }
      ::fsync(fd);
      return write_error(os_error_text(code));
    }
    return std::nullopt;
  }

  ReplaceOptions replace;
  replace.must_be_new = options.create_new;
  if (options.mode) replace.mode = mode_t(*options.mode);
  if (existing) replace.keep = &*existing;
  auto failed = replace_file(target.folder, target.name, bytes, replace);
  if (!failed) return std::nullopt;
  return failed->stage == FileError::Stage::Open ? open_error(failed->reason) : write_error(failed->reason);
}

}  // namespace quorvel
