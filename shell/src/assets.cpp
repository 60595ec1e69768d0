/*
 * Serves embedded page files under the page origin: a request address is trimmed, percent-decoded
 * and made into UTF-8, then tried against a list of candidate keys, each found by binary search in
 * the entry table and Brotli-decompressed. The content type comes from the asked name and the
 * first bytes. HTML pages also have their text passed through complete_policy with the script
 * hashes plus that page's own hashes, and the policy goes out as a header. The UTF-8 and key
 * helpers are exported for other callers.
 */
#include "assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cstring>

#include "ascii.h"
#include "bridge_protocol.h"
#include "csp.h"
#include "random.h"

namespace quorvel {
namespace {

// Step size in bytes for both Brotli input chunks and output growth.
constexpr std::size_t kStep = 4096;

const EmbeddedEntry* find_entry(const EmbeddedAssets& assets, std::string_view key) {
  auto at = std::lower_bound(assets.entries.begin(), assets.entries.end(), key,
                             [](const EmbeddedEntry& entry, std::string_view k) { return entry.key < k; });
  // lower_bound needs the entries sorted by key; it lands on the first key not below the one
  // asked, so only an exact match counts.
  if (at == assets.entries.end() || at->key != key) return nullptr;
  return &*at;
}

// Length of the valid UTF-8 sequence at `at`, or 0 with `bad` set to how many bytes form the
// maximal invalid subpart there.
std::size_t utf8_sequence(std::string_view s, std::size_t at, std::size_t& bad) {
  auto b = static_cast<unsigned char>(s[at]);
  if (b < 0x80) return 1;
  std::size_t len = 0;
  unsigned char low = 0x80, high = 0xBF;
  // Continuation bytes 80 to BF, C0, C1 and bytes from F5 up are never valid lead bytes and fall
  // to the else branch; E0, ED, F0 and F4 narrow the second byte's range to rule out overlong
  // forms, surrogates and code points above U+10FFFF.
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    bad = 1;
    return 0;
  }
  for (std::size_t k = 1; k < len; ++k) {
    if (at + k >= s.size()) {
      bad = k;
      return 0;
    }
    auto c = static_cast<unsigned char>(s[at + k]);
    unsigned char lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xBF;
    // Example: bytes E0 80 fail at k = 1 because 80 is below A0, so bad = 1; the caller replaces
    // only E0 and resumes at 80, which as a lead byte is replaced too, giving two U+FFFD.
    if (c < lo || c > hi) {
      bad = k;
      return 0;
    }
  }
  return len;
}

bool starts_with_bytes(std::span<const std::uint8_t> bytes, std::string_view prefix, std::size_t at = 0) {
  return bytes.size() >= at + prefix.size() && std::memcmp(bytes.data() + at, prefix.data(), prefix.size()) == 0;
}

bool looks_like_html(std::span<const std::uint8_t> bytes) {
  std::size_t i = 0;
  if (starts_with_bytes(bytes, "\xEF\xBB\xBF")) i = 3;
  while (i < bytes.size() &&
         (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r' || bytes[i] == '\f'))
    ++i;
  static constexpr std::string_view kTags[] = {
      "<!DOCTYPE HTML", "<HTML",  "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE", "<A",
      "<STYLE",         "<TITLE", "<B",    "<BODY",   "<BR",     "<P",  "<!--"};
  for (auto tag : kTags) {
    // Needs one byte after the tag so that "<A" matches "<a>" or "<a " but not "<abbr"; bytes are
    // compared uppercased, after an optional byte-order mark and leading whitespace.
    if (bytes.size() < i + tag.size() + 1) continue;
    bool same = true;
    for (std::size_t k = 0; k < tag.size() && same; ++k)
      same = std::toupper(bytes[i + k]) == static_cast<unsigned char>(tag[k]);
    auto end = bytes[i + tag.size()];
    if (same && (end == ' ' || end == '>')) return true;
  }
  return false;
}

std::optional<std::string> sniff(std::span<const std::uint8_t> bytes) {
  struct Signature {
    std::string_view magic;
    std::size_t offset;
    const char* type;
  };
  static const Signature kSignatures[] = {
      {std::string_view("\x89PNG\r\n\x1a\n", 8), 0, "image/png"},
      {"\xFF\xD8\xFF", 0, "image/jpeg"},
      {"GIF87a", 0, "image/gif"},
      {"GIF89a", 0, "image/gif"},
      {"WEBP", 8, "image/webp"},
      {std::string_view("\0\0\1\0", 4), 0, "image/vnd.microsoft.icon"},
      {"%PDF-", 0, "application/pdf"},
      {"PK\x03\x04", 0, "application/zip"},
      {"\x1F\x8B", 0, "application/gzip"},
      {std::string_view("\0asm", 4), 0, "application/wasm"},
      {"wOFF", 0, "font/woff"},
      {"wOF2", 0, "font/woff2"},
  };
  for (const auto& sig : kSignatures) {
    // The signature at offset 8 is only checked when the data also starts with RIFF.
    if (sig.offset == 8 && !starts_with_bytes(bytes, "RIFF")) continue;
    if (starts_with_bytes(bytes, sig.magic, sig.offset)) return sig.type;
  }
  if (looks_like_html(bytes)) return "text/html";
  if (starts_with_bytes(bytes, "<?xml")) return "text/xml";
  return std::nullopt;
}

std::string by_extension(std::string_view name) {
  auto dot = name.rfind('.');
  // With no dot the whole name is the extension; an extension missing from the table falls to
  // text/html at the end.
  const std::string ext = ascii_lower(dot == std::string_view::npos ? name : name.substr(dot + 1));
  struct Row {
    std::string_view ext;
    const char* type;
  };
  static constexpr Row kTable[] = {
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"csv", "text/csv"},
      {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},
      {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
      {"bin", "application/octet-stream"},
  };
  for (const auto& row : kTable)
    if (row.ext == ext) return row.type;
  return "text/html";
}

HttpAnswer not_found(std::string_view name) {
  HttpAnswer answer;
  answer.status = 500;
  answer.headers = {{"Access-Control-Allow-Origin", std::string(protocol::kPageOrigin)},
                    {"Content-Type", "text/plain"}};
  std::string text = "asset not found: " + std::string(name);
  answer.body.assign(text.begin(), text.end());
  return answer;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> asset_get(const EmbeddedAssets& assets, std::string_view key) {
  const EmbeddedEntry* entry = find_entry(assets, key);
  if (!entry) return std::nullopt;
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  // 4 KiB steps of input and of output; the output is decoded straight into the answer.
  std::vector<std::uint8_t> out;
  // Four times the compressed size is a first guess; the vector still grows by kStep whenever less
  // than a full step of room is left.
  out.reserve(entry->size * 4);
  std::size_t used = 0;
  std::size_t offset = 0;
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT;
  while (true) {
    std::size_t chunk = std::min(kStep, entry->size - offset);
    std::size_t available_in = chunk;
    const std::uint8_t* next_in = entry->data + offset;
    // Each pass offers the same unread input again with a fresh kStep of output, for as long as
    // the decoder asks for more output.
    do {
      if (out.size() < used + kStep) out.resize(used + kStep);
      std::size_t available_out = kStep;
      std::uint8_t* next_out = out.data() + used;
      result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
      used += kStep - available_out;
    } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
    // Only the bytes the decoder consumed advance offset, so unconsumed input is offered again in
    // the next outer pass.
    offset += chunk - available_in;
    if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT || offset >= entry->size) break;
  }
  BrotliDecoderDestroyInstance(state);
  // A stream that ends before all input is used, or input that ends before the stream does, both
  // give nothing.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || offset != entry->size) return std::nullopt;
  out.resize(used);
  return out;
}

std::vector<CspHash> asset_hashes_for(const EmbeddedAssets& assets, std::string_view key) {
  std::vector<CspHash> out(assets.script_hashes.begin(), assets.script_hashes.end());
  for (const auto& page : assets.page_hashes)
    if (page.key == key) out.insert(out.end(), page.hashes.begin(), page.hashes.end());
  return out;
}

std::string percent_decode(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Example: "a%2Fb" gives "a/b"; "%zz", and a "%" with fewer than two characters after it, are
    // copied as they are.
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += char(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t bad = 0;
    std::size_t len = utf8_sequence(bytes, i, bad);
    if (len) {
      out.append(bytes.substr(i, len));
      i += len;
    } else {
      // U+FFFD replaces the whole maximal invalid subpart, and decoding resumes right after it.
      out += "\xEF\xBF\xBD";
      i += bad;
    }
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t bad = 0;
    std::size_t len = utf8_sequence(bytes, i, bad);
    if (!len) return false;
    i += len;
  }
  return true;
}

std::string asset_key(std::string_view name) {
  std::string key;
  std::size_t start = 0;
  // Runs one step past the last separator so the final part is taken too; for example "a\./b//c/"
  // gives "/a/b/c", and an empty name gives "/".
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && name[end] != '/' && name[end] != '\\') ++end;
    std::string_view part = name.substr(start, end - start);
    if (!part.empty() && part != ".") {
      key += '/';
      key += part;
    }
    start = end + 1;
  }
  return key.empty() ? "/" : key;
}

std::string content_type_for(std::string_view name, std::span<const std::uint8_t> bytes) {
  // SVG is XML text, so it is decided by name before sniffing could call it text/xml. Otherwise
  // "logo.png" with PNG bytes gives image/png, "data.json" with no signature gives
  // application/json, and a name with an unknown extension gives text/html.
  if (name.ends_with(".svg")) return "image/svg+xml";
  if (auto sniffed = sniff(bytes); sniffed && *sniffed != "text/plain") return *sniffed;
  return by_extension(name);
}

const std::string* HttpAnswer::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (ascii_equal_ignoring_case(key, name)) return &value;
  return nullptr;
}

