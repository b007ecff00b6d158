// Byte values and small byte helpers that every layer shares: the end-of-file mark of a
// DOS text and unaligned loads of 4 and 8 bytes.
#pragma once

#include <cstdint>
#include <cstring>

namespace kempt {

/// Ctrl-Z: a DOS text ends at its first one. The formatter's reader also yields it past
/// the end of the input.
inline constexpr char kEndOfFileMark = 0x1A;

/// The 8 bytes at p as one number (the machine's byte order), with no alignment needed.
inline std::uint64_t Load8(const char* p) {
  std::uint64_t value;
  std::memcpy(&value, p, 8);
  return value;
}

/// The 4 bytes at p as one number (the machine's byte order), with no alignment needed.
inline std::uint32_t Load4(const char* p) {
  std::uint32_t value;
  std::memcpy(&value, p, 4);
  return value;
}

}  // namespace kempt
