// Z85 (ZeroMQ base-85) encoding, used for the bridge key.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// Length must be a multiple of 4 (else nothing).
std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes);
// Length must be a multiple of 5 and every character of the alphabet (else nothing).
std::optional<std::vector<std::uint8_t>> z85_decode(std::string_view text);

}  // namespace quorvel
