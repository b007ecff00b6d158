// The two conventions a text is written in, chosen per file by its source's own line ends.
//
// DOS text is what the passes write: CR LF line ends and the 0x1A bytes they end a text with.
// Unix text is the same text with LF line ends, no 0x1A added, no line ending in a blank or
// tab (a blank line is empty, a break leaves no blank behind) and exactly one LF at the end:
// the empty lines at the end go, a text of only blanks and line ends is one empty line, and
// an empty text stays empty. The text kept after the source's end-of-file mark
// (kept_tail.h) follows a Unix text as it stands, its own blanks, CRs and marks included.
//
// Turning a DOS text into Unix text never changes its program: it writes each line end as
// LF and leaves out only the blanks and tabs before a line end, the empty lines at the end
// and the marks after them. A blank before a line end is never inside a token: a string
// constant cannot go over a line end (one cut off by its line end is a fault either way);
// elsewhere blanks only separate tokens, and inside a comment they are comment text, which
// the compiler does not read. The passes and their proofs work on DOS text in either
// convention, and a text is turned into Unix text once, as the last step before it is
// written (proved_passes.h, streamed_passes.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/byte_stream.h"
#include "shell/kept_tail.h"
#include "shell/options.h"

namespace kempt {

/// True when a text is to be written as Unix text: always for Lf, never for Crlf, and for
/// Keep when its source holds no CR at all (an empty source included); a source with CR LF,
/// a lone CR or line ends of both kinds gets DOS text.
bool WritesUnixText(EolMode mode, bool sourceHoldsCr);

/// WritesUnixText for the source `source`.
bool WritesUnixTextFor(EolMode mode, std::string_view source);

/// Passes a pass's output on as Unix text: every line end (CR LF, a lone CR or a lone LF, as
/// Pascal reads them) written as LF with the blanks and tabs before it left out, the line
/// ends and blanks at the end written as one LF, and the 0x1A bytes at the end left off; a
/// 0x1A with text after it is kept as text. Finish must be called after the last write.
class UnixTextSink : public ByteSink {
 public:
  explicit UnixTextSink(ByteSink& next) : next_(next) {}
  bool Write(const char* data, std::size_t size, std::uint16_t* error) override;

  /// Writes the end of the text: its last LF (none for an empty text).
  bool Finish(std::uint16_t* error);

 private:
  void WriteHeld();
  void TakeLineText(const char* from, const char* to);

  ByteSink& next_;
  std::string converted_;
  std::string blanksHeld_;        // the blanks and tabs since the last text on the line
  std::size_t lineEndsHeld_ = 0;  // the LFs since the last text
  std::size_t endOfFileMarksHeld_ = 0;
  bool afterCarriageReturn_ = false;  // an LF next is the second half of a CR LF
  bool anyText_ = false;              // a byte other than a 0x1A at the end: the text is not empty
};

/// Copies what `tail` reads to what it writes as Unix text: the text before the first
/// end-of-file mark turned as UnixTextSink turns it, nothing from the mark on; the caller's
/// KeptTail::Finish then writes the text after the mark when it holds more than marks,
/// blanks and line ends. `tail` reads a pass's output.
Status CopyAsUnixText(KeptTail& tail);

/// CopyAsUnixText for a text in memory: `text` (a pass's output, or a source) as Unix text
/// before its first end-of-file mark, and the text from the mark on kept as it is when it
/// holds more than marks, blanks and line ends.
std::string AsUnixText(std::string_view text);

}  // namespace kempt
