/*
 * Byte-to-text conversions for tests, each a single pass that builds a new string.
 */
#include "support/test_text.h"

#include <cstdio>

namespace kempt::testing {

std::string Visible(std::string_view bytes) {
  std::string out;
  // Unsigned, so that 0xE9 compares as 233 and prints as "<E9>" instead of being negative.
  for (unsigned char c : bytes) {
    if (c == '\r') {
      out += "<CR>";
    } else if (c == '\n') {
      out += "<LF>\n";
    } else if (c == 0x1A) {
      out += "<1A>";
    } else if (c == '\t') {
      out += "<TAB>";
    } else if (c < 32 || c > 126) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string Crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    // A CR already before the LF would be doubled.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace kempt::testing
