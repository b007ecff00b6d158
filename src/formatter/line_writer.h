// The writer of a pass: the piece being assembled, the line it goes on, and the tail of
// what was written, for the rules that look back at it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formatter/piece_text.h"
#include "formatter/recent_text.h"
#include "platform/byte_stream.h"
#include "platform/file_status.h"

namespace kempt {

/// Where a piece begins, for the comment-column rule of the writer.
enum class PieceStart : std::uint8_t {
  Anywhere,   // a piece that begins with "{" or "(*" opens a comment
  Code,       // in code: one that begins with "//" opens a comment too
  InLiteral,  // inside a string: nothing opens a comment
};

/// A line break the wrap pass puts in front of a piece that would reach the line length.
enum class WrapBreak : std::uint8_t {
  None,               // the piece stays on its line
  InCode,             // the break and the indentation go in front of the piece
  InString,           // the piece continues a string: a quote closes it in front of the
                      // break, and "+'" opens the rest behind the indentation
  AfterClosingQuote,  // the piece begins with the quote that ends its string: the break goes
                      // after that quote
};

/// Assembles pieces and writes them to a sink. Where the writer stands is the line's
/// indentation, whether the piece begins a new line, and the column of the look-ahead,
/// which the writer keeps as an offset from the count of characters the reader has read:
/// every character read moves the column one on, every blank put in one more.
class LineWriter {
 public:
  /// `spacedPlus`: the formatting rules put a blank between a '+' and a quote (no -k), so
  /// the "+'" that continues a parted string takes a column more once the next pass has
  /// formatted it.
  LineWriter(bool commentColumnSet, std::uint16_t commentColumn, bool spacedPlus)
      : commentColumnSet_(commentColumnSet),
        commentColumn_(commentColumn),
        continuingColumns_(spacedPlus ? 3 : 2) {}

  PieceText lineText;               // the piece being assembled; may exceed 255 bytes
  RecentText recentText{lineText};  // the tail of what this pass has written

  /// Binds the writer to `sink` with nothing written; the buffer is made at the first bind
  /// and kept by every later one.
  void BindSink(ByteSink& sink);

  /// Puts a blank in front of the last character of lineText.
  void BlankBefore() {
    char last = lineText.back();
    lineText.back() = ' ';
    lineText += last;
    ++columnOffset_;
  }

  /// Puts a blank at the end of lineText.
  void BlankAfter() {
    lineText += ' ';
    ++columnOffset_;
  }

  /// Puts a blank and then `taken`, the character just read, at the end of lineText.
  void PutBlankThen(char taken) {
    const char spaced[] = {' ', taken};
    lineText.append(spaced, 2);
    ++columnOffset_;
  }

  /// Puts `taken`, the character just read, and then a blank at the end of lineText.
  void PutThenBlank(char taken) {
    const char spaced[] = {taken, ' '};
    lineText.append(spaced, 2);
    ++columnOffset_;
  }

  /// The columns the "+'" that continues a parted string takes once formatted.
  std::uint8_t ContinuingColumns() const { return continuingColumns_; }

  /// How many bytes this pass has written before the piece being assembled.
  std::size_t OutputOffset() const { return dropped_ + lineText.Written(); }

  /// The piece being assembled begins with the "//" of a line comment, which the comment
  /// column moves as it moves a brace; told by the rule that takes it, in code.
  void PieceOpensLineComment() { lineCommentOpens_ = true; }

  /// The indentation of the current output line.
  std::uint8_t LineIndent() const { return lineIndent_; }
  /// Whether the piece being assembled begins a new line.
  bool NewLineDue() const { return newLineDue_; }

  /// The next piece goes on the current line, unless a line start or a rule moves it.
  void KeepLine() { newLineDue_ = false; }

  /// The current line's indentation becomes `indent`, for the lines that follow it; its
  /// pieces keep their columns.
  void SetLineIndent(std::uint8_t indent) { lineIndent_ = indent; }

  /// The byte of recentText `back` places before its end (0 is the last one); 0 past
  /// its start or past the last RecentText::kKept bytes.
  char RecentBack(std::size_t back) const {
    if (back >= recentText.size() || back >= lineText.Written()) return 0;
    return lineText.start_[-1 - static_cast<std::ptrdiff_t>(back)];
  }

  /// recentText as far as its bytes are kept.
  std::string RecentTextKept() const;

