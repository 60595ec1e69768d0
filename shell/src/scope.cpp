/*
 * Matches "/"-separated glob patterns and keeps a FileScope's sorted allowed and forbidden pattern
 * lists. glob_match walks pattern and path components, with one backtracking point for "**". It
 * hands each component to match_component, which backtracks on "*" and reads brackets with
 * match_class. Every grant is normalised, escaped and passed to add. add validates each pattern,
 * inserts it sorted and without duplicates under the mutex, and calls the listener after the lock
 * is released.
 */
#include "scope.h"

#include <algorithm>

#include "paths.h"

namespace quorvel {
namespace {

// Empty components are kept: "/a" gives {"", "a"} and "a/" gives {"a", ""}, so a leading or
// trailing slash must line up in pattern and path.
std::vector<std::string_view> split_components(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find('/', start);
    if (end == std::string_view::npos) {
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// A "[...]" class starting at pattern[at] == '['. Returns the index after its "]" (0 when the
// class is not closed) and whether `c` is a member.
std::size_t match_class(std::string_view pattern, std::size_t at, char c, bool& member) {
  std::size_t i = at + 1;
  bool negate = i < pattern.size() && pattern[i] == '!';
  if (negate) ++i;
  bool found = false;
  bool first = true;
  // `first` lets a "]" right after "[" or "[!" be taken as a member rather than as the end, which
  // is how "[]]" holds "]".
  while (i < pattern.size() && (first || pattern[i] != ']')) {
    first = false;
    char low = pattern[i];
    char high = low;
    // A range needs a character after "-" that is not "]": "[a-]" holds "a" and "-" as single
    // members.
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      high = pattern[i + 2];
      i += 3;
    } else {
      i += 1;
    }
    auto uc = static_cast<unsigned char>(c);
    if (uc >= static_cast<unsigned char>(low) && uc <= static_cast<unsigned char>(high)) found = true;
  }
  // An unclosed class reports 0, which callers read as "not a class".
  if (i >= pattern.size()) return 0;
  // Membership is found XOR negate: "[!a-c]" with 'b' gives found true, so member is false.
  member = found != negate;
  return i + 1;
}

// One component, no "/" in either text. A leading "." is matched only by a literal "." (hidden
// entries are never caught by "*", "?" or a class).
bool match_component(std::string_view pattern, std::string_view text) {
  if (text.starts_with('.') && !pattern.starts_with('.')) return false;
  std::size_t pi = 0, ti = 0;
  // star_p is the last "*" seen and star_t the text position it began absorbing from. On a
  // mismatch the loop returns to just after the star and lets it take one more character: "a*c"
  // against "abbc" retries "c" at "b", then "b", then matches.
  std::size_t star_p = std::string_view::npos, star_t = 0;
  while (ti < text.size()) {
    if (pi < pattern.size()) {
      char c = pattern[pi];
      if (c == '*') {
        star_p = pi++;
        star_t = ti;
        continue;
      }
      if (c == '?') {
        ++pi;
        ++ti;
        continue;
      }
      bool member = false;
      // A "[" that does not close falls to the else branch and is compared as a literal "[". A
      // closed class that does not match falls through to backtracking.
      std::size_t after = c == '[' ? match_class(pattern, pi, text[ti], member) : 0;
      if (after != 0) {
        if (member) {
          pi = after;
          ++ti;
          continue;
        }
      } else if (c == text[ti]) {
        ++pi;
        ++ti;
        continue;
      }
    }
    if (star_p == std::string_view::npos) return false;
    pi = star_p + 1;
    ti = ++star_t;
  }
  while (pi < pattern.size() && pattern[pi] == '*') ++pi;
  return pi == pattern.size();
}

}  // namespace

bool glob_match(std::string_view pattern, std::string_view path) {
  auto pattern_parts = split_components(pattern);
  auto path_parts = split_components(path);
  std::size_t pi = 0, si = 0;
  std::size_t star_p = std::string_view::npos, star_s = 0;
  while (si < path_parts.size()) {
    // Remembers where "**" sits so that a later mismatch can let it swallow one more component.
    if (pi < pattern_parts.size() && pattern_parts[pi] == "**") {
      star_p = pi++;
      star_s = si;
      continue;
    }
    if (pi < pattern_parts.size() && match_component(pattern_parts[pi], path_parts[si])) {
      ++pi;
      ++si;
      continue;
    }
    // "**" takes one more component, but never a hidden one.
    if (star_p == std::string_view::npos || path_parts[star_s].starts_with('.')) return false;
    pi = star_p + 1;
    si = ++star_s;
  }
  while (pi < pattern_parts.size() && pattern_parts[pi] == "**") ++pi;
  return pi == pattern_parts.size();
}

bool glob_valid(std::string_view pattern) {
  for (auto part : split_components(pattern)) {
    if (part == "**") continue;
    for (std::size_t i = 0; i < part.size(); ++i) {
      // Any "**" inside a longer component is refused, so "a**" and "***" are invalid, while "**"
      // alone was skipped above.
      if (part[i] == '*' && i + 1 < part.size() && part[i + 1] == '*') return false;
      if (part[i] == '[') {
        bool member = false;
        // The character is a dummy: only whether the class closes, and where, matters here.
        std::size_t after = match_class(part, i, '\0', member);
        if (after == 0) return false;
        i = after - 1;
      }
    }
  }
  return true;
}

std::string glob_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Each special character becomes a one-member class: "a*b" becomes "a[*]b", and "]" becomes
    // "[]]", which match_class reads as a class holding "]".
    if (c == '*' || c == '?' || c == '[' || c == ']') {
      out += '[';
      out += c;
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

void FileScope::allow_file(std::string_view path) { add({glob_escape(normalize_path(path))}, {}); }

void FileScope::allow_directory(std::string_view path, bool recursive) {
  std::string folder = glob_escape(normalize_path(path));
  // A folder text already ending in "/" gets no second slash before the "*" or "**".
  std::string entries = folder.ends_with('/') ? folder : folder + "/";
  entries += recursive ? "**" : "*";
  // The folder and its entries go in one add, so the listener fires at most once per grant.
  add({folder, entries}, {});
}

void FileScope::forbid_file(std::string_view path) { add({}, {glob_escape(normalize_path(path))}); }

void FileScope::protect_file(std::string_view path) {
  std::lock_guard lock(mutex_);
  protected_.emplace_back(path);
}

std::vector<std::string> FileScope::protected_files() const {
  std::lock_guard lock(mutex_);
  return protected_;
}

void FileScope::allow_patterns(const std::vector<std::string>& patterns) { add(patterns, {}); }

void FileScope::forbid_patterns(const std::vector<std::string>& patterns) { add({}, patterns); }

// An empty allowed list allows nothing; a single forbidden match overrides every allowed match.
bool FileScope::is_allowed(std::string_view path) const {
  std::string normal = normalize_path(path);
  std::lock_guard lock(mutex_);
  auto matches = [&](const std::string& pattern) { return glob_match(pattern, normal); };
  return std::any_of(lists_.allowed.begin(), lists_.allowed.end(), matches) &&
         std::none_of(lists_.forbidden.begin(), lists_.forbidden.end(), matches);
}

FileScope::Lists FileScope::lists() const {
  std::lock_guard lock(mutex_);
  return lists_;
}

void FileScope::set_listener(std::function<void()> listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

void FileScope::add(std::vector<std::string> allowed, std::vector<std::string> forbidden) {
  auto insert = [](std::vector<std::string>& list, const std::string& pattern) {
    // Binary insertion keeps each list sorted and unique. A duplicate returns false, so granting
    // the same pattern again does not fire the listener.
    auto at = std::lower_bound(list.begin(), list.end(), pattern);
    if (at != list.end() && *at == pattern) return false;
    list.insert(at, pattern);
    return true;
  };
  bool changed = false;
  std::function<void()> listener;
  {
    std::lock_guard lock(mutex_);
    for (const auto& p : allowed)
      if (!p.empty() && glob_valid(p)) changed |= insert(lists_.allowed, p);
    for (const auto& p : forbidden)
      if (!p.empty() && glob_valid(p)) changed |= insert(lists_.forbidden, p);
    // The listener is copied under the lock and called after it is released, so it may call back
    // into this FileScope without deadlocking on the non-recursive mutex.
    if (changed) listener = listener_;
  }
  if (listener) listener();
}

}  // namespace quorvel
