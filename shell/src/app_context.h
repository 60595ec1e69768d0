// Everything compiled into the shell, gathered once at start-up: identity, window, content
// security policy, embedded page files and command grants. (The window icon is the platform's:
// it is embedded into the platform library and set on the window there.)
#pragma once

#include "embedded_assets.h"
#include "grants.h"
#include "identity.h"

namespace quorvel {

struct AppContext {
  AppConfig config;
  PackageInfo package;
  const EmbeddedAssets* assets = nullptr;  // static data, outlives the context
  GrantTable grants;
};

// Builds the context over the embedded page files. Throws std::exception on failure (the
// caller ends the process with exit code 101).
AppContext build_app_context(const EmbeddedAssets& assets);

}  // namespace quorvel
