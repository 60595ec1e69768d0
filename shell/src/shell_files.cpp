/*
 * Start-up and download helpers. They check that a data folder can be created and written, and
 * pick and create private fallback folders. They also find user folders from the environment that
 * must be set aside for a run, and compose the notices shown for them. Folder checks and downloads
 * use the safe_files.h primitives: folders opened by descriptor, files never opened through a
 * link. A download replaces its target through locate, a PathLock, a pending-writes ticket and
 * replace_file. Most functions return an optional problem text, with nothing meaning success.
 */
#include "shell_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <system_error>
#include <vector>

#include "paths.h"
#include "safe_files.h"

namespace quorvel {
namespace fs = std::filesystem;

std::optional<std::string> data_folder_problem(const fs::path& folder) {
  std::error_code error;
  // create_directories succeeds on a folder that already exists; only a failure to make a missing
  // one reports here.
  fs::create_directories(folder, error);
  if (error) return error.message();
  auto opened = OpenFolder::open(folder.string());
  if (opened.index() == 1) return os_error_text(std::get<1>(opened));
  const OpenFolder& open = std::get<0>(opened);
  // A probe file of this process's own, written, flushed and removed again.
  const std::string probe = ".write-check." + std::to_string(::getpid());
  // O_EXCL with O_NOFOLLOW never writes through an existing entry or link. The pid in the name
  // keeps two processes apart, and a leftover probe of the same pid is reported as EEXIST.
  const int fd = open_at(open.fd(), probe, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return os_error_text(errno);
  const std::uint8_t byte = '.';
  int code = write_all(fd, std::span<const std::uint8_t>(&byte, 1));
  // The write and the fsync are both tried, so errors that surface only on writing or flushing are
  // caught too. The first error is the one kept.
  if (code == 0 && ::fsync(fd) != 0) code = errno;
  ::close(fd);
  // The probe is always unlinked. Its failure is reported only when nothing failed earlier.
  if (::unlinkat(open.fd(), probe.c_str(), 0) != 0 && code == 0) code = errno;
  if (code != 0) return os_error_text(code);
  return std::nullopt;
}

std::vector<fs::path> private_folder_places(std::optional<std::string_view> tmpdir,
                                            std::optional<std::string_view> runtime_dir, const fs::path& last) {
  std::vector<fs::path> places;
  // Candidates are taken in the order tmpdir, runtime dir, last. Unset, empty and relative ones
  // are skipped, as are repeats: tmpdir "/tmp", runtime unset, last "/tmp" gives {"/tmp"}.
  for (const auto& place : {tmpdir, runtime_dir, std::optional<std::string_view>(last.native())}) {
    if (!place || place->empty() || place->front() != '/') continue;
    const fs::path path(*place);
    if (std::find(places.begin(), places.end(), path) == places.end()) places.push_back(path);
  }
  return places;
}

std::optional<fs::path> make_private_data_folder(const std::vector<fs::path>& places, std::string_view stem) {
  for (const auto& place : places) {
    std::string name = (place / (std::string(stem) + "-XXXXXX")).string();
    // mkdtemp fills in the X's and creates the folder with mode 0700. The first place where it
    // succeeds wins, and nothing is returned when every place fails.
    if (::mkdtemp(name.data()) != nullptr) return fs::path(name);
  }
  return std::nullopt;
}

std::optional<std::string> sandbox_look_problem(const fs::path& folder) {
  // The sandbox opens each entry it lends by its name, and gives up on any failure but a
  // missing entry.
  const int fd = open_at(AT_FDCWD, (folder / ".quorvel-look").string(), O_PATH | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd >= 0) {
    ::close(fd);
    return std::nullopt;
  }
  if (errno == ENOENT) return std::nullopt;
  return os_error_text(errno);
}

bool sandbox_may_look_below(const fs::path& folder) { return !sandbox_look_problem(folder); }

std::optional<fs::path> absent_data_home(const std::vector<fs::path>& places, std::string_view stem) {
  std::vector<fs::path> bases = places;
  bases.emplace_back("/");
  for (const auto& base : bases) {
    // With stem "quorvel-no-home", pid 42 and place "/tmp", the name is "/tmp/quorvel-no-home-42".
    // "/" is tried after every place.
    const fs::path home = base / (std::string(stem) + "-" + std::to_string(::getpid()));
    struct ::stat entry {};
    // lstat does not follow links, so a dangling link counts as taken. Probing below the missing
    // name checks that its base can be searched.
    if (::lstat(home.c_str(), &entry) != 0 && errno == ENOENT && sandbox_may_look_below(home)) return home;
  }
  return std::nullopt;
}

std::string data_folder_notice(const fs::path& folder, std::string_view problem, bool in_memory) {
  std::string notice =
      "Quorvel cannot keep its data in this folder:\n" + folder.string() + "\n(" + std::string(problem) + ")\n\n";
  if (in_memory)
    notice +=
        "No private folder could be made for this run either, so the editor keeps its data in memory only: "
        "nothing will be kept. ";
  return notice +
         "The editor opens, but the auto-saved card, the settings and the saved-cards library will not be "
         "kept after it closes. What Quorvel kept there earlier is left untouched on the disk. Make the folder "
         "writable and start Quorvel again.";
}

fs::path user_home(const Environment& environment, const fs::path& account_home) {
  // HOME wins whenever the environment has it, even when empty; the account's home is used only
  // when HOME is unset.
  if (auto home = environment("HOME")) return fs::path(*home);
  return account_home;
}

fs::path account_home() {
  // An entry that does not fit the fixed 16384 bytes makes getpwuid_r fail. That, or any other
  // failure, gives an empty path.
  std::vector<char> buffer(16384);
  struct ::passwd entry {};
  struct ::passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr)
    return {};
  return fs::path(found->pw_dir);
}

fs::path user_data_home(const Environment& environment, const fs::path& account_home) {
  const auto set = environment("XDG_DATA_HOME");
  // XDG_DATA_HOME counts only when it is absolute; an empty or relative value falls back to the
  // home's ".local/share".
  if (set && !set->empty() && set->front() == '/') return fs::path(*set);
  return user_home(environment, account_home) / ".local" / "share";
}

std::vector<SetAside> folders_to_set_aside(const Environment& environment, const fs::path& account_home,
                                           const std::function<std::optional<std::string>(const fs::path&)>& look) {
  std::vector<SetAside> aside;
  const fs::path home = user_home(environment, account_home);
  const auto home_problem = look(home);
  if (home_problem) aside.push_back({UserFolder::Home, "HOME", home, *home_problem});
  // As the toolkit reads them: a variable that is set and not empty names the folder, else it
  // follows the home.
  const struct {
    UserFolder folder;
    const char* variable;
    const char* below_home;
  } followers[] = {{UserFolder::Cache, "XDG_CACHE_HOME", ".cache"}, {UserFolder::Config, "XDG_CONFIG_HOME", ".config"}};
  for (const auto& f : followers) {
    const auto set = environment(f.variable);
    if (set && !set->empty()) {
      if (auto problem = look(*set)) aside.push_back({f.folder, f.variable, fs::path(*set), *problem});
    } else if (!home_problem) {
      if (auto problem = look(home / f.below_home))
        aside.push_back({f.folder, f.variable, home / f.below_home, *problem});
    }
  }
  const auto runtime = environment("XDG_RUNTIME_DIR");
  // The runtime folder never follows the home: it is looked at only when the variable names it.
  if (runtime && !runtime->empty())
    if (auto problem = look(*runtime))
      aside.push_back({UserFolder::Runtime, "XDG_RUNTIME_DIR", fs::path(*runtime), *problem});
  return aside;
}

std::string stand_in_stem(UserFolder folder, bool absent) {
  // Config with absent true gives "quorvel-no-config"; any value other than Home, Cache and Config
  // names "runtime".
  const char* name = folder == UserFolder::Home     ? "home"
                     : folder == UserFolder::Cache  ? "cache"
                     : folder == UserFolder::Config ? "config"
                                                    : "runtime";
  return std::string(absent ? "quorvel-no-" : "quorvel-") + name;
}

std::optional<std::string> set_aside_notice(const SetAside& aside) {
  const std::string named = aside.path.string() + "\n(" + aside.problem + ")\n\n";
  // Only Home and Config produce a notice; Cache and Runtime are set aside without one.
  switch (aside.folder) {
    case UserFolder::Home:
      return "Quorvel cannot use this home folder:\n" + named +
             "For this run the editor uses a private folder in its place, removed when it closes: the desktop "
             "settings kept in the home folder are not read, and nothing is kept there. Nothing in it is changed. "
             "Make it a folder and start Quorvel again.";
    case UserFolder::Config:
      return "Quorvel cannot read the settings folder:\n" + named +
             "For this run the editor uses the desktop's default settings (the look of its dialogs and where the "
             "Downloads folder is) and changes nothing there. Make it a folder and start Quorvel again.";
    case UserFolder::Cache:
    case UserFolder::Runtime:
      break;
  }
  return std::nullopt;
}

std::string download_file_name(std::string_view suggested) {
  // Only the text after the last "/" or "\" is kept. Control characters and DEL are dropped, while
  // bytes above 0x7f stay.
  const auto slash = suggested.find_last_of("/\\");
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  std::string name;
  for (char c : suggested)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) name += c;
  const auto first = name.find_first_not_of(". ");
  // Leading dots and spaces are stripped: "../.hidden" becomes "hidden", and "..." becomes empty
  // and so "download".
  name.erase(0, first == std::string::npos ? name.size() : first);
  return name.empty() ? "download" : name;
}

