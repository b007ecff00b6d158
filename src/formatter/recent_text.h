// The tail of the text a pass has written, for the rules that look back at it.
#pragma once

#include <cstddef>

namespace kempt {

class PieceText;

/// After every piece of L bytes it stands for the last max(50, L) bytes written: the
/// window. The bytes themselves stay in the writer's buffer, which keeps at least the last
/// kKept of them. Per piece only its length is recorded; the rules ask for the window's
/// last solid byte seldom, so it is looked up in the buffer when asked for.
class RecentText {
 public:
  static constexpr std::size_t kMinimumWindow = 50;
  static constexpr std::size_t kKept = 256;

  /// `written` is the writer's buffer, whose written text ends where its piece begins.
  explicit RecentText(const PieceText& written) : written_(&written) {}
  // It looks into the buffer of the state it belongs to.
  RecentText(const RecentText&) = delete;
  RecentText& operator=(const RecentText&) = delete;

  void Clear() {
    lastPiece_ = 0;
    solidBeforeKept_ = 0;
  }

  /// Records one written piece of `length` bytes, the line break and blanks in front of it
  /// included.
  void Append(std::size_t length) {
    if (length != 0) lastPiece_ = length;  // an empty piece leaves the window as it was
  }

  /// The window's length: a piece of 50 bytes or more is the window by itself; after a
  /// shorter one the window is the last 50 bytes, or all bytes while fewer are written.
  std::size_t size() const;

  /// The last byte of the window that is not CR, LF or a blank; 0 when there is none.
  char LastSolid() const;

  /// Called before the writer drops all but the last kKept bytes of its written text: a
  /// window longer than those (a long comment or run of blanks as the last piece) keeps
  /// its last solid byte here, as the bytes that hold it may go.
  void BeforeDrop();

 private:
  const PieceText* written_;
  std::size_t lastPiece_ = 0;  // the length of the last piece that was not empty
  // The window's last solid byte, as BeforeDrop found it. The window reaches further back
  // than the buffer's bytes only until the next piece: the window is then that piece, or
  // the last 50 bytes, and both lie within what is kept.
  char solidBeforeKept_ = 0;
};

}  // namespace kempt
