// Helpers for byte-exact comparisons in tests.
#pragma once

#include <string>
#include <string_view>

namespace kempt::testing {

/// Makes control bytes visible, so that a failed comparison shows CR, LF and 0x1A:
/// CR is "<CR>", LF is "<LF>\n", 0x1A is "<1A>", a tab "<TAB>", other bytes below 32
/// and above 126 as "<xx>" in hex.
std::string Visible(std::string_view bytes);

/// CR LF line ends for a text written with "\n" line ends.
std::string Crlf(std::string_view text);

}  // namespace kempt::testing
