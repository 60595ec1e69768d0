// Whether what the page stores still reaches the disk. The web view writes the page's local
// storage later, on a thread of its own, and never tells the page when that write fails (a full
// disk, a folder that became read-only): the page goes on saying "Auto-saved". The shell checks
// the data folder itself, now and then, and tells the user when changes stop being kept and again
// when they are kept once more.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quorvel {

class StorageWatch {
 public:
  // How often the folder is checked while the editor is open.
  static constexpr int kProbeEverySeconds = 5;

  explicit StorageWatch(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // One check's outcome: nothing when a file could be written and flushed there, else why not.
  // Answers what to tell the user, if anything: once when writes start failing, once when they
  // work again.
  std::optional<std::string> on_probe(const std::optional<std::string>& problem);

  const std::filesystem::path& folder() const noexcept { return folder_; }

 private:
  std::filesystem::path folder_;
  bool failing_ = false;
};

std::string storage_failing_notice(const std::filesystem::path& folder, const std::string& problem);
std::string storage_recovered_notice(const std::filesystem::path& folder);

}  // namespace quorvel
