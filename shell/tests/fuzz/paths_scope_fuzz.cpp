// Fuzzes path joining, normalising and the scope matcher. The input is split at NUL bytes into
// path parts. Checked: normalising is idempotent, a granted file always matches itself and nothing
// climbs out of a granted folder.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "paths.h"
#include "scope.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quorvel::fuzz::check;
  using namespace quorvel;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    std::size_t end = text.find('\0', start);
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }

  for (const PathStyle* style : {&kPosixPaths, &kWindowsPaths}) {
    std::string joined = join_paths(parts, *style);
    check(!joined.empty(), "a join is never empty");
    check(normalize_path(joined, *style) == joined, "a join is normal");
    for (const auto& part : parts) {
      std::string normal = normalize_path(part, *style);
      check(normalize_path(normal, *style) == normal, "normalising is idempotent");
      (void)is_absolute_path(part, *style);
    }
  }

  // The first part as a pattern, the others as paths.
  for (std::size_t i = 1; i < parts.size(); ++i) (void)glob_match(parts[0], parts[i]);
  (void)glob_valid(parts[0]);

  // A granted file matches itself; a granted folder never lets ".." climb out of it.
  std::string granted = "/" + normalize_path(parts[0]);
  granted = normalize_path(granted);
  FileScope scope;
  scope.allow_file(granted);
  check(scope.is_allowed(granted), "a granted file is allowed");
  check(glob_valid(glob_escape(granted)), "an escaped path is a valid pattern");

  FileScope folder;
  folder.allow_directory("/granted", parts.size() > 2);
  if (parts.size() > 1) {
    std::string probe = "/granted/" + parts[1];
    if (folder.is_allowed(probe)) {
      std::string normal = normalize_path(probe);
      check(normal == "/granted" || normal.starts_with("/granted/"), "nothing climbs out of a folder");
      check(normal.find("/.", 8) == std::string::npos, "no hidden entry is reached");
    }
  }
  return 0;
}
