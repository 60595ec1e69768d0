/*
 * Builds the compiled-in application configuration and turns its version string into a SemVer.
 * `app_config` fills in one default window, the content security policy and the bundle icons, and
 * rejects a development address that is not on localhost. `package_info` parses that
 * configuration's version with `parse_semver` and throws when it fails.
 */
#include "identity.h"

#include <stdexcept>

#include "csp_policy.h"

namespace quorvel {
namespace {

std::optional<std::uint64_t> parse_number(std::string_view text) {
  // Leading zeros are refused, so "07" fails while "0" passes.
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t next = value * 10 + std::uint64_t(c - '0');
    // When `value * 10` wraps past 2^64, dividing back no longer gives `value`, so an overflowing
    // number is refused.
    if (next / 10 != value) return std::nullopt;
    value = next;
  }
  return value;
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
  SemVer out;
  // The "+" part is cut off first, so a "-" inside build metadata is not read as a pre-release:
  // "1.2.3-rc+b-7" gives build "b-7", pre-release "rc", then "1.2.3".
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    out.build = std::string(text.substr(plus + 1));
    if (out.build.empty()) return std::nullopt;
    text = text.substr(0, plus);
  }
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    out.pre_release = std::string(text.substr(dash + 1));
    if (out.pre_release.empty()) return std::nullopt;
    text = text.substr(0, dash);
  }
  auto first = text.find('.');
  auto second = first == std::string_view::npos ? first : text.find('.', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  auto major = parse_number(text.substr(0, first));
  auto minor = parse_number(text.substr(first + 1, second - first - 1));
  auto patch = parse_number(text.substr(second + 1));
  if (!major || !minor || !patch) return std::nullopt;
  out.major = *major;
  out.minor = *minor;
  out.patch = *patch;
  return out;
}

AppConfig app_config() {
  AppConfig config;
  config.windows = {WindowConfig{}};
  config.security.csp = std::string(kContentSecurityPolicy);
  config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                         "icons/icon.ico"};
  // The development server address is only ever used while the page is developed; it must
  // still be a well-formed local address.
  if (!config.build.dev_url.starts_with("http://localhost:"))
    throw std::runtime_error("invalid development server address: " + config.build.dev_url);
  return config;
}

PackageInfo package_info(const AppConfig& config) {
  auto version = parse_semver(config.version);
  if (!version) throw std::runtime_error("invalid version: " + config.version);
  return PackageInfo{
      .name = config.product_name,
      .version = *version,
      .authors = "Quorvel",
      .description = "Local-only JanitorAI character card editor",
      .crate_name = "quorvel-editor",
  };
}

}  // namespace quorvel
