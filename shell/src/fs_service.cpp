#include "fs_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "assets.h"
#include "paths.h"

namespace quorvel {
namespace {

std::string os_error(int code) { return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")"; }

bool has_nul(const std::string& path) { return path.find('\0') != std::string::npos; }

constexpr std::string_view kNulError = "file name contained an unexpected NUL byte";

}  // namespace

WriteOptions parse_write_options(const std::optional<std::string>& header) {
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
    if (!it->is_number_unsigned() || it->get<std::uint64_t>() > 07777) return defaults;
    options.mode = std::uint32_t(it->get<std::uint64_t>());
  }
  return options;
}

std::variant<std::string, std::string> resolve_scoped_path(const std::string& path, std::optional<int> base_dir,
                                                           const FileScope& scope, const KnownFolder& known_folder) {
  std::string full = path;
  if (base_dir && !is_absolute_path(path)) {
    std::optional<std::string> base = known_folder ? known_folder(*base_dir) : std::nullopt;
    if (!base) return std::variant<std::string, std::string>(std::in_place_index<1>, "unknown path");
    full = join_paths({*base, path});
  }
  if (!scope.is_allowed(full))
    return std::variant<std::string, std::string>(std::in_place_index<1>, "forbidden path: " + full);
  return std::variant<std::string, std::string>(std::in_place_index<0>, normalize_path(full));
}

std::variant<PreparedWrite, std::string> prepare_write(const std::map<std::string, std::string>& headers,
                                                       bool json_body, std::span<const std::uint8_t> body,
                                                       const FileScope& scope, const KnownFolder& known_folder) {
  auto path_header = headers.find("path");
  if (path_header == headers.end()) return std::string("missing file path");
  std::string path = percent_decode(path_header->second);
  if (!is_valid_utf8(path)) return std::string("path is not a valid UTF-8");

  auto options_header = headers.find("options");
  WriteOptions options = parse_write_options(
      options_header == headers.end() ? std::nullopt : std::optional<std::string>(options_header->second));

  std::vector<std::uint8_t> bytes;
  if (json_body) {
    auto doc = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_array()) return std::string("unexpected invoke body");
    bytes.reserve(doc.size());
    for (const auto& item : doc) {
      if (!item.is_number_unsigned() || item.get<std::uint64_t>() > 255) return std::string("unexpected invoke body");
      bytes.push_back(std::uint8_t(item.get<std::uint64_t>()));
    }
  } else {
    bytes.assign(body.begin(), body.end());
  }

  auto target = resolve_scoped_path(path, options.base_dir, scope, known_folder);
  if (target.index() == 1) return std::get<1>(target);
  return PreparedWrite{std::move(path), std::get<0>(std::move(target)), options, std::move(bytes)};
}

std::optional<std::string> perform_write(const PreparedWrite& write) {
  auto open_error = [&](std::string_view reason) {
    return "failed to open file at path: " + write.path + " with error: " + std::string(reason);
  };
  auto write_error = [&](int code) {
    return "failed to write bytes to file at path: " + write.path + " with error: " + os_error(code);
  };
  if (has_nul(write.target)) return open_error(kNulError);

  int flags = O_WRONLY | O_CLOEXEC;
  if (write.options.append)
    flags |= O_APPEND;
  else
    flags |= O_TRUNC;
  if (write.options.create_new)
    flags |= O_CREAT | O_EXCL;
  else if (write.options.create)
    flags |= O_CREAT;
  mode_t mode = write.options.mode ? mode_t(*write.options.mode) : mode_t(0666);

  int fd;
  do {
    fd = ::open(write.target.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return open_error(os_error(errno));

  std::size_t done = 0;
  while (done < write.bytes.size()) {
    ssize_t wrote = ::write(fd, write.bytes.data() + done, write.bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      int code = errno;
      ::close(fd);
      return write_error(code);
    }
    done += std::size_t(wrote);
  }
  if (::close(fd) != 0 && errno != EINTR) return write_error(errno);
  return std::nullopt;
}

bool path_exists(const std::string& target) {
  if (has_nul(target)) return false;
  struct stat info;
  return ::stat(target.c_str(), &info) == 0;
}

}  // namespace quorvel
