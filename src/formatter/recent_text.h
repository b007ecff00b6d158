// The tail of the text a pass has written, for the rules that look back at it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kempt {

/// After every piece of L bytes it stands for the last max(50, L) bytes written: the
/// window. The last 256 bytes are kept for looking back; the last byte of the window that
/// is not CR, LF or a blank is tracked however long the window is.
class RecentText {
 public:
  static constexpr std::size_t kMinimumWindow = 50;
  static constexpr std::size_t kKept = 256;

  void Clear();

  /// Records one written piece: its prefix (line break and indentation) and its text.
  void Append(std::string_view prefix, std::string_view piece) {
    std::size_t length = prefix.size() + piece.size();
    window_ = length >= kMinimumWindow
                  ? length
                  : (window_ + length < kMinimumWindow ? window_ + length : kMinimumWindow);
    if (!prefix.empty()) Take(prefix);
    Take(piece);
  }

  /// The window's length.
  std::size_t size() const { return window_; }

  /// The byte `back` places before the end (0 is the last one); 0 past the window or past
  /// what is kept.
  char Back(std::size_t back) const {
    if (back >= window_ || back >= kKept || back >= written_) return 0;
    return ring_[(written_ - 1 - back) % kKept];
  }

  /// The last byte of the window that is not CR, LF or a blank; 0 when there is none.
  char LastSolid() const;

  /// The window as far as it is kept, oldest byte first.
  std::string Kept() const;

 private:
  void Take(std::string_view bytes) {
    if (bytes.size() > kKept) {
      TakeLong(bytes);
      return;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      char c = bytes[i];
      ring_[written_++ % kKept] = c;
      if (c != '\r' && c != '\n' && c != ' ') {
        lastSolid_ = c;
        lastSolidEnd_ = written_;
      }
    }
  }
  void TakeLong(std::string_view bytes);

  char ring_[kKept] = {};
  std::size_t written_ = 0;  // bytes written since Clear
  std::size_t window_ = 0;
  char lastSolid_ = 0;
  std::size_t lastSolidEnd_ = 0;  // written_ just after lastSolid_ was written
};

}  // namespace kempt
