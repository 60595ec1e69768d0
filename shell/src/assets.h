// Looking up and serving the embedded page files for requests under the page origin.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "embedded_assets.h"
#include "identity.h"

namespace quorvel {

// Decompressed bytes of the entry, or nothing when there is none or its stream is broken.
std::optional<std::vector<std::uint8_t>> asset_get(const EmbeddedAssets& assets, std::string_view key);
// Script hashes followed by the page's own list.
std::vector<CspHash> asset_hashes_for(const EmbeddedAssets& assets, std::string_view key);

// "%XX" decoding; malformed escapes stay as they are.
std::string percent_decode(std::string_view text);
// Invalid UTF-8 sequences become U+FFFD.
std::string utf8_lossy(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

// Key of a name: leading "/", split at "/" and "\", empty and "." parts dropped, ".." kept.
std::string asset_key(std::string_view name);

// Content type for a served name and its bytes: ".svg" by name; otherwise by signature, falling
// back to the extension table (no signature, or plain text).
std::string content_type_for(std::string_view name, std::span<const std::uint8_t> bytes);

struct HttpAnswer {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // in order
  std::vector<std::uint8_t> body;
  const std::string* header(std::string_view name) const;  // case-insensitive; nullptr if absent
};

// 64 random bits for nonces.
using RandomU64 = std::function<std::uint64_t()>;

// Answers one request address, e.g. "quorvel://localhost/assets/index-x.js?v=2". Never throws
// for any input.
HttpAnswer serve_asset(const EmbeddedAssets& assets, const SecurityConfig& security, std::string_view url,
                       const RandomU64& random = {});

}  // namespace quorvel
