// Text on the X clipboard (and the primary selection) that the web engine would not paste into
// editable content. The engine pastes text there only when the owner lists the target
// "text/plain;charset=utf-8" or "text/plain"; its text fields take any text. Programs of the older
// X kind (xterm, xclip, many terminals and X tools) list their text only as UTF8_STRING,
// COMPOUND_TEXT or STRING (with TEXT beside them, which the toolkit never asks for), or as
// "text/plain" while they send UTF-8 bytes. The shell adds the UTF-8 text name to such a list of
// targets as its window receives it, and takes an answer sent as "text/plain" for what it is when
// its bytes are UTF-8. The toolkit then reads the text as it does for a text field.
//
// Targets are looked at by the ids one display gives their names (X atoms), never by name: a list
// may hold millions of them, and each name would be a question to the server.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace quorvel {

// The name under which the toolkit asks for text first, and the engine looks for it.
inline constexpr std::string_view kUtf8TextTarget = "text/plain;charset=utf-8";

// The ids of the target names the decisions below look at.
struct TextTargetIds {
  unsigned long utf8_text = 0;   // kUtf8TextTarget
  unsigned long plain_text = 0;  // "text/plain", the engine's other text name
  // The names the toolkit asks an owner for, in turn, when it refuses kUtf8TextTarget:
  // UTF8_STRING, COMPOUND_TEXT and STRING. Never TEXT: an owner that offers text only as TEXT
  // gives the toolkit no text, in a text field as much as in the engine.
  std::array<unsigned long, 3> x_text{};

  // The ids `id_of` gives the names (on X, each name interned once).
  template <typename IdOf>
  static TextTargetIds of(IdOf&& id_of) {
    return {
        id_of(kUtf8TextTarget), id_of("text/plain"), {id_of("UTF8_STRING"), id_of("COMPOUND_TEXT"), id_of("STRING")}};
  }
};

// Reads an owner's list of targets, in as many reads as it takes, for whether it offers text
// but under none of the names the engine looks for: then kUtf8TextTarget belongs added to the list
// (the toolkit asks the owner for its other text names when the owner refuses that one).
class TargetListCheck {
 public:
  explicit TargetListCheck(const TextTargetIds& ids) : ids_(ids) {}

  // Takes the next stretch of the list. Answers false once the rest of the list cannot change the
  // answer (an engine's text name was seen), true while it may.
  bool read(std::span<const unsigned long> targets);

  // Whether the list read so far offers text under none of the engine's names.
  bool lacks_utf8_text_target() const { return x_text_ && !engine_text_; }

 private:
  TextTargetIds ids_;
  bool x_text_ = false;
  bool engine_text_ = false;
};

// Whether an owner's answer of `type` and `bytes` to a request for kUtf8TextTarget is UTF-8 text
// that the owner sent under its own name "text/plain" (which the toolkit reads as Latin-1).
bool is_utf8_text_under_plain_name(unsigned long type, std::string_view bytes, const TextTargetIds& ids);

}  // namespace quorvel
