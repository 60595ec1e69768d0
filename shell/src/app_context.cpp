/*
 * Builds the start-up context: configuration, package identity derived from it, the embedded
 * assets and grant table.
 */
#include "app_context.h"

#include "grant_table.h"

namespace quorvel {

AppContext build_app_context(const EmbeddedAssets& assets) {
  AppContext context;
  context.config = app_config();
  context.package = package_info(context.config);
  context.assets = &assets;
  context.grants = make_grant_table();
  return context;
}

}  // namespace quorvel
