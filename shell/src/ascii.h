// ASCII letter case, for the names that are compared without it: HTTP header names and methods,
// content types, file extensions, message box kinds, HTML tag names. Other bytes stay as they are,
// whatever the locale.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace quorvel {

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

inline std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = ascii_lower(c);
  return out;
}

constexpr bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

}  // namespace quorvel
