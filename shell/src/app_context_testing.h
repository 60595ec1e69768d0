// Test seam: lets a test build make build_app_context fail. The product never sets it.
#pragma once

namespace quorvel::testing {

// When set, build_app_context throws std::runtime_error with this message before doing
// anything else. nullptr (the default) means no injected failure.
void set_build_app_context_failure(const char* message);

}  // namespace quorvel::testing
