// Helpers for byte-exact comparisons in tests.
#pragma once

#include <source_location>
#include <string>
#include <string_view>

namespace kempt::testing {

/// Makes control bytes visible, so that a failed comparison shows CR, LF and 0x1A:
/// CR is "<CR>", LF is "<LF>\n", 0x1A is "<1A>", a tab "<TAB>", other bytes below 32
/// and above 126 as "<xx>" in hex.
std::string Visible(std::string_view bytes);

/// CR LF line ends for a text written with "\n" line ends.
std::string Crlf(std::string_view text);

/// A pass's output (DOS text) as a run writes it in the Unix convention, worked out line by
/// line: each line before the first 0x1A (ended by CR LF, a lone CR or a lone LF) without
/// its blanks and tabs at the end and ended with LF, the empty lines at the end left out, one
/// empty line for a text of only blanks and line ends, nothing for an empty text; from the
/// 0x1A on nothing, unless more than marks, blanks and line ends follow it: then all of that
/// follows as it is.
std::string UnixTextOf(std::string_view dosText);

/// The one comparison of whole texts: checks that `actual` is `expected`, byte for byte.
/// A failure is reported at the file and line of `where`, names `label`, gives both sizes
/// and the byte, line and column of the first difference, and shows both texts in the
/// visible form: whole when they are short, otherwise the stretch around that difference.
void ExpectSameText(std::string_view actual, std::string_view expected, std::string_view label = {},
                    std::source_location where = std::source_location::current());

}  // namespace kempt::testing
