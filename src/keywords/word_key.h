// The hash and the comparison of dictionary keys, read a whole chunk of up to 8 bytes at a
// time. A key of n bytes is read as the chunks that begin at 0, 8, 16, ... while a full
// chunk fits, and the one that ends at n (they may overlap), so that a word is neither
// copied nor read past its end; keys of fewer than 8 bytes are read in two overlapping
// halves, or byte by byte below 4.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace kempt {

/// What a chunk of a word is masked with: kExactBytes keeps every byte; kFoldLetters makes
/// a word of letters and '_' upper case (each letter loses 0x20, '_' has no 0x20 to lose).
inline constexpr std::uint64_t kExactBytes = ~std::uint64_t{0};
inline constexpr std::uint64_t kFoldLetters = 0xDFDFDFDFDFDFDFDFull;

namespace word_key {

inline std::uint64_t Load8(const char* p) {
  std::uint64_t value;
  std::memcpy(&value, p, 8);
  return value;
}

inline std::uint64_t Load4(const char* p) {
  std::uint32_t value;
  std::memcpy(&value, p, 4);
  return value;
}

inline std::uint64_t ShortKey(const char* p, std::size_t n) {
  if (n >= 4) return Load4(p) | Load4(p + n - 4) << 32;
  auto byte = [](char c) { return std::uint64_t{static_cast<unsigned char>(c)}; };
  return byte(p[0]) | byte(p[n / 2]) << 8 | byte(p[n - 1]) << 16;
}

inline std::uint64_t Mix(std::uint64_t hash, std::uint64_t chunk) {
  return (hash ^ chunk) * 0xBF58476D1CE4E5B9ull;
}

}  // namespace word_key

/// The hash of the n bytes at p (n >= 1), each chunk masked with `mask`; with kFoldLetters,
/// the hash of a word of letters and '_' is that of its upper case under kExactBytes.
inline std::uint32_t ChunkedKeyHash(const char* p, std::size_t n, std::uint64_t mask) {
  using namespace word_key;
  std::uint64_t hash = (n + 1) * 0x9E3779B97F4A7C15ull;
  if (n < 8) {
    hash = Mix(hash, ShortKey(p, n) & mask);
  } else {
    for (std::size_t at = 0; at + 8 < n; at += 8) hash = Mix(hash, Load8(p + at) & mask);
    hash = Mix(hash, Load8(p + n - 8) & mask);
  }
  return static_cast<std::uint32_t>(hash >> 32);
}

/// Whether the n bytes at p, each chunk masked with `mask`, equal the n bytes of `key`.
inline bool SameKey(const char* p, const char* key, std::size_t n, std::uint64_t mask) {
  using namespace word_key;
  if (n < 8) return (ShortKey(p, n) & mask) == ShortKey(key, n);
  for (std::size_t at = 0; at + 8 < n; at += 8) {
    if ((Load8(p + at) & mask) != Load8(key + at)) return false;
  }
  return (Load8(p + n - 8) & mask) == Load8(key + n - 8);
}

/// The hash the dictionary files an upper-case key under.
inline std::uint32_t KeyHash(std::string_view upperKey) {
  return upperKey.empty() ? 0 : ChunkedKeyHash(upperKey.data(), upperKey.size(), kExactBytes);
}

/// The hash of a word of letters and '_' (1 byte or more) in any case: KeyHash of its upper
/// case, without making it.
inline std::uint32_t WordHash(std::string_view word) {
  return ChunkedKeyHash(word.data(), word.size(), kFoldLetters);
}

}  // namespace kempt
