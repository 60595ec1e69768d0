/*
 * Sorts a navigation request into Allow, OpenOutside or Ignore from the target's text alone.
 */
#include "navigation.h"

namespace quorvel {

NavigationVerdict judge_navigation(const NavigationRequest& request, std::string_view page_origin) {
  const std::string_view target = request.target;
  const bool on_page_origin =
      target.starts_with(page_origin) && (target.size() == page_origin.size() || target[page_origin.size()] == '/');
  const bool engine_document =
      target.starts_with("about:") || target.starts_with("blob:") || target.starts_with("data:");
  // A new-window request never loads in the view, even for the page's own origin.
  if (!request.new_window && (on_page_origin || engine_document)) return NavigationVerdict::Allow;
  const bool web_address = target.starts_with("https://") || target.starts_with("http://");
  if (web_address && request.user_gesture) return NavigationVerdict::OpenOutside;
  return NavigationVerdict::Ignore;
}

}  // namespace quorvel
