// SHA-256 and standard base64, for the content-security-policy hashes of the page's scripts.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace quorvel {

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> bytes);
std::string base64_encode(std::span<const std::uint8_t> bytes);  // standard alphabet, "=" padding
// "'sha256-<base64 of the digest>'"
std::string csp_sha256_source(std::span<const std::uint8_t> bytes);

}  // namespace quorvel
