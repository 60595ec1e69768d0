// Writing files so that a link cannot lead a write astray and nobody ever sees half a file.
//
// A target is found through its folder: the folder is opened (links in the folder part are
// followed) and its real location read back from the open descriptor, so the scope is checked on
// where the file really lands. The last component is then looked at without following a link.
// Replacing a file writes a temporary file in the same folder (unnamed where the file system
// allows, else created exclusively, never through a link), flushes it to the disk and renames it
// over the target: readers and crashes see either the old or the new whole file.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quorvel {

// A folder opened for *at() calls, with its real location (links resolved). Move-only.
class OpenFolder {
 public:
  // The folder at `path`, or the system's error number.
  static std::variant<OpenFolder, int> open(const std::string& path);
  OpenFolder(OpenFolder&& other) noexcept;
  OpenFolder& operator=(OpenFolder&& other) noexcept;
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  ~OpenFolder();

  int fd() const { return fd_; }
  const std::string& real() const { return real_; }
  // The real location of an entry of this folder.
  std::string real_child(std::string_view name) const;

 private:
  OpenFolder(int fd, std::string real) : fd_(fd), real_(std::move(real)) {}
  int fd_ = -1;
  std::string real_;
};

// "/a/b" -> {"/a", "b"}; "b" -> {".", "b"}; "/b" -> {"/", "b"}; "/" -> {"/", ""}. Lexical only.
std::pair<std::string, std::string> split_folder(std::string_view path);

// Where a path really is: its opened folder, its last component, and what is there now (the last
// component looked at without following a link).
struct RealTarget {
  OpenFolder folder;
  std::string name;
  std::string real;                       // folder.real_child(name)
  std::optional<struct ::stat> existing;  // lstat of the entry, when there is one
};
std::variant<RealTarget, int> locate(const std::string& path);

// The real location of a folder, or of a file through its folder (the file itself need not be
// there, and a link as its name is not followed). Nothing when the folder cannot be opened.
std::optional<std::string> real_folder(const std::string& path);
std::optional<std::string> real_file(const std::string& path);

// Whether `entry` is the same file (device and inode) as the file at `path` now.
bool same_file(const struct ::stat& entry, const std::string& path);

// open()/openat() that goes on after an interrupted call; the descriptor, or -1 with errno set.
int open_at(int folder, const std::string& name, int flags, mode_t mode);
// Writes every byte; 0, or the system's error number.
int write_all(int fd, std::span<const std::uint8_t> bytes);

// EACCES (or EPERM) when the user could not open the existing file `entry`, named `name` in
// `folder`, for writing; else 0. A file without any write permission bit counts as read-only for
// every user, a privileged one too, although the system would let that user write it.
int read_only_error(int folder, const std::string& name, const struct ::stat& entry);

struct FileError {
  enum class Stage { Open, Write } stage;
  std::string reason;  // the system's error text
};
std::string os_error_text(int code);

struct ReplaceOptions {
  bool must_be_new = false;             // fail with EEXIST when the name is taken by then
  std::optional<mode_t> mode;           // permission bits of a new file (before the umask); 0666 when none
  const struct ::stat* keep = nullptr;  // the file being replaced: its permissions and owner are kept
};
// Replaces (or creates) `name` in `folder` with `bytes` through a temporary file and a rename.
// Where the file system allows, the temporary file has no name until it is complete (O_TMPFILE),
// so that even a killed process leaves nothing behind; it is then linked in under a temporary
// name and at once renamed over the target. Elsewhere it is a named file from the start. The
// temporary file is removed again on every failure. Only permission bits (0777) are ever set.
std::optional<FileError> replace_file(const OpenFolder& folder, const std::string& name,
                                      std::span<const std::uint8_t> bytes, const ReplaceOptions& options);

// The writes in flight in this process: each holds a ticket while it runs, so the process can let
// them finish before it ends. Temporary files are listed while they exist, so that whatever a
// write cut off at exit leaves behind can be removed.
class PendingWrites {
 public:
  class Ticket {
   public:
    explicit Ticket(PendingWrites& owner) : owner_(&owner) {}
    Ticket(Ticket&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
    Ticket& operator=(Ticket&&) = delete;
    ~Ticket();

   private:
    PendingWrites* owner_;
  };

  Ticket begin();
  std::size_t count() const;
  // Waits until no write is in flight or `limit` has passed; true when none is left. Whatever is
  // still running then has its temporary files removed.
  bool finish(std::chrono::milliseconds limit);

  void add_temporary(const std::string& path);
  void remove_temporary(const std::string& path);

 private:
  void end();
  mutable std::mutex mutex_;
  std::condition_variable idle_;
  std::size_t count_ = 0;
  std::vector<std::string> temporaries_;
};

// The process-wide record of writes in flight.
PendingWrites& pending_writes();

// Holds the lock of one real path: writes to the same file run one after the other.
class PathLock {
 public:
  explicit PathLock(const std::string& real);
  ~PathLock();
  PathLock(const PathLock&) = delete;
  PathLock& operator=(const PathLock&) = delete;

 private:
  std::string path_;
  std::shared_ptr<std::mutex> mutex_;
};

}  // namespace quorvel
