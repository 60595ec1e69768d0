/*
 * Checks the encoding helpers: SHA-256 against fixed digests and at the padding boundaries,
 * standard Base64 with "=" padding, the quoted CSP hash form, Z85 encoding and the random bridge
 * key. A local Z85 decoder lets the tests look inside encoded keys. hex turns digests into
 * lowercase text for comparison.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

#include "random.h"
#include "sha256.h"
#include "test_support.h"
#include "z85.h"

namespace quorvel {
namespace {

// Each byte is split into its high and low nibble, so 0xAB gives "ab" and the output is twice the
// input length.
std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (auto b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

struct DigestCase {
  std::string input;
  std::string digest;
};

TEST(Sha256, KnownVectors) {
  const DigestCase cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrst"
       "u",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // On failure only the first 20 characters of the input are printed, which keeps the million-byte
  // case readable.
  for (const auto& c : cases) EXPECT_EQ(hex(sha256(test::bytes_of(c.input))), c.digest) << c.input.substr(0, 20);
}

TEST(Sha256, PaddingEdges) {
  // 55 bytes fit one final block with the length; 56 and 64 need a second one.
  const std::pair<std::size_t, std::string> cases[] = {
      {55, "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {56, "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {64, "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
  };
  for (const auto& [length, digest] : cases)
    EXPECT_EQ(hex(sha256(test::bytes_of(std::string(length, 'a')))), digest) << length;
}

TEST(Base64, StandardAlphabetWithPadding) {
  const std::pair<std::string, std::string> cases[] = {{"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
                                                       {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xfb\xff", "+/8="}};
  // The last case uses the bytes 0xFB 0xFF, whose first two six-bit groups are 62 and 63, the two
  // non-alphanumeric characters "+" and "/".
  for (const auto& [input, expected] : cases) EXPECT_EQ(base64_encode(test::bytes_of(input)), expected);
}

TEST(CspHash, IsQuotedSha256WithPrefix) {
  auto source = csp_sha256_source(test::bytes_of("abc"));
  EXPECT_EQ(source, "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
  // 32 digest bytes give 44 Base64 characters ending in one "=". Adding "sha256-" (7) and two
  // quotes gives 44 + 7 + 2 = 53.
  EXPECT_EQ(source.size(), 53u);
}

// Z85 decoding: only the tests need it, to look inside the keys the shell makes. Length must be a
// multiple of 5 and every character of the alphabet (else nothing).
std::optional<std::vector<std::uint8_t>> z85_decode(std::string_view text) {
  if (text.size() % 5 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  // Each group of five characters is read as a base-85 number, most significant digit first.
  for (std::size_t i = 0; i < text.size(); i += 5) {
    std::uint64_t value = 0;
    for (std::size_t j = 0; j < 5; ++j) {
      auto digit = kZ85Alphabet.find(text[i + j]);
      if (digit == std::string_view::npos) return std::nullopt;
      value = value * 85 + digit;
    }
    // Five base-85 digits can reach 85^5 - 1, more than four bytes hold, so larger values are
    // refused.
    if (value > 0xFFFFFFFFull) return std::nullopt;
    // The value is written big-endian, four bytes per group, so ten characters give eight bytes.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
  }
  return out;
}

TEST(Z85, ReferenceVector) {
  const std::vector<std::uint8_t> bytes = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85_encode(bytes), "HelloWorld");
  EXPECT_EQ(z85_decode("HelloWorld"), bytes);
}

TEST(Z85, RejectsBadLengthsAndCharacters) {
  // Three bytes are not a multiple of four, and the test expects no result for them.
  EXPECT_FALSE(z85_encode(std::vector<std::uint8_t>{1, 2, 3}));
  // Nine characters are not a multiple of five.
  EXPECT_FALSE(
      z85_decode("Hello"
                 "Worl"));
  // The double quote is not in the Z85 alphabet.
  EXPECT_FALSE(z85_decode("Hello\"orld"));
  EXPECT_FALSE(z85_decode("#####"));  // above 2^32
}

TEST(BridgeKey, TwentyZ85CharactersFromSixteenBytesAndNewEveryTime) {
  std::set<std::string> keys;
  for (int i = 0; i < 20; ++i) {
    auto key = make_bridge_key();
    // Sixteen bytes are four groups of four, and each group gives five characters: 4 × 5 = 20.
    EXPECT_EQ(key.size(), 20u);
    auto decoded = z85_decode(key);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), 16u);
    keys.insert(key);
  }
  // Twenty distinct keys from twenty calls show that no key repeats.
  EXPECT_EQ(keys.size(), 20u);
}

}  // namespace
}  // namespace quorvel
