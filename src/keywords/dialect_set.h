// Sets of dialects, for the words that are keywords in some dialects and names in others.
#pragma once

#include <cstdint>

#include "platform/dialect.h"

namespace kempt {

/// One bit for each dialect.
using DialectSet = std::uint8_t;

constexpr DialectSet DialectBit(Dialect dialect) {
  return static_cast<DialectSet>(1u << static_cast<unsigned>(dialect));
}

inline constexpr DialectSet kEveryDialect = DialectBit(Dialect::bp7) | DialectBit(Dialect::tp) |
                                            DialectBit(Dialect::fpc) | DialectBit(Dialect::objfpc) |
                                            DialectBit(Dialect::delphi);

constexpr bool InDialectSet(DialectSet set, Dialect dialect) {
  return (set & DialectBit(dialect)) != 0;
}

}  // namespace kempt
