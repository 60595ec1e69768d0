// Fuzzes the asset lookup and serving with the page's real embedded files: any address gets an
// answer, and the text helpers it uses keep their promises.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "assets.h"
#include "embedded_assets.h"
#include "fuzz_check.h"
#include "identity.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quorvel::fuzz::check;
  using namespace quorvel;
  static const AppConfig config = app_config();
  std::string_view text(reinterpret_cast<const char*>(data), size);

  auto answer = serve_asset(generated_embedded_assets(), config.security, text, [] { return std::uint64_t(42); });
  check(answer.status >= 200 && answer.status < 600, "a status");
  check(answer.header("Content-Type") != nullptr, "a content type");

  std::string key = asset_key(text);
  check(key.starts_with('/'), "a key starts with /");
  check(asset_key(key) == key, "a key is its own key");
  (void)asset_get(generated_embedded_assets(), key);
  check(is_valid_utf8(utf8_lossy(text)), "lossy text is UTF-8");
  (void)percent_decode(text);
  (void)content_type_for(text, std::span(data, size));
  return 0;
}
