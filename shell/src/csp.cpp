/*
 * Parses a content security policy into directives, adds to script-src and style-src the page's
 * fresh nonces and the matching hashes, and writes the policy back as text. complete_policy
 * replaces each nonce placeholder in the page text with a number from `random`, so the returned
 * page and policy belong together. Directives keep their order; a missing one is appended at the
 * end.
 */
#include "csp.h"

#include <algorithm>

namespace quorvel {
namespace {

// Splits on whitespace, casting to unsigned char so that bytes above 127 reach isspace as valid
// values: "  a  b " gives {"a", "b"}.
std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    std::size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i > start) out.emplace_back(text.substr(start, i - start));
  }
  return out;
}

// Replaces every occurrence of `token` by a fresh number; returns the numbers in order.
std::vector<std::string> place_nonces(std::string& text, std::string_view token, const RandomU64& random) {
  std::vector<std::string> nonces;
  // An empty token would match at every position.
  if (token.empty()) return nonces;
  std::size_t at = 0;
  while ((at = text.find(token, at)) != std::string::npos) {
    std::string nonce = std::to_string(random());
    text.replace(at, token.size(), nonce);
    // Resumes after the inserted number so it is not searched again.
    at += nonce.size();
    nonces.push_back(std::move(nonce));
  }
  return nonces;
}

}  // namespace

std::vector<Directive> parse_policy(std::string_view policy) {
  std::vector<Directive> out;
  std::size_t start = 0;
  // The `<=` lets the text after the last ';' be read; empty parts are dropped: "a b;;c" gives
  // a{b} and c{}, and an empty policy gives no directives.
  while (start <= policy.size()) {
    std::size_t end = policy.find(';', start);
    if (end == std::string_view::npos) end = policy.size();
    auto parts = words(policy.substr(start, end - start));
    if (!parts.empty()) out.push_back(Directive{parts.front(), {parts.begin() + 1, parts.end()}});
    start = end + 1;
  }
  return out;
}

// Rewrites with "; " and single spaces, so {a{b}, c{}} becomes "a b; c" whatever spacing the input
// had.
std::string write_policy(const std::vector<Directive>& directives) {
  std::string out;
  for (const auto& directive : directives) {
    if (!out.empty()) out += "; ";
    out += directive.name;
    for (const auto& source : directive.sources) out += " " + source;
  }
  return out;
}

CompletedPage complete_policy(const SecurityConfig& security, const std::vector<CspHash>& hashes, std::string page_text,
                              const RandomU64& random) {
  auto directives = parse_policy(security.csp);
  struct Target {
    std::string_view name;
    std::string_view placeholder;
    HashKind kind;
  };
  for (const Target& target : {Target{"script-src", kScriptNoncePlaceholder, HashKind::Script},
                               Target{"style-src", kStyleNoncePlaceholder, HashKind::Style}}) {
    const auto& skip = security.no_completion_directives;
    // For a skipped directive its placeholders stay unreplaced in the page text.
    if (security.disable_csp_completion || std::find(skip.begin(), skip.end(), target.name) != skip.end()) continue;
    auto nonces = place_nonces(page_text, target.placeholder, random);
    std::vector<std::string> sources_to_add;
    for (const auto& nonce : nonces) sources_to_add.push_back("'nonce-" + nonce + "'");
    for (const auto& hash : hashes)
      if (hash.kind == target.kind) sources_to_add.emplace_back(hash.source);
    // With no nonce and no matching hash the policy is left as it was, and no directive is
    // created.
    if (sources_to_add.empty()) continue;

    auto it =
        std::find_if(directives.begin(), directives.end(), [&](const Directive& d) { return d.name == target.name; });
    if (it == directives.end()) {
      directives.push_back(Directive{std::string(target.name), {}});
      it = directives.end() - 1;
    }
    // 'self' is added only when absent, so a directive created here reads 'self', then the nonces
    // in page order, then the hashes.
    if (std::find(it->sources.begin(), it->sources.end(), "'self'") == it->sources.end())
      it->sources.emplace_back("'self'");
    it->sources.insert(it->sources.end(), sources_to_add.begin(), sources_to_add.end());
  }
  return CompletedPage{write_policy(directives), std::move(page_text)};
}

}  // namespace quorvel
