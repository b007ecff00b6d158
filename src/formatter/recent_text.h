// The tail of the text a pass has written, for the rules that look back at it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kempt {

/// After every piece of L bytes it stands for the last max(50, L) bytes written: the
/// window. The bytes themselves stay in the writer's buffer, which keeps at least the last
/// kKept of them; this records the window's length and the last byte of the window that
/// is not CR, LF or a blank, however long the window is.
class RecentText {
 public:
  static constexpr std::size_t kMinimumWindow = 50;
  static constexpr std::size_t kKept = 256;

  void Clear() { *this = RecentText(); }

  /// Records the bytes of one written piece, the line break and blanks in front of it
  /// included.
  void Append(std::string_view piece) {
    std::size_t length = piece.size();
    if (length == 0) return;  // an empty piece leaves the window as it was
    written_ += length;
    lastPiece_ = length;
    // Most pieces end in a character that counts.
    for (std::size_t i = length; i > 0; --i) {
      char c = piece[i - 1];
      if (c != ' ' && c != '\r' && c != '\n') {
        lastSolid_ = c;
        lastSolidEnd_ = written_ - (length - i);
        break;
      }
    }
  }

  /// The window's length: a piece of 50 bytes or more is the window by itself; after a
  /// shorter one the window is the last 50 bytes, or all bytes while fewer are written.
  std::size_t size() const {
    if (lastPiece_ >= kMinimumWindow) return lastPiece_;
    return written_ < kMinimumWindow ? written_ : kMinimumWindow;
  }

  /// The last byte of the window that is not CR, LF or a blank; 0 when there is none.
  char LastSolid() const {
    if (lastSolidEnd_ == 0 || written_ - lastSolidEnd_ >= size()) return 0;
    return lastSolid_;
  }

 private:
  std::size_t written_ = 0;    // bytes written since Clear
  std::size_t lastPiece_ = 0;  // the length of the last piece
  char lastSolid_ = 0;
  std::size_t lastSolidEnd_ = 0;  // written_ just after lastSolid_ was written
};

}  // namespace kempt
