// Completing the content security policy of an HTML answer with hashes and nonces.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets.h"

namespace quorvel {

// Texts a page may write into its markup to receive a fresh nonce.
inline constexpr std::string_view kScriptNoncePlaceholder = "__QUORVEL_SCRIPT_NONCE__";
inline constexpr std::string_view kStyleNoncePlaceholder = "__QUORVEL_STYLE_NONCE__";

struct Directive {
  std::string name;
  std::vector<std::string> sources;
};
std::vector<Directive> parse_policy(std::string_view policy);
std::string write_policy(const std::vector<Directive>& directives);

struct CompletedPage {
  std::string policy;
  std::string text;  // the page text with placeholders replaced by their nonces
};
// Adds 'self', nonces and the hashes to script-src and style-src (unless the settings forbid it).
CompletedPage complete_policy(const SecurityConfig& security, const std::vector<CspHash>& hashes, std::string page_text,
                              const RandomU64& random);

}  // namespace quorvel
