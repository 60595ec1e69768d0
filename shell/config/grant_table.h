// The compiled-in command grant table: 106 command keys allowed in window "main" for the page
// the shell serves itself.
#pragma once

#include "grants.h"

namespace quorvel {

// Throws std::runtime_error when a window pattern does not parse.
GrantTable make_grant_table();

}  // namespace quorvel
