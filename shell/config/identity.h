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
  std::string label = "main";
  bool create = true;
  std::string url = "index.html";  // start page, a path of the page origin
  std::string title = "Quorvel - Character Card Editor";
  double width = 1280;  // inner size, logical pixels
  double height = 860;
  double min_width = 900;
  double min_height = 640;
  bool drag_drop_enabled = false;  // file drops reach the page as ordinary drop events
  // Every other window setting is the toolkit's default: placed by the system, resizable, with
  // the system's frame; the web view keeps its storage between runs and offers no developer tools.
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
