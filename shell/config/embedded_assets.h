// The page files compiled into the executable: brotli streams under their paths, sorted by key
// bytes, with the content-security-policy hashes of the page's scripts. The table of the real
// program is generated at build time from web/dist (library quorvel_embedded_assets).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace quorvel {

struct EmbeddedEntry {
  std::string_view key;      // "/assets/index-x.js": leading "/", "/" between folders
  const std::uint8_t* data;  // brotli stream
  std::size_t size;          // stored (compressed) size
};

enum class HashKind { Script, Style };

struct CspHash {
  HashKind kind;
  std::string_view source;  // "'sha256-<base64>'"
};

struct PageHashes {
  std::string_view key;  // an HTML page
  std::span<const CspHash> hashes;
};

struct EmbeddedAssets {
  std::span<const EmbeddedEntry> entries;   // ascending by key bytes
  std::span<const CspHash> script_hashes;   // one per ".js" file, ascending by text
  std::span<const PageHashes> page_hashes;  // per HTML page: hashes of inline scripts
};

// Generated from web/dist.
const EmbeddedAssets& generated_embedded_assets();

}  // namespace quorvel
