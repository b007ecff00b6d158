// The proof of meaning: a pass's output has the program of its input when both lex into
// the same canonical token stream and keep the same text after their end-of-file marks.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/byte_stream.h"
#include "proof/pascal_lexer.h"

namespace kempt {

struct ProofResult {
  bool same = true;
  /// The line of `before` that holds the first difference (when not same).
  std::uint32_t line = 0;
  /// Offset of the first difference in the canonical stream of `before`: where a text
  /// after the end-of-file mark differs, the length of the whole stream.
  std::uint64_t offset = 0;
  /// A read failure of either side, which leaves the proof undecided (same is false).
  std::uint16_t status = 0;
};

/// Compares `before` and `after` in lockstep, in constant memory. After the first 0x1A of
/// each, the rest must be the same bytes, or on both sides nothing but 0x1A bytes, blanks,
/// tabs and line ends.
ProofResult ProveSameProgram(ByteSource& before, ByteSource& after, const TokenRules& rules);

/// The same for two texts in memory, read where they are (the texts must outlive the call).
ProofResult ProveSameProgram(std::string_view before, std::string_view after,
                             const TokenRules& rules);

/// Whether `text` holds anything but 0x1A bytes, blanks, tabs, CR and LF: a text after an
/// end-of-file mark that has to be kept.
bool HoldsKeptText(const char* text, std::size_t size);

}  // namespace kempt
