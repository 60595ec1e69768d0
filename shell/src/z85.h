// Z85 (ZeroMQ base-85) encoding, used for the bridge key.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvel {

inline constexpr std::string_view kZ85Alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

// Length must be a multiple of 4 (else nothing).
std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes);

}  // namespace quorvel
