// Text offered on the clipboard in the older X formats, made readable to the web engine's paste
// into editable content (clipboard_text.h in the core says what is changed and why).
#pragma once

namespace quorvel::platform {

// From now on, as this process receives another program's list of clipboard or primary-selection
// targets and its answers, it adds the UTF-8 text name to a list that offers text under none of
// the names the engine looks for, and takes an answer sent as "text/plain" for UTF-8 text when its
// bytes are UTF-8. Only answers to the toolkit's own requests that it still waits for are looked
// at; any other selection notice goes by untouched. Nothing is asked of the owner that the toolkit
// would not ask, and nothing is taken from it. Only on an X11 display, after the toolkit is set up;
// once is enough.
void complete_clipboard_text_offers();

}  // namespace quorvel::platform
