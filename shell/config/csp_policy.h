// The content security policy served with the page.
#pragma once

#include <string_view>

namespace quorvel {

inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob:; font-src 'self'; connect-src 'self' ipc: ipc://localhost";

}  // namespace quorvel
