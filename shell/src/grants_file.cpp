#include "grants_file.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "paths.h"
#include "safe_files.h"

namespace quorvel {

std::filesystem::path grants_file_path(const std::filesystem::path& app_data_folder) {
  return app_data_folder / kGrantsFileName;
}

std::string encode_grants(const FileScope::Lists& lists) {
  nlohmann::json doc = {{"allowed_paths", lists.allowed}, {"forbidden_patterns", lists.forbidden}};
  return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<FileScope::Lists> decode_grants(std::string_view text) {
  auto doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  FileScope::Lists lists;
  auto read = [&](const char* name, std::vector<std::string>& out) {
    auto it = doc.find(name);
    if (it == doc.end()) return true;  // a missing list is an empty one
    if (!it->is_array()) return false;
    for (const auto& item : *it) {
      if (!item.is_string()) return false;
      out.push_back(item.get<std::string>());
    }
    return true;
  };
  if (!read("allowed_paths", lists.allowed) || !read("forbidden_patterns", lists.forbidden)) return std::nullopt;
  return lists;
}

PersistedScope::PersistedScope(FileScope& scope, std::filesystem::path grants_file)
    : scope_(scope), file_(std::move(grants_file)) {}

void PersistedScope::setup() {
  // The grants file by its name, by its real location (the data folder may be reached through a
  // link) and by its identity, whatever name a later write uses.
  const std::string path = file_.string();
  scope_.forbid_file(path);
  scope_.protect_file(path);
  std::error_code error;
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), error);
  if (auto real = real_file(normalize_path(path)); real && *real != normalize_path(path)) scope_.forbid_file(*real);

  std::ifstream in(file_, std::ios::binary);
  if (in) {
    std::stringstream text;
    text << in.rdbuf();
    if (auto kept = decode_grants(text.str())) {
      scope_.allow_patterns(kept->allowed);
      scope_.forbid_patterns(kept->forbidden);
    }
  }
  store();
  scope_.set_listener([this] { store(); });
}

bool PersistedScope::store() {
  std::lock_guard lock(write_mutex_);
  // Taken under the write lock, so the last write always holds the newest lists.
  std::string text = encode_grants(scope_.lists());
  std::error_code error;
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), error);
  auto [folder, name] = split_folder(normalize_path(file_.string()));
  auto opened = OpenFolder::open(folder);
  if (opened.index() == 1) return false;
  ReplaceOptions options;
  options.mode = 0600;  // the user's own grants
  auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  return !replace_file(std::get<0>(opened), name, bytes, options);
}

}  // namespace quorvel
