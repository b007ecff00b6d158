// Reads the lines of an option file or an own-words file.
//
// A line ends at CR LF, at a carriage return alone or at a line feed alone, so that files
// written on DOS and on Linux (and old Macintosh files) read alike, mixed ones too. The file
// ends at its physical end or at its first Ctrl-Z (26), and a last line without a line end
// still counts. Only the first 255 characters of a line are kept; the rest of it is skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/byte_stream.h"

namespace kempt {

/// The most characters of one line that a reader keeps.
inline constexpr std::size_t kMaxTextLineLength = 255;

class TextLineReader {
 public:
  explicit TextLineReader(ByteSource& source) : source_(source) {}

  /// True at the physical end, in front of a Ctrl-Z, or once a read has failed: a read
  /// error ends the reading just as the end of the file does.
  bool AtEnd();

  /// Reads the next line, without its line end, into `line` (at most 255 characters).
  /// Returns false, with `line` empty, when AtEnd() was already true.
  bool ReadLine(std::string& line);

  /// The status number of the failed read, or 0.
  Status error() const { return error_; }

 private:
  static constexpr char kCarriageReturn = '\r';
  static constexpr char kLineFeed = '\n';

  // Makes at least one unread byte available; false at the end or after a failure.
  bool Fill();

  ByteSource& source_;
  char buffer_[4096];
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool ended_ = false;
  Status error_ = 0;
};

}  // namespace kempt