  /// The blanks the comment-column rule puts in front of the piece in lineText when it goes
  /// on its line behind code; `next` is the character after it. 0 for a piece that opens no
  /// comment there, or when that many blanks stand in front of it already.
  std::size_t CommentColumnBlanksAfterCode(PieceStart start, char next) const;

  /// Moves the column by the blanks the comment-column rule put in front of the last piece
  /// written without a break, beyond the line's indentation: the wrap pass measures its
  /// lines with them, as they are written.
  void CountCommentColumnBlanks() {
    columnOffset_ = static_cast<std::uint8_t>(columnOffset_ + commentColumnShift_);
  }

 protected:
  /// Puts what must go in front of the piece in lineText (a line break and the line's
  /// indentation, or the blanks to the comment column) and makes the piece written text;
  /// `next()` gives the character after the piece. Returns whether the buffer is due to be
  /// flushed.
  template <typename Next>
  bool CommitPiece(PieceStart start, Next next) {
    // Most pieces go on their line with nothing in front of them; a line break without a
    // comment column asks nothing more.
    if (newLineDue_) {
      if (commentColumnSet_) {
        PutPrefix(start, next());
      } else {
        lineText.PutInFront(true, lineIndent_);
      }
    } else if (commentColumnSet_) {
      PutPrefix(start, next());
    }
    // The bytes stay in the buffer after a failure too, for the rules that look back;
    // Flush writes nothing more then.
    recentText.Append(lineText.size());
    lineText.Commit();
    return lineText.WrittenFull();
  }

  /// The indentation of the new line the piece in lineText is moved to by `wrap`: the
  /// line's, or for a comment that opens there the comment column, where the next pass
  /// puts it, when that is further right. Measured from there, the pieces that follow it
  /// on the new line still fit once that pass has moved it.
  std::uint8_t MovedIndent(WrapBreak wrap, PieceStart start, char next) const;

  /// The column the look-ahead stands at on the new line once the piece in lineText has
  /// been moved there by `wrap`, behind `indent` blanks.
  std::uint8_t ColumnAfterBreak(WrapBreak wrap, std::uint8_t indent) const;

  /// CommitPiece for a piece the wrap pass breaks in front of: puts the break `wrap` and
  /// `indent` blanks (with what closes and continues a parted string) in front of it.
  /// Returns whether the buffer is due to be flushed.
  bool CommitMovedPiece(WrapBreak wrap, std::uint8_t indent);

  /// Writes out what is still buffered while `mayWrite` and no write has failed; returns
  /// false when this write fails, its status number then in WriteError().
  bool FlushToSink(bool mayWrite);

  std::uint16_t WriteError() const { return writeError_; }

  std::uint8_t columnOffset_ = 0;  // the column of the look-ahead, less the reader's count
  std::uint8_t lineIndent_ = 0;
  bool newLineDue_ = false;

 private:
  /// Puts the line break and indentation, or the blanks to the comment column, in front of
  /// the piece in lineText.
  void PutPrefix(PieceStart start, char next);
  /// How many blanks, up to `most`, stand in the written text right in front of lineText.
  std::size_t BlanksBefore(std::size_t most) const;
  /// Whether lineText, with `next` after it, begins with "{" or "(*", which open a comment,
  /// or, when it begins in code (PieceStart::Code or PieceOpensLineComment), with "//".
  bool OpensComment(PieceStart start, char next) const;

  static constexpr std::size_t kOutputFlushSize = 64 * 1024;

  const bool commentColumnSet_;
  const std::uint16_t commentColumn_;
  const std::uint8_t continuingColumns_;  // of the "+'" that continues a parted string
  // What PutPrefix put in front of its piece beyond the line's indentation.
  std::uint8_t commentColumnShift_ = 0;
  // The piece opens a line comment (PieceOpensLineComment); read and cleared by PutPrefix.
  bool lineCommentOpens_ = false;
  ByteSink* sink_ = nullptr;
  // The written text before this has gone to the sink (lineText holds the buffer).
  std::size_t outFlushed_ = 0;
  std::size_t dropped_ = 0;  // the written bytes the buffer no longer holds
  std::uint16_t writeError_ = 0;
};

inline std::size_t RecentText::size() const {
  if (lastPiece_ >= kMinimumWindow) return lastPiece_;
  // Until the first flush the buffer holds every byte written; from then on it holds at
  // least kKept of them, more than the shortest window.
  std::size_t written = written_->Written();
  return written < kMinimumWindow ? written : kMinimumWindow;
}

}  // namespace kempt
