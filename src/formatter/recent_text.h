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
    if (length >= kMinimumWindow) {
      window_ = length;
    } else {
      window_ = window_ + length < kMinimumWindow ? window_ + length : kMinimumWindow;
    }
    written_ += length;
    for (std::size_t i = piece.size(); i > 0; --i) {
      char c = piece[i - 1];
      if (c != '\r' && c != '\n' && c != ' ') {
        lastSolid_ = c;
        lastSolidEnd_ = written_ - (piece.size() - i);
        break;
      }
    }
  }

  /// The window's length.
  std::size_t size() const { return window_; }

  /// The last byte of the window that is not CR, LF or a blank; 0 when there is none.
  char LastSolid() const {
    if (lastSolidEnd_ == 0 || written_ - lastSolidEnd_ >= window_) return 0;
    return lastSolid_;
  }

 private:
  std::size_t written_ = 0;  // bytes written since Clear
  std::size_t window_ = 0;
  char lastSolid_ = 0;
  std::size_t lastSolidEnd_ = 0;  // written_ just after lastSolid_ was written
};

}  // namespace kempt
