#include "shell_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace quorvel {
namespace {

namespace fs = std::filesystem;

std::string os_error(int code) { return std::generic_category().message(code); }

// A name in `folder` that no other writer of this process or another picks at the same time.
fs::path unique_sibling(const fs::path& folder, std::string_view stem) {
  static std::atomic<unsigned> counter{0};
  std::string name(1, '.');
  name.append(stem).append(1, '.').append(std::to_string(getpid()));
  name.append(1, '.').append(std::to_string(++counter)).append(".tmp");
  return folder / name;
}

// Writes all bytes to a new file (never an existing one), flushed to the disk.
std::optional<std::string> write_new_file(const fs::path& path, const std::vector<char>& bytes) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return os_error(errno);
  std::size_t done = 0;
  int failure = 0;
  while (done < bytes.size()) {
    ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      failure = errno;
      break;
    }
    done += static_cast<std::size_t>(wrote);
  }
  if (failure == 0 && ::fsync(fd) != 0) failure = errno;
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) {
    ::unlink(path.c_str());
    return os_error(failure);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> data_folder_problem(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return error.message();
  if (!fs::is_directory(folder, error)) return "it is not a folder";
  const fs::path probe = unique_sibling(folder, "write-check");
  if (auto failed = write_new_file(probe, {'o', 'k'})) return *failed;
  if (::unlink(probe.c_str()) != 0) return os_error(errno);
  return std::nullopt;
}

std::string data_folder_notice(const fs::path& folder, std::string_view problem) {
  return "Quorvel cannot keep its data in this folder:\n" + folder.string() + "\n(" + std::string(problem) +
         ")\n\nThe editor opens, but the auto-saved card, the settings and the saved-cards library will not be "
         "kept after it closes. Make the folder writable and start Quorvel again.";
}

std::string download_file_name(std::string_view suggested) {
  const auto slash = suggested.find_last_of("/\\");
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  std::string name;
  for (char c : suggested)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) name += c;
  const auto first = name.find_first_not_of(". ");
  name.erase(0, first == std::string::npos ? name.size() : first);
  return name.empty() ? "download" : name;
}

std::optional<std::string> keep_download(const fs::path& received, const fs::path& target) {
  std::vector<char> bytes;
  {
    std::ifstream in(received, std::ios::binary);
    if (!in) {
      std::error_code ignored;
      fs::remove(received, ignored);
      return "the downloaded data could not be read";
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::error_code ignored;
  fs::remove(received, ignored);

  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const fs::path temporary = unique_sibling(folder, target.filename().string());
  if (auto failed = write_new_file(temporary, bytes)) return *failed;
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int code = errno;
    ::unlink(temporary.c_str());
    return os_error(code);
  }
  return std::nullopt;
}

}  // namespace quorvel
