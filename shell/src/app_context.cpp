#include "app_context.h"

#include <atomic>
#include <stdexcept>

#include "app_context_testing.h"
#include "grant_table.h"

namespace quorvel {
namespace {
std::atomic<const char*> g_injected_failure{nullptr};
}

namespace testing {
void set_build_app_context_failure(const char* message) { g_injected_failure.store(message); }
}  // namespace testing

AppContext build_app_context(const EmbeddedAssets& assets) {
  if (const char* failure = g_injected_failure.load()) throw std::runtime_error(failure);
  AppContext context;
  context.config = app_config();
  context.package = package_info(context.config);
  context.assets = &assets;
  context.grants = make_grant_table();
  return context;
}

}  // namespace quorvel
