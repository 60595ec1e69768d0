// Keeps the file-access grants across runs in ".persisted-scope" in the application's data folder:
// JSON {"allowed_paths": [patterns], "forbidden_patterns": [patterns]}.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>

#include "scope.h"

namespace quorvel {

inline constexpr const char* kGrantsFileName = ".persisted-scope";

// <data folder>/.persisted-scope; the data folder is the XDG data folder joined with the identifier.
std::filesystem::path grants_file_path(const std::filesystem::path& app_data_folder);

// Encoding of the file. decode gives nothing for text that is not such an object.
std::string encode_grants(const FileScope::Lists& lists);
std::optional<FileScope::Lists> decode_grants(std::string_view text);

class PersistedScope {
 public:
  PersistedScope(FileScope& scope, std::filesystem::path grants_file);

  // Forbids the grants file itself, restores the kept grants (an unreadable or undecodable file
  // counts as empty), writes the file once, and from then on rewrites it after every change of
  // the scope. Call once, before the page can send commands. The PersistedScope installs itself
  // as the scope's listener, so it must outlive every later change of the scope.
  void setup();

  // Writes the scope's current lists, creating the folder first; a failed write is ignored.
  // Returns whether the file was written.
  bool store();

 private:
  FileScope& scope_;
  std::filesystem::path file_;
  std::mutex write_mutex_;
};

}  // namespace quorvel
