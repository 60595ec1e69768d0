// The file service's run-time path scope: which paths the file commands may touch.
//
// Grants are glob patterns: a file grant is the file's exact path (escaped), a folder grant is the
// folder's path plus "<folder>/*" (its direct entries) or "<folder>/**" (its whole tree). A path is
// allowed when an allowed pattern matches it and no forbidden one does. Matching is done on the
// lexically normalised path, so "granted/../elsewhere" or "granted/./sub/x" cannot slip through.
// The text alone cannot see links: the file service checks a path a second time on its real
// location (fs_service.h), and refuses the protected files (the grants file) by their identity.
//
// Thread-safe: one mutex guards the lists. The change listener runs after the lock is released,
// on the thread that made the change.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// Glob matching over "/"-separated paths: "?" one character and "*" any run of characters within
// one component, "**" as a whole component any number of components, "[...]" / "[!...]" classes.
// As in a Unix shell, a component that starts with "." (a hidden entry) is matched only by a
// pattern component that starts with a literal ".": neither "*" nor "**" reaches it.
bool glob_match(std::string_view pattern, std::string_view path);
// A pattern that parses: classes closed, "**" only as a whole component, no "***".
bool glob_valid(std::string_view pattern);
// Escapes "*", "?", "[" and "]" so the text matches only itself.
std::string glob_escape(std::string_view text);

class FileScope {
 public:
  struct Lists {
    std::vector<std::string> allowed;    // patterns, sorted, unique
    std::vector<std::string> forbidden;  // patterns, sorted, unique
  };

  void allow_file(std::string_view path);
  void allow_directory(std::string_view path, bool recursive);
  void forbid_file(std::string_view path);
  // A file no command may touch under any name: the file service compares the identity
  // (device and inode) of every target with these. Not part of the lists.
  void protect_file(std::string_view path);
  std::vector<std::string> protected_files() const;
  // Raw patterns, as kept in the grants file.
  void allow_patterns(const std::vector<std::string>& patterns);
  void forbid_patterns(const std::vector<std::string>& patterns);

  bool is_allowed(std::string_view path) const;
  Lists lists() const;

  // Called after every change (grant or forbid) that altered the lists.
  void set_listener(std::function<void()> listener);

 private:
  void add(std::vector<std::string> allowed, std::vector<std::string> forbidden);

  mutable std::mutex mutex_;
  Lists lists_;
  std::vector<std::string> protected_;
  std::function<void()> listener_;
};

}  // namespace quorvel
