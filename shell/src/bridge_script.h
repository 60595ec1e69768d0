// Start-up scripts put into the page before any page script: install both, in this order,
// in the main frame only.
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// Defines window.__QUORVEL_DESKTOP__ (read-only true) and the frozen window.__QUORVEL_BRIDGE__
// whose invoke(command, payload?, headers?) posts to ipc://localhost/<command> with the key.
std::string bridge_startup_script(std::string_view key);

// Replaces window.alert (fire and forget) and window.confirm (a promise of a boolean) with
// native message boxes through "plugin:dialog|message". Needs the bridge script first.
std::string dialog_startup_script();

}  // namespace quorvel
