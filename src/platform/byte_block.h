// Sixteen bytes looked at all at once: the scans of the passes find the next byte that
// matters in a block instead of testing one byte at a time. The comparisons use the
// compiler's vector types, which every target has; only gathering their results into bits
// has a faster form on x86-64 (SSE2), with a portable one beside it for other processors.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kempt::byte_block {

inline constexpr std::size_t kSize = 16;

using Bytes = unsigned char __attribute__((vector_size(16)));
using SignedBytes = signed char __attribute__((vector_size(16)));

/// The 16 bytes at p, which need no alignment.
inline Bytes Load(const char* p) {
  Bytes bytes;
  std::memcpy(&bytes, p, kSize);
  return bytes;
}

/// The result of comparing 16 bytes (0 or 0xFF each) as 16 bits, the first byte lowest,
/// without any instruction of a particular processor.
template <typename Mask>
std::uint32_t PortableBits(Mask mask) {
  Bytes flags = reinterpret_cast<Bytes>(mask) & 0x80;
  std::uint32_t bits = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // The high bit of each byte, gathered by a multiplication per half.
    std::uint64_t low, high;
    std::memcpy(&low, &flags, 8);
    std::memcpy(&high, reinterpret_cast<const char*>(&flags) + 8, 8);
    constexpr std::uint64_t kGather = 0x0102040810204080u;
    bits = static_cast<std::uint32_t>(((low >> 7) * kGather) >> 56) |
           static_cast<std::uint32_t>(((high >> 7) * kGather) >> 56) << 8;
  } else {
    for (std::size_t i = 0; i < kSize; ++i) bits |= static_cast<std::uint32_t>(flags[i] >> 7) << i;
  }
  return bits;
}

/// The same as PortableBits, in one instruction where the processor has it.
template <typename Mask>
std::uint32_t Bits(Mask mask) {
#if defined(__SSE2__)
  using Chars = char __attribute__((vector_size(16)));
  return static_cast<std::uint32_t>(__builtin_ia32_pmovmskb128(reinterpret_cast<Chars>(mask)));
#else
  return PortableBits(mask);
#endif
}

}  // namespace kempt::byte_block
