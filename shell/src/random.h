// The operating system's random source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {

// Throws std::runtime_error when the system cannot deliver.
std::vector<std::uint8_t> system_random_bytes(std::size_t count);
std::uint64_t system_random_u64();

// 16 random bytes written as 20 Z85 characters; a new key for every run.
std::string make_bridge_key();

}  // namespace quorvel
