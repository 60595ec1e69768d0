// Files the shell keeps for itself rather than for a page call: the check of the web view's data
// folder at start-up, and downloads the page starts, saved where the user chose.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// Creates the folder when it is missing and proves that a file can be written in it (a probe
// file, removed again). Nothing when the folder is usable, else why it is not.
std::optional<std::string> data_folder_problem(const std::filesystem::path& folder);

// Where a private folder for the web view's data may be made, in the order they are tried: the
// temporary folder the user set (TMPDIR), the user's runtime folder (XDG_RUNTIME_DIR), then the
// system's temporary folder (`last`, /tmp). Unset, empty or relative places are left out, and a
// place named twice is tried once.
std::vector<std::filesystem::path> private_folder_places(std::optional<std::string_view> tmpdir,
                                                         std::optional<std::string_view> runtime_dir,
                                                         const std::filesystem::path& last = "/tmp");

// A new folder of this process's own (mode 0700, named `stem` and six random characters) in the
// first of `places` where one can be made: for the web view's data in a run whose data folder
// cannot be used, or in place of a user folder the engine's sandbox cannot look below. The page's
// processes stay in their sandbox, which needs folders that exist. Nothing when none can be made.
std::optional<std::filesystem::path> make_private_data_folder(const std::vector<std::filesystem::path>& places,
                                                              std::string_view stem = "quorvel-data");

// Whether the engine's sandbox may look for entries below `folder` (it lends the page's processes
// some, such as fonts, when they are there): each is then either found or plainly missing. Not so
// when `folder` or a folder above it is a file, or cannot be searched: the sandbox then cannot
// start at all.
bool sandbox_may_look_below(const std::filesystem::path& folder);
// The same, with the reason when it may not (the system's error text).
std::optional<std::string> sandbox_look_problem(const std::filesystem::path& folder);

// A user folder for a run that keeps nothing on the disk: a name (`stem`, then this process's id)
// below one of `places`, or else below the root, at which nothing is, and below which the sandbox
// finds nothing. Nothing when there is no such name.
std::optional<std::filesystem::path> absent_data_home(const std::vector<std::filesystem::path>& places,
                                                      std::string_view stem = "quorvel-nothing-kept");

// An environment variable's value; nothing when it is not set.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;

// The user's home folder as the toolkit takes it: HOME when it is set, else the account's home
// folder (`account_home`, from the user database).
std::filesystem::path user_home(const Environment& environment, const std::filesystem::path& account_home);
// The account's home folder from the user database; empty when there is none.
std::filesystem::path account_home();
// The user's data folder: XDG_DATA_HOME when it is an absolute path, else .local/share in the home.
std::filesystem::path user_data_home(const Environment& environment, const std::filesystem::path& account_home);

// The folders of the user's below which the engine's sandbox looks for things to lend the page's
// processes (sound, fonts, themes and the display's key below the home; sound and fonts below the
// cache and configuration folders; a few below the runtime folder). The sandbox cannot start
// when one of them is a file or lies below one.
enum class UserFolder { Home, Cache, Config, Runtime };
struct SetAside {
  UserFolder folder;
  std::string variable;  // the environment variable that names it for this run
  std::filesystem::path path;
  std::string problem;  // why the sandbox cannot look below it
  bool operator==(const SetAside&) const = default;
};
// Which of those folders must be set aside for this run, home first: a cache or configuration
// folder that follows the home (its variable unset or empty) moves along with a home set aside,
// and is not named again. The runtime folder counts only when XDG_RUNTIME_DIR names one.
std::vector<SetAside> folders_to_set_aside(
    const Environment& environment, const std::filesystem::path& account_home,
    const std::function<std::optional<std::string>(const std::filesystem::path&)>& look_problem = sandbox_look_problem);
// The name a private folder standing in for a set-aside folder takes, and the name used when none
// can be made ("quorvel-home", "quorvel-no-home", ...).
std::string stand_in_stem(UserFolder folder, bool absent);
// What the user is told about a folder set aside, when it holds settings or data of theirs (the
// home and configuration folders; the cache and runtime folders hold neither).
std::optional<std::string> set_aside_notice(const SetAside& aside);

// What the user is told when the data folder cannot be used; `in_memory`: no private folder could
// be made either, so the page's data lives in memory for this run.
std::string data_folder_notice(const std::filesystem::path& folder, std::string_view problem, bool in_memory = false);

// The name proposed in the save dialog for a download the page named `suggested`: its last path
// component, without control characters or leading dots (so it neither climbs out of the folder
// nor hides); "download" when nothing is left.
std::string download_file_name(std::string_view suggested);

// Moves the received bytes to `target` through the file service's replace routine (safe_files.h):
// a temporary file in the target's real folder, flushed, then renamed over the target, so the
// target holds either its old or the whole new content; a link as the target's name is replaced,
// never followed. A protected file (`protected_files`: the grants file) is never replaced, whether
// the target names it or is another name of it (a hard link), and neither is a file the user could
// not open for writing. `received` is removed in every case. Nothing on success, else the reason.
std::optional<std::string> keep_download(const std::filesystem::path& received, const std::filesystem::path& target,
                                         const std::vector<std::string>& protected_files);

// Why a download may not replace a protected file, as the user is told.
inline constexpr std::string_view kProtectedDownloadTarget =
    "the file holds the editor's own record of the folders it may write to, and a download cannot replace it";

}  // namespace quorvel
