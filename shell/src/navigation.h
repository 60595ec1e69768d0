// Where the web view may go. The page and the engine's own documents stay in the view; a link to
// an outside site that the user follows goes to the desktop's browser; nothing else happens, so
// the start-up scripts that carry the bridge key never reach another site's page.
#pragma once

#include <string_view>

namespace quorvel {

enum class NavigationVerdict {
  Allow,        // load it in the view
  Ignore,       // do nothing
  OpenOutside,  // hand it to the desktop's default browser, and load nothing in the view
};

struct NavigationRequest {
  std::string_view target;    // the address asked for
  bool new_window = false;    // the page asked for a new window (target="_blank", window.open)
  bool user_gesture = false;  // a click or key press of the user's led to it
};

NavigationVerdict judge_navigation(const NavigationRequest& request, std::string_view page_origin);

}  // namespace quorvel
