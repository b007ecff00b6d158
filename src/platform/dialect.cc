/*
 * Finds a dialect by comparing the given name with each spelling from DialectName, so no second
 * table is needed.
 */
#include "platform/dialect.h"

#include "platform/ascii_case.h"

namespace kempt {

std::optional<Dialect> DialectNamed(std::string_view name) {
  for (Dialect dialect :
       {Dialect::bp7, Dialect::tp, Dialect::fpc, Dialect::objfpc, Dialect::delphi}) {
    const std::string_view known = DialectName(dialect);
    // Equal lengths keep name[i] below in range and rule out prefixes such as "fp".
    if (known.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < known.size() && same; ++i) {
      same = AsciiLower(name[i]) == known[i];
    }
    if (same) return dialect;
  }
  return std::nullopt;
}

}  // namespace kempt