HttpAnswer serve_asset(const EmbeddedAssets& assets, const SecurityConfig& security, std::string_view url,
                       const RandomU64& random) {
  std::string name;
  try {
    // Query and fragment are cut first; an address outside the page origin leaves an empty path
    // and is served the start page.
    url = url.substr(0, url.find_first_of("?#"));
    std::string_view path =
        url.starts_with(protocol::kPageOrigin) ? url.substr(protocol::kPageOrigin.size()) : std::string_view{};
    if (path.ends_with('/')) path.remove_suffix(1);
    std::string decoded = utf8_lossy(percent_decode(path));
    if (decoded.empty()) {
      name = "index.html";
    } else {
      name = decoded.front() == '/' ? decoded.substr(1) : decoded;
    }

    // The file itself, as a page or a folder's page; then, for a name asked for under a deeper
    // path, the same name with its leading folders dropped (the start page, served for an unknown
    // path such as "/a/b", names its files relatively: "./assets/x.js" arrives as
    // "/a/assets/x.js"); last the start page.
    std::vector<std::string> candidates = {name, name + ".html", name + "/index.html"};
    const std::string full = asset_key(name);
    // Each slash after the first drops one more leading folder: "a/assets/x.js" adds
    // "/assets/x.js" and then "/x.js".
    for (std::size_t slash = full.find('/', 1); slash != std::string::npos; slash = full.find('/', slash + 1))
      candidates.push_back(full.substr(slash));
    candidates.emplace_back("index.html");

    std::string matched;
    std::optional<std::vector<std::uint8_t>> bytes;
    for (const std::string& candidate : candidates) {
      std::string key = asset_key(candidate);
      // The first candidate that decompresses wins; a broken entry is passed over like a missing
      // one.
      if ((bytes = asset_get(assets, key))) {
        matched = key;
        break;
      }
    }
    if (!bytes) return not_found(name);

    HttpAnswer answer;
    answer.headers.emplace_back("Access-Control-Allow-Origin", std::string(protocol::kPageOrigin));
    answer.headers.emplace_back("Content-Type", content_type_for(name, *bytes));
    // HTML is judged by the matched key, so the start page served for an unknown path also gets
    // its policy; the nonce source falls back to system_random_u64 when none was given.
    if (matched.ends_with(".html")) {
      std::string text = utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
      RandomU64 source = random ? random : RandomU64(system_random_u64);
      CompletedPage page = complete_policy(security, asset_hashes_for(assets, matched), std::move(text), source);
      answer.headers.emplace_back("Content-Security-Policy", page.policy);
      answer.body.assign(page.text.begin(), page.text.end());
    } else {
      answer.body = std::move(*bytes);
    }
    return answer;
  } catch (...) {
    return not_found(name);
  }
}

}  // namespace quorvel
