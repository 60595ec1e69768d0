#include "safe_files.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "random.h"

namespace quorvel {
namespace {

// The real location of an open descriptor; empty when the system cannot tell.
std::string descriptor_path(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  std::string out(PATH_MAX, '\0');
  ssize_t n = ::readlink(link, out.data(), out.size());
  if (n <= 0 || std::size_t(n) >= out.size()) return {};
  out.resize(std::size_t(n));
  if (!out.starts_with('/')) return {};  // not a path (the folder was removed, for instance)
  return out;
}

bool same_identity(const struct ::stat& a, const struct ::stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string temporary_name() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::uint64_t value = system_random_u64();
  std::string name = ".quorvel-";
  for (int i = 0; i < 16; ++i, value >>= 4) name += kHex[value & 15];
  return name + ".tmp";
}

}  // namespace

int open_at(int folder, const std::string& name, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::openat(folder, name.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int write_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += std::size_t(wrote);
  }
  return 0;
}

std::string os_error_text(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

std::variant<OpenFolder, int> OpenFolder::open(const std::string& path) {
  // Never waits: whatever is at the name (a FIFO, say) is refused unless it is a folder.
  int fd = open_at(AT_FDCWD, path, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC, 0);
  // A folder that may be written but not listed is still a place to write to (only the final
  // flush of the folder is then skipped).
  if (fd < 0 && errno == EACCES) fd = open_at(AT_FDCWD, path, O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return errno;
  std::string real = descriptor_path(fd);
  if (real.empty()) {
    // No /proc: resolve the name and make sure it still names the folder that is open.
    struct ::stat opened {
    }, named{};
    char* resolved = ::realpath(path.c_str(), nullptr);
    bool same = resolved != nullptr && ::fstat(fd, &opened) == 0 && ::stat(resolved, &named) == 0 &&
                same_identity(opened, named);
    if (same) real = resolved;
    std::free(resolved);
    if (!same) {
      ::close(fd);
      return ENOENT;
    }
  }
  return OpenFolder(fd, std::move(real));
}

OpenFolder::OpenFolder(OpenFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), real_(std::move(other.real_)) {}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    real_ = std::move(other.real_);
  }
  return *this;
}

OpenFolder::~OpenFolder() {
  if (fd_ >= 0) ::close(fd_);
}

std::string OpenFolder::real_child(std::string_view name) const {
  std::string out = real_;
  if (!out.ends_with('/')) out += '/';
  out += name;
  return out;
}

std::pair<std::string, std::string> split_folder(std::string_view path) {
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return {".", std::string(path)};
  std::string name(path.substr(slash + 1));
  if (slash == 0) return {std::string(1, '/'), std::move(name)};
  return {std::string(path.substr(0, slash)), std::move(name)};
}

std::variant<RealTarget, int> locate(const std::string& path) {
  auto [folder_path, name] = split_folder(path);
  if (name.empty() || name == "." || name == "..") return EISDIR;
  auto folder = OpenFolder::open(folder_path);
  if (folder.index() == 1) return std::get<1>(folder);
  RealTarget target{std::get<0>(std::move(folder)), name, {}, std::nullopt};
  target.real = target.folder.real_child(name);
  struct ::stat entry {};
  if (::fstatat(target.folder.fd(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0)
    target.existing = entry;
  else if (errno != ENOENT)
    return errno;
  return target;
}

std::optional<std::string> real_folder(const std::string& path) {
  auto folder = OpenFolder::open(path);
  if (folder.index() == 1) return std::nullopt;
  return std::get<0>(folder).real();
}

std::optional<std::string> real_file(const std::string& path) {
  auto [folder_path, name] = split_folder(path);
  if (name.empty()) return std::nullopt;
  auto folder = OpenFolder::open(folder_path);
  if (folder.index() == 1) return std::nullopt;
  return std::get<0>(folder).real_child(name);
}

bool same_file(const struct ::stat& entry, const std::string& path) {
  struct ::stat other {};
  return ::stat(path.c_str(), &other) == 0 && same_identity(entry, other);
}

int read_only_error(int folder, const std::string& name, const struct ::stat& entry) {
  // A file that nobody may write to was made read-only on purpose; the system would let a
  // privileged user open it all the same, so its permission bits decide.
  if ((entry.st_mode & 0222) == 0) return EACCES;
  if (::faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EPERM)) return errno;
  return 0;
}

namespace {

// Links an unnamed file in as `name`: through the descriptor itself, or through its /proc name
// where linking a descriptor needs a privilege the process lacks. 0, or the system's error number.
int link_unnamed(int fd, int folder, const std::string& name) {
  if (::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  if (errno == EEXIST) return errno;
  char proc[64];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, proc, folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  return errno;
}

// The new content, flushed, in an open file: the replaced file's owner (when allowed) and
// permissions first. 0, or the system's error number.
int fill(int fd, std::span<const std::uint8_t> bytes, const struct ::stat* keep, mode_t mode) {
  if (keep) {
    if (::fchown(fd, keep->st_uid, keep->st_gid) != 0) {
      // Not ours to give away: the new file stays ours.
    }
    if (::fchmod(fd, mode) != 0) return errno;
  }
  if (int code = write_all(fd, bytes); code != 0) return code;
  if (::fsync(fd) != 0) return errno;
  return 0;
}

// Moves a complete temporary file over `name`, or to `name` when it must be new (never replacing
// a file that appeared meanwhile; a link is the fallback where the file system cannot rename that
// way). 0, or the system's error number.
int move_into_place(int dir, const std::string& temp, const std::string& name, bool must_be_new) {
  if (!must_be_new) return ::renameat(dir, temp.c_str(), dir, name.c_str()) == 0 ? 0 : errno;
  int moved = ::renameat2(dir, temp.c_str(), dir, name.c_str(), RENAME_NOREPLACE);
  if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {
    moved = ::linkat(dir, temp.c_str(), dir, name.c_str(), 0);
    if (moved == 0) ::unlinkat(dir, temp.c_str(), 0);
  }
  return moved == 0 ? 0 : errno;
}

FileError failure(int code) {
  // A name taken by then is the same failure as a file found there at the start.
  return FileError{code == EEXIST ? FileError::Stage::Open : FileError::Stage::Write, os_error_text(code)};
}

// The new content in an unnamed file of the folder (O_TMPFILE): a write cut off at any point,
// even by SIGKILL, leaves nothing behind. Complete, it is linked in under a temporary name and at
// once renamed over the target (or linked in as the target itself when that must be new).
// Nothing when the file system has no unnamed files or they cannot be linked in: the caller then
// writes through a named temporary file.
std::optional<std::optional<FileError>> replace_through_unnamed(const OpenFolder& folder, const std::string& name,
                                                                std::span<const std::uint8_t> bytes,
                                                                const ReplaceOptions& options, mode_t mode) {
  const int dir = folder.fd();
  const int fd = open_at(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, options.keep ? 0600 : mode);
  if (fd < 0) return std::nullopt;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  if (int code = fill(fd, bytes, options.keep, mode); code != 0) return failure(code);

  if (options.must_be_new) {
    const int code = link_unnamed(fd, dir, name);
    if (code == EEXIST) return failure(code);
    if (code != 0) return std::nullopt;
    ::fsync(dir);
    return std::optional<FileError>();
  }
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::string temp = temporary_name();
    const std::string temp_real = folder.real_child(temp);
    pending_writes().add_temporary(temp_real);
    const int code = link_unnamed(fd, dir, temp);
    if (code == EEXIST) {
      pending_writes().remove_temporary(temp_real);
      continue;
    }
    if (code != 0) {
      pending_writes().remove_temporary(temp_real);
      return std::nullopt;
    }
    const int moved = move_into_place(dir, temp, name, false);
    if (moved != 0) ::unlinkat(dir, temp.c_str(), 0);
    pending_writes().remove_temporary(temp_real);
    if (moved != 0) return failure(moved);
    ::fsync(dir);  // the rename itself reaches the disk
    return std::optional<FileError>();
  }
  return failure(EEXIST);
}

}  // namespace

std::optional<FileError> replace_file(const OpenFolder& folder, const std::string& name,
                                      std::span<const std::uint8_t> bytes, const ReplaceOptions& options) {
  // Permission bits only: never set-user-ID, set-group-ID or sticky.
  const mode_t mode = (options.keep ? options.keep->st_mode : options.mode.value_or(0666)) & 0777;
  if (auto done = replace_through_unnamed(folder, name, bytes, options, mode)) return *done;

  const int dir = folder.fd();
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    temp = temporary_name();
    fd = open_at(dir, temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, options.keep ? 0600 : mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return FileError{FileError::Stage::Open, os_error_text(errno)};

  const std::string temp_real = folder.real_child(temp);
  pending_writes().add_temporary(temp_real);
  auto fail = [&](int code) {
    if (fd >= 0) ::close(fd);
    ::unlinkat(dir, temp.c_str(), 0);
    pending_writes().remove_temporary(temp_real);
    return failure(code);
  };

  if (int code = fill(fd, bytes, options.keep, mode); code != 0) return fail(code);
  int closed = ::close(fd);
  fd = -1;
  if (closed != 0 && errno != EINTR) return fail(errno);
  if (int code = move_into_place(dir, temp, name, options.must_be_new); code != 0) return fail(code);
  pending_writes().remove_temporary(temp_real);
  ::fsync(dir);  // the rename itself reaches the disk
  return std::nullopt;
}

PendingWrites::Ticket::~Ticket() {
  if (owner_ != nullptr) owner_->end();
}

PendingWrites::Ticket PendingWrites::begin() {
  std::lock_guard lock(mutex_);
  ++count_;
  return Ticket(*this);
}

void PendingWrites::end() {
  std::lock_guard lock(mutex_);
  if (count_ > 0) --count_;
  if (count_ == 0) idle_.notify_all();
}

std::size_t PendingWrites::count() const {
  std::lock_guard lock(mutex_);
  return count_;
}

bool PendingWrites::finish(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  if (idle_.wait_for(lock, limit, [this] { return count_ == 0; })) return true;
  for (const auto& path : temporaries_) ::unlink(path.c_str());
  temporaries_.clear();
  return false;
}

void PendingWrites::add_temporary(const std::string& path) {
  std::lock_guard lock(mutex_);
  temporaries_.push_back(path);
}

void PendingWrites::remove_temporary(const std::string& path) {
  std::lock_guard lock(mutex_);
  auto at = std::find(temporaries_.begin(), temporaries_.end(), path);
  if (at != temporaries_.end()) temporaries_.erase(at);
}

namespace {

// Process-wide state that writer threads still running at exit may touch: never destroyed.
struct WriteState {
  PendingWrites pending;
  std::mutex locks_mutex;
  std::map<std::string, std::weak_ptr<std::mutex>> locks;
};

WriteState& write_state() {
  static WriteState* state = new WriteState();  // deliberately never deleted
  return *state;
}

}  // namespace

PendingWrites& pending_writes() { return write_state().pending; }

PathLock::PathLock(const std::string& real) : path_(real) {
  {
    std::lock_guard lock(write_state().locks_mutex);
    auto& slot = write_state().locks[path_];
    mutex_ = slot.lock();
    if (!mutex_) {
      mutex_ = std::make_shared<std::mutex>();
      slot = mutex_;
    }
  }
  mutex_->lock();
}

PathLock::~PathLock() {
  mutex_->unlock();
  auto& state = write_state();
  std::lock_guard lock(state.locks_mutex);
  mutex_.reset();
  auto at = state.locks.find(path_);
  if (at != state.locks.end() && at->second.expired()) state.locks.erase(at);
}

}  // namespace quorvel
