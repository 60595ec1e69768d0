/*
 * Fills buffers from getrandom, retrying after interruptions and short reads. It also builds a
 * 64-bit number and the bridge key from these buffers.
 */
#include "random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "z85.h"

namespace quorvel {

std::vector<std::uint8_t> system_random_bytes(std::size_t count) {
  std::vector<std::uint8_t> out(count);
  std::size_t filled = 0;
  while (filled < count) {
    ssize_t got = getrandom(out.data() + filled, count - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("the system random source failed: ") + std::strerror(errno));
    }
    filled += std::size_t(got);
  }
  return out;
}

std::uint64_t system_random_u64() {
  auto bytes = system_random_bytes(8);
  std::uint64_t value = 0;
  // The bytes are read big-endian: the first byte ends up in the top eight bits.
  for (auto b : bytes) value = (value << 8) | b;
  return value;
}

std::string make_bridge_key() {
  auto bytes = system_random_bytes(16);
  // Z85 encodes groups of four bytes, and 16 bytes make four groups, written as 20 characters.
  return *z85_encode(bytes);
}

}  // namespace quorvel