std::optional<std::string> keep_download(const fs::path& received, const fs::path& target,
                                         const std::vector<std::string>& protected_files) {
  std::vector<std::uint8_t> bytes;
  {
    std::ifstream in(received, std::ios::binary);
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reading ending at end of file counts as success. A file that cannot be opened fails, and the
    // received file is removed either way.
    const bool read = static_cast<bool>(in) || in.eof();
    std::error_code ignored;
    fs::remove(received, ignored);
    if (!read) return "the downloaded data could not be read";
  }

  // The file service's own way of replacing a file: through its real folder, never through a
  // link as its name, one write to a path at a time, and counted among the writes the process
  // lets finish before it ends.
  auto located = locate(target.string());
  if (located.index() == 1) return os_error_text(std::get<1>(located));
  RealTarget& where = std::get<0>(located);
  // The path lock is held across the checks and the replacement, so no other write to the same
  // real file slips in between.
  PathLock lock(where.real);
  auto ticket = pending_writes().begin();
  struct ::stat entry {};
  // The entry is looked at again under the lock rather than trusting the look taken by locate,
  // since it may have changed meanwhile. A link at the name shows as a link, not as its target.
  const bool exists = ::fstatat(where.folder.fd(), where.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0;
  for (const auto& file : protected_files) {
    const auto real = real_file(normalize_path(file));
    // A protected file is matched by real path, which covers a name not yet created, and by device
    // and inode, which covers another name for the same file.
    if ((real && *real == where.real) || (exists && same_file(entry, file)))
      return std::string(kProtectedDownloadTarget);
  }
  // Folders, links and special files at the chosen name are refused rather than replaced.
  if (exists && !S_ISREG(entry.st_mode)) return "the chosen path is not a regular file";
  if (exists)
    if (int code = read_only_error(where.folder.fd(), where.name, entry); code != 0) return os_error_text(code);
  ReplaceOptions options;
  // A replaced file keeps its permissions and owner; a new one gets the default mode, subject to
  // the umask.
  if (exists) options.keep = &entry;
  // Only the error text is passed on; the failing stage is dropped.
  if (auto failed = replace_file(where.folder, where.name, bytes, options)) return failed->reason;
  return std::nullopt;
}

}  // namespace quorvel
