/*
 * Cuts a byte source into lines through one buffer. Fill refills it only when every byte is used,
 * so a line, or a CR LF pair, may span two reads.
 */
#include "keywords/text_lines.h"

#include "platform/text_bytes.h"

namespace kempt {

bool TextLineReader::Fill() {
  if (position_ < filled_) return true;
  if (ended_) return false;
  Status status = 0;
  std::size_t count = source_.Read(buffer_, sizeof buffer_, &status);
  position_ = 0;
  filled_ = count;
  if (count == 0) {
    ended_ = true;
    error_ = status;
    return false;
  }
  return true;
}

bool TextLineReader::AtEnd() {
  if (!Fill()) return true;
  if (buffer_[position_] == kEndOfFileMark) {
    // Nothing after the Ctrl-Z is ever read.
    ended_ = true;
    // Setting ended_ is not enough: Fill checks for unread bytes first and would still offer those
    // behind the mark.
    position_ = filled_;
    return true;
  }
  return false;
}

bool TextLineReader::ReadLine(std::string& line) {
  line.clear();
  if (AtEnd()) return false;
  while (Fill()) {
    char c = buffer_[position_];
    if (c == kEndOfFileMark) {
      ended_ = true;
      position_ = filled_;
      return true;
    }
    ++position_;
    if (c == kLineFeed) return true;
    if (c == kCarriageReturn) {
      if (Fill() && buffer_[position_] == kLineFeed) ++position_;
      return true;
    }
    if (line.size() < kMaxTextLineLength) line.push_back(c);
  }
  // The source ended inside a line; what was collected counts as the last line.
  return true;
}

}  // namespace kempt
