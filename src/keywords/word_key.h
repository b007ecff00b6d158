// The hash and the comparison of dictionary keys, read in chunks of 8 bytes. A key of n
// bytes is read as its n / 8 full chunks and a last one of the n % 8 bytes left, filled up
// with zero bytes (0 when no byte is left). Keys are letters and '_', never a zero byte, so
// the chunks alone tell keys of different lengths apart. The word scan of the formatter
// makes the same chunks while it looks for the word's end (TakeWord), so a word is hashed
// as it is read; every other caller reads a key with KeyHash or MakeWordKey, which read no
// byte outside it.
#pragma once

#include <bit>
#include <cstdint>
#include <string_view>

#include "platform/byte_block.h"
#include "platform/text_bytes.h"

namespace kempt {

/// What a chunk of a word is masked with: kExactBytes keeps every byte; kFoldLetters makes
/// a word of letters and '_' upper case (each letter loses 0x20, '_' has no 0x20 to lose).
inline constexpr std::uint64_t kExactBytes = ~std::uint64_t{0};
inline constexpr std::uint64_t kFoldLetters = 0xDFDFDFDFDFDFDFDFull;

namespace word_key {

// What the hash starts from; the first chunk is mixed into it like every later one.
inline constexpr std::uint64_t kSeed = 0;

/// The masks that keep the first n bytes of a chunk (n < 8) and make them upper case.
inline constexpr std::uint64_t kFoldFirstBytes[8] = {
    0,
    0xDFull,
    0xDFDFull,
    0xDFDFDFull,
    0xDFDFDFDFull,
    0xDFDFDFDFDFull,
    0xDFDFDFDFDFDFull,
    0xDFDFDFDFDFDFDFull,
};

/// The last chunk of the n bytes at p: the n % 8 bytes behind the full chunks, zero-filled.
inline std::uint64_t LastChunk(const char* p, std::size_t n) {
  std::size_t rest = n % 8;
  if (rest == 0) return 0;
  if (n > 8) return Load8(p + n - 8) >> (64 - 8 * rest);
  if (rest >= 4)
    return std::uint64_t{Load4(p)} | std::uint64_t{Load4(p + rest - 4)} << (8 * (rest - 4));
  auto byte = [](char c) { return std::uint64_t{static_cast<unsigned char>(c)}; };
  return byte(p[0]) | byte(p[rest / 2]) << (8 * (rest / 2)) | byte(p[rest - 1]) << (8 * (rest - 1));
}

inline std::uint64_t Mix(std::uint64_t hash, std::uint64_t chunk) {
  return (hash ^ chunk) * 0xBF58476D1CE4E5B9ull;
}

/// How many of the 16 bytes at p are letters or '_' in front of the first that is not (16
/// when all are).
inline unsigned LetterRun16(const char* p) {
  byte_block::Bytes bytes = byte_block::Load(p);
  // Made lower case by 0x20 and moved by 0x80 - 'a', the letters become -128 to -103 as
  // signed bytes, and no other byte goes below -102.
  auto moved = reinterpret_cast<byte_block::SignedBytes>((bytes | 0x20) +
                                                         static_cast<unsigned char>(0x80 - 'a'));
  auto letters = moved < static_cast<signed char>(-128 + 26);
  auto underscores = bytes == static_cast<unsigned char>('_');
  // 16 bits: 16 when all are set.
  return static_cast<unsigned>(std::countr_one(byte_block::Bits(letters | underscores)));
}

inline std::uint32_t Finish(std::uint64_t hash) {
  return static_cast<std::uint32_t>(hash >> 32);
}

}  // namespace word_key

/// A word of letters and '_' in any case, with what a lookup needs: its hash (that of its
/// upper case under KeyHash) and its last chunk, upper case.
struct WordKey {
  const char* text = nullptr;
  std::size_t length = 0;
  std::uint32_t hash = 0;
  std::uint64_t tail = 0;

  std::string_view View() const { return {text, length}; }
};

/// The hash of the n bytes at p, each chunk masked with `mask`; with kFoldLetters, the
/// hash of a word of letters and '_' is that of its upper case under kExactBytes.
inline std::uint32_t ChunkedKeyHash(const char* p, std::size_t n, std::uint64_t mask) {
  using namespace word_key;
  std::uint64_t hash = kSeed;
  std::size_t at = 0;
  for (; at + 8 <= n; at += 8) hash = Mix(hash, Load8(p + at) & mask);
  return Finish(Mix(hash, LastChunk(p, n) & mask));
}

/// Whether `word` equals the upper-case key of word.length bytes at `key`, which is filled
/// up with zero bytes to a whole number of chunks past its end (n / 8 + 1 chunks).
inline bool SamePaddedKey(const WordKey& word, const char* key) {
  using namespace word_key;
  std::size_t full = word.length & ~std::size_t{7};
  for (std::size_t at = 0; at < full; at += 8) {
    if ((Load8(word.text + at) & kFoldLetters) != Load8(key + at)) return false;
  }
  return word.tail == Load8(key + full);
}

/// The hash the dictionary files an upper-case key under.
inline std::uint32_t KeyHash(std::string_view upperKey) {
  return ChunkedKeyHash(upperKey.data(), upperKey.size(), kExactBytes);
}

/// The hash of a word of letters and '_' in any case: KeyHash of its upper case, without
/// making it.
inline std::uint32_t WordHash(std::string_view word) {
  return ChunkedKeyHash(word.data(), word.size(), kFoldLetters);
}

/// The key of a word of letters and '_' in any case, read without a byte outside it.
inline WordKey MakeWordKey(std::string_view word) {
  return {word.data(), word.size(), WordHash(word),
          word_key::LastChunk(word.data(), word.size()) & kFoldLetters};
}

}  // namespace kempt
