/*
 * Builds the table of allowed bridge commands from a fixed list of services and their command
 * names. Each command becomes a key of the form "plugin:<service>|<command>". Each of its entries
 * allows the call only from windows matching "main", in local execution context, with no scope id
 * and no web view filter. The table's app permissions are set to false.
 */
#include "grant_table.h"

#include <stdexcept>
#include <string_view>

#include "scope.h"

namespace quorvel {
namespace {

// One service name paired with the command names allowed for it.
struct ServiceCommands {
  std::string_view service;
  std::initializer_list<std::string_view> commands;
};

// Default sets of the core services, the dialog service's default set, and the file service's
// write set plus its existence test. Nothing that reads a file or lists a folder.
const ServiceCommands kAllowed[] = {
    {"app",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "supports_multiple_windows",
      "toolkit_version", "version"}},
    {"dialog", {"message", "open", "save"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"fs",
     {"copy_file", "create", "exists", "ftruncate", "open", "remove", "rename", "truncate", "write", "write_file",
      "write_text_file"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append",
      "create_default",
      "get",
      "insert",
      "is_checked",
      "is_enabled",
      "items",
      "new",
      "popup",
      "prepend",
      "remove",
      "remove_at",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_help_menu_for_nsapp",
      "set_as_window_menu",
      "set_as_windows_menu_for_nsapp",
      "set_checked",
      "set_enabled",
      "set_icon",
      "set_text",
      "text"}},
    {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
    {"resources", {"close"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template", "set_menu",
      "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
    {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window", {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
                "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
                "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
                "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
                "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
                "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
                "scale_factor",       "scene_identifier",   "theme",           "title"}},
};

// "plugin:fs|write" is allowed by two permissions (the write-file one and the write one).
constexpr std::string_view kTwiceAllowed = "plugin:fs|write";

// The only window pattern granted. It is checked once per table built.
constexpr std::string_view kMainWindow = "main";

// glob_valid checks the pattern before it is used. A failure throws runtime_error, so
// make_grant_table fails instead of returning a table with a pattern that cannot match.
GrantEntry main_window_entry() {
  if (!glob_valid(kMainWindow)) throw std::runtime_error("invalid window pattern: main");
  return GrantEntry{.scope_id = std::nullopt,
                    .windows = {std::string(kMainWindow)},
                    .webviews = {},
                    .context = ExecutionContext{.local = true, .remote_pattern = {}}};
}

}  // namespace

// For example, service "fs" and command "write" give the key "plugin:fs|write". That key gets two
// identical entries because it equals kTwiceAllowed; every other key gets one. Entries are
// appended, so a command listed twice would also get one entry per listing.
GrantTable make_grant_table() {
  GrantTable table;
  GrantEntry entry = main_window_entry();
  for (const auto& group : kAllowed) {
    for (auto command : group.commands) {
      std::string key = "plugin:" + std::string(group.service) + "|" + std::string(command);
      // operator[] creates an empty entry list the first time a key is seen.
      auto& entries = table.allowed[key];
      entries.push_back(entry);
      if (key == kTwiceAllowed) entries.push_back(entry);
    }
  }
  // App permissions are set explicitly rather than left to GrantTable's default.
  table.app_permissions = false;
  return table;
}

}  // namespace quorvel
