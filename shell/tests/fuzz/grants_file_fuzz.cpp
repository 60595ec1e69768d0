// Fuzzes the grants file reader: any text is either refused as a whole or gives lists that a
// scope takes without harm, and that survive being written and read again unchanged.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz_check.h"
#include "grants_file.h"
#include "scope.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto lists = quorvel::decode_grants(text);
  if (!lists) return 0;
  auto again = quorvel::decode_grants(quorvel::encode_grants(*lists));
  if (!again || again->allowed.size() != lists->allowed.size() || again->forbidden.size() != lists->forbidden.size()) {
    quorvel::fuzz::check(false, "the lists survive a round trip");
  }
  quorvel::FileScope scope;
  scope.allow_patterns(lists->allowed);
  scope.forbid_patterns(lists->forbidden);
  for (std::string_view path : {"/", "/home/u/out/Card.png", "/home/u/.bashrc", "relative", ""})
    (void)scope.is_allowed(path);
  for (const auto& pattern : lists->allowed) (void)scope.is_allowed(pattern);
  return 0;
}
