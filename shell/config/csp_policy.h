// The content security policy served with the page. It also governs the bio preview frames, so
// img-src admits the origin of JanitorAI's approved-media host, and no other outside host.
#pragma once

#include <string_view>

namespace quorvel {

inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob: https://ella.janitorai.com; font-src 'self'; connect-src 'self' ipc: ipc://localhost";

}  // namespace quorvel
