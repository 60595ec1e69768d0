// Names shared between the shell and the page's bridge client (web/cardfiles/bridge/protocol.ts).
// Change them on both sides together.
#pragma once

#include <string_view>

namespace quorvel::protocol {

// The page is served from this origin; every answer (pages and bridge) allows it.
inline constexpr std::string_view kPageScheme = "quorvel";
inline constexpr std::string_view kPageHost = "localhost";
inline constexpr std::string_view kPageOrigin = "quorvel://localhost";
inline constexpr std::string_view kStartPage = "quorvel://localhost/index.html";

// The page's calls go to ipc://localhost/<encodeURIComponent(command key)>.
inline constexpr std::string_view kBridgeScheme = "ipc";
inline constexpr std::string_view kBridgeOrigin = "ipc://localhost";

// Names on the page's window object, defined by the start-up script.
inline constexpr std::string_view kDesktopFlag = "__QUORVEL_DESKTOP__";
inline constexpr std::string_view kBridgeObject = "__QUORVEL_BRIDGE__";

// Request headers (HTTP header names are case-insensitive; the bridge compares them in lower case).
inline constexpr std::string_view kKeyHeader = "Quorvel-Bridge-Key";
inline constexpr std::string_view kPathHeader = "path";
inline constexpr std::string_view kOptionsHeader = "options";

inline constexpr std::string_view kJsonContentType = "application/json";
inline constexpr std::string_view kBytesContentType = "application/octet-stream";

inline constexpr int kStatusOk = 200;
inline constexpr int kStatusError = 400;
inline constexpr int kStatusBadKey = 403;
inline constexpr std::string_view kBadKeyText = "invalid bridge key";

// Command keys the page uses.
inline constexpr std::string_view kDialogMessage = "plugin:dialog|message";
inline constexpr std::string_view kDialogOpen = "plugin:dialog|open";
inline constexpr std::string_view kDialogSave = "plugin:dialog|save";
inline constexpr std::string_view kFsWriteFile = "plugin:fs|write_file";
inline constexpr std::string_view kFsWriteTextFile = "plugin:fs|write_text_file";
inline constexpr std::string_view kFsExists = "plugin:fs|exists";
inline constexpr std::string_view kPathResolveDirectory = "plugin:path|resolve_directory";
inline constexpr std::string_view kPathJoin = "plugin:path|join";

// The bridge's own channel-data fetch; admitted for every window and origin.
inline constexpr std::string_view kChannelFetch = "plugin:__QUORVEL_CHANNEL__|fetch";

// `directory` numbers of "plugin:path|resolve_directory" (and `baseDir` of the write options).
inline constexpr int kDirectoryDownload = 7;

}  // namespace quorvel::protocol
