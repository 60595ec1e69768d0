#include "clipboard_text.h"

#include <algorithm>
#include <array>

#include "assets.h"

namespace quorvel {

namespace {

constexpr std::string_view kPlainText = "text/plain";

// The X names of text that the toolkit reads after kUtf8TextTarget.
constexpr std::array<std::string_view, 4> kXTextTargets = {"UTF8_STRING", "STRING", "TEXT", "COMPOUND_TEXT"};

bool lists(std::span<const std::string> targets, std::string_view name) {
  return std::find(targets.begin(), targets.end(), name) != targets.end();
}

}  // namespace

bool lacks_utf8_text_target(std::span<const std::string> targets) {
  if (lists(targets, kUtf8TextTarget) || lists(targets, kPlainText)) return false;
  return std::any_of(kXTextTargets.begin(), kXTextTargets.end(),
                     [&](std::string_view name) { return lists(targets, name); });
}

bool is_utf8_text_under_plain_name(std::string_view type, std::string_view bytes) {
  return type == kPlainText && is_valid_utf8(bytes);
}

}  // namespace quorvel
