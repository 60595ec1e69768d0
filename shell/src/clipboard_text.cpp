/*
 * Implements the scan over an owner's target ids for text names and the check that a "text/plain"
 * answer carries UTF-8 bytes.
 */
#include "clipboard_text.h"

#include <algorithm>

#include "assets.h"

namespace quorvel {

bool TargetListCheck::read(std::span<const unsigned long> targets) {
  for (unsigned long target : targets) {
    if (target == ids_.utf8_text || target == ids_.plain_text) {
      engine_text_ = true;
      // Stopping here is sound: once an engine name is seen, lacks_utf8_text_target stays false
      // whatever follows.
      return false;
    }
    if (std::find(ids_.x_text.begin(), ids_.x_text.end(), target) != ids_.x_text.end()) x_text_ = true;
  }
  return true;
}

bool is_utf8_text_under_plain_name(unsigned long type, std::string_view bytes, const TextTargetIds& ids) {
  return type == ids.plain_text && is_valid_utf8(bytes);
}

}  // namespace quorvel
