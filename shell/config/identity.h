// What the application calls itself and the one window it opens. Constant, compiled in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // empty: none
  std::string build;        // empty: none
  bool operator==(const SemVer&) const = default;
};
// major "." minor "." patch, each decimal, then optionally "-" pre-release and "+" build metadata.
std::optional<SemVer> parse_semver(std::string_view text);

struct WindowConfig {
  // Set by the configuration.
  std::string label = "main";
  bool create = true;
  std::string url = "index.html";  // start page, a path of the page origin
  std::string title = "Quorvel - Character Card Editor";
  double width = 1280;  // inner size, logical pixels
  double height = 860;
  double min_width = 900;
  double min_height = 640;
  bool drag_drop_enabled = false;  // file drops reach the page as ordinary drop events

  // Left at their defaults; the shell depends on these.
  std::optional<double> x, y;  // none: the system places the window
  bool center = false;
  std::optional<double> max_width, max_height;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool visible = true;
  bool focus = true;
  bool decorations = true;
  bool shadow = true;
  bool transparent = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool skip_taskbar = false;
  bool content_protected = false;         // screen capture allowed
  std::optional<std::string> theme;       // none: follow the system
  std::optional<std::string> user_agent;  // none: the engine's own
  bool incognito = false;                 // storage survives restarts
  bool use_https_scheme = false;
  bool zoom_hotkeys_enabled = false;
  bool devtools = false;  // not offered in the built program
};

struct BuildConfig {
  std::string dev_url = "http://localhost:5173";
  std::string frontend_dist = "../dist";
};

struct SecurityConfig {
  std::string csp;                                    // the content security policy
  bool disable_csp_completion = false;                // never add hashes or nonces when set
  std::vector<std::string> no_completion_directives;  // directives not to complete
  bool freeze_prototype = false;
  std::vector<std::string> capabilities;  // empty: grants are compiled in
};

struct AppConfig {
  std::string identifier = "com.quorvel.editor";
  std::string product_name = "QuorvelEditor";
  std::string version = "0.1.0";
  std::vector<WindowConfig> windows;
  SecurityConfig security;
  BuildConfig build;
  std::vector<std::string> bundle_icons;
  bool tray_icon = false;
};

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string crate_name;
};

// The configuration. Throws std::runtime_error if one of its constants fails to parse.
AppConfig app_config();
PackageInfo package_info(const AppConfig& config);

}  // namespace quorvel
