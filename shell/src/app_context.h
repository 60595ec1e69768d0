// Everything compiled into the shell, gathered once at start-up: identity, window, content
// security policy, embedded page files and command grants.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "embedded_assets.h"
#include "grants.h"
#include "identity.h"

namespace quorvel {

struct RgbaImage {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct AppContext {
  AppConfig config;
  PackageInfo package;
  std::optional<RgbaImage> default_window_icon;  // none from the core; the platform may set one
  const EmbeddedAssets* assets = nullptr;        // static data, outlives the context
  GrantTable grants;
};

// Builds the context over the embedded page files. Throws std::exception on failure (the
// caller ends the process with exit code 101).
AppContext build_app_context(const EmbeddedAssets& assets);

}  // namespace quorvel
