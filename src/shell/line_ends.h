// The line ends a run writes: the passes end every line with CR LF and may append 0x1A
// bytes; for a project whose files end their lines with LF the shell turns them back.
#pragma once

#include <string>
#include <string_view>

#include "platform/byte_stream.h"
#include "platform/file_system.h"
#include "shell/kept_tail.h"
#include "shell/options.h"

namespace kempt {

/// True when the text for `source` is to be written with LF line ends: always for Lf,
/// never for Crlf, and for Keep when the source holds no CR at all.
bool WritesLf(EolMode mode, std::string_view source);

/// WritesLf for the source in the file `path`, which is read through (as a stream) only for
/// Keep. Returns 0 or the status of the read that failed.
Status WritesLf(EolMode mode, FileSystem& files, const std::string& path, bool* lf);

/// Passes a pass's output on with every CR LF turned into LF and the 0x1A bytes at its end
/// left off. A CR not followed by LF, and a 0x1A with text after it, are kept. Finish must
/// be called after the last write.
class LfLineEnds : public ByteSink {
 public:
  explicit LfLineEnds(ByteSink& next) : next_(next) {}
  bool Write(const char* data, std::size_t size, std::uint16_t* error) override;

  /// Writes what is still held back (a CR at the very end) and drops the 0x1A bytes.
  bool Finish(std::uint16_t* error);

 private:
  ByteSink& next_;
  std::string converted_;
  bool carriageReturnHeld_ = false;
  std::size_t endOfFileBytesHeld_ = 0;
};

/// `text` with LF line ends, as LfLineEnds writes it.
std::string WithLfLineEnds(std::string_view text);

/// Copies what `tail` reads to what it writes as the last pass writes a text under
/// --eol=lf: LF line ends before the first end-of-file mark, nothing from the mark on; the
/// caller's KeptTail::Finish then writes the text after the mark when it holds more than
/// marks, blanks and line ends. For pass 1's text, put in place when a later pass is
/// refused.
Status CopyWithLfLineEndsBeforeMark(KeptTail& tail);

/// CopyWithLfLineEndsBeforeMark for a text in memory: `text` with LF line ends before its
/// first end-of-file mark and without the marks, the text after them kept as it is when it
/// holds more than marks, blanks and line ends.
std::string WithLfLineEndsBeforeMark(std::string_view text);

}  // namespace kempt
