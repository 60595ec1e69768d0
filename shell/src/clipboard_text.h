// Text on the X clipboard (and the primary selection) that the web engine would not paste into
// editable content. The engine pastes text there only when the owner lists the target
// "text/plain;charset=utf-8" or "text/plain"; its text fields take any text. Programs of the older
// X kind (xterm, xclip, many terminals and X tools) list their text only as UTF8_STRING, STRING,
// TEXT or COMPOUND_TEXT, or as "text/plain" while they send UTF-8 bytes. The shell adds the UTF-8
// text name to such a list of targets as its window receives it, and takes an answer sent as
// "text/plain" for what it is when its bytes are UTF-8. The toolkit then reads the text as it does
// for a text field.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quorvel {

// The name under which the toolkit asks for text first, and the engine looks for it.
inline constexpr std::string_view kUtf8TextTarget = "text/plain;charset=utf-8";

// Whether an owner's list of targets offers text, but under none of the names the engine looks
// for: then kUtf8TextTarget belongs added to the list (the toolkit asks the owner for its other
// text names when the owner refuses that one).
bool lacks_utf8_text_target(std::span<const std::string> targets);

// Whether an owner's answer of `type` and `bytes` to a request for kUtf8TextTarget is UTF-8 text
// that the owner sent under its own name "text/plain" (which the toolkit reads as Latin-1).
bool is_utf8_text_under_plain_name(std::string_view type, std::string_view bytes);

}  // namespace quorvel
