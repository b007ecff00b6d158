// The state of one file being formatted: the reader of its source, the writer of its
// lines, and what the rules know of the text read so far, in three named parts.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "formatter/block_stack.h"
#include "formatter/break_indents.h"
#include "formatter/format.h"
#include "formatter/lexical_rules.h"
#include "formatter/line_writer.h"
#include "formatter/reserved_words.h"
#include "formatter/source_reader.h"
#include "keywords/dictionary.h"
#include "platform/byte_stream.h"
#include "platform/dialect.h"

namespace kempt {

/// The lexical state at the look-ahead position.
enum class LexState : std::uint8_t {
  Code = 0,
  QuoteString = 1,
  BraceComment = 2,
  ParenStarComment = 3,
  DoubleQuoteString = 4,
  LineComment = 5,  // from "//" to the end of its line
};

/// What the rules of the format pass know of the text read so far.
struct RuleState {
  BlockStack blocks;
  LexState lexState = LexState::Code;
  std::uint8_t caseDepth = 0;
  std::uint8_t parenDepth = 0;
  // Depth of the open ASM block's entry, 0 outside assembler code: inside it only the END
  // that closes it touches the block stack.
  std::uint8_t asmDepth = 0;
  TokenBefore tokenBefore = TokenBefore::Other;
  // The comments open inside the comment being read, where comments nest: 0 outside one.
  std::uint32_t commentDepth = 0;
  char charBeforeWord = 0;    // the source character in front of the word being handled
  bool afterProgram = false;  // past an "end." (EndsProgram), where notes may follow

  /// Forgets all of it, for the next pass (the entries above the depth are never read).
  void Clear() {
    blocks.blockDepth = 0;
    lexState = LexState::Code;
    caseDepth = 0;
    parenDepth = 0;
    asmDepth = 0;
    commentDepth = 0;
    tokenBefore = TokenBefore::Other;
    charBeforeWord = 0;
    afterProgram = false;
  }
};

/// Everything the formatter knows about the text it is rewriting: the reader
/// (SourceReader), the writer (LineWriter) and the rule state (RuleState), with what
/// needs two of them: the column of the look-ahead, the line start, and writing a piece.
/// Columns, indents and depths are 8-bit values, so sums and differences wrap modulo 256
/// on purpose. One state serves every pass of a file, and may serve further files with the
/// same options: Bind starts each pass afresh and keeps the buffers.
struct FormatterState : RuleState, SourceReader, LineWriter {
  FormatterState(const FormatOptions& options, const KeywordDictionary& dictionary);

  const FormatOptions options;  // the file's options, read-only during the passes
  // Bit n: the text of LexState n has rules beyond its closing character, which
  // TakeTextByItsRules follows: a line comment's, and where comments nest (CommentsNest), a
  // comment's.
  const std::uint8_t statesWithTextRules;

  /// Whether the text at the look-ahead (not code) has rules beyond its closing character.
  bool TextHasRules() const {
    return ((statesWithTextRules >> static_cast<std::uint8_t>(lexState)) & 1) != 0;
  }
  const KeywordDictionary& dictionary;
  const ReservedWordIndex& reservedWords;  // the words of the file's dialect
  const DialectSet dialectBit;             // the file's dialect, for the dictionary's words
  BreakIndents breakIndents;  // noted by the first pass of a run that wraps, asked by the wrap pass

  /// Binds the state to the input and output of one pass and resets everything a pass
  /// changes, the reader and writer included.
  void Bind(ByteSource& source, ByteSink& sink);

  /// The column of the look-ahead on its output line: every character read moves it one
  /// on, every blank the writer puts in one more.
  std::uint8_t Column() const { return static_cast<std::uint8_t>(columnOffset_ + ReadCount()); }

  /// Puts the writer where a piece read before stood: at `at` on a line indented by
  /// `indent`, which the piece begins when `newLine`.
  void PlaceAt(std::uint8_t at, std::uint8_t indent, bool newLine) {
    SetColumn(at);
    lineIndent_ = indent;
    newLineDue_ = newLine;
  }

  /// The piece moves to a new line indented by `indent`, with what it holds so far: the
  /// look-ahead stands behind it there, whatever came before it on its line.
  void MoveToNewLine(std::uint8_t indent) {
    newLineDue_ = true;
    lineIndent_ = indent;
    SetColumn(static_cast<std::uint8_t>(indent + lineText.size()));
  }

  /// Reads past the blanks and tabs that begin the text. Nothing puts an indentation in
  /// front of the first piece, so they are dropped, and the first line is read as the next
  /// run over the output reads it: indented by nothing, its columns as if they were not there.
  void SkipFirstLineBlanks() {
    std::uint8_t column = Column();
    SkipBlanks();
    SetColumn(column);
  }

  /// Takes the plain code from currentChar on into lineText, as TakePlainRun, and notes a
  /// number where a digit begins one. Returns false when the input ends at currentChar.
  [[gnu::always_inline]] bool TakePlainCode() {
    return TakePlainRun(lineText, [this] { tokenBefore = TokenBefore::Number; });
  }

  /// Whether the input ends right after the first character a pass has taken. The piece
  /// loop would then never start, so that character, when the source gave one, is
  /// written by itself.
  bool EndsAtStart();

  /// The indentation StartLine would give a line that began here: from the top of the
  /// block stack, or outside blocks the current line's.
  std::uint8_t IndentOfLineBegunHere() const {
    std::uint8_t indent = lineIndent_;
    if (blocks.blockDepth > 0) {
      const BlockEntry& top = blocks.Top();
      if (top.closer == Closer::Then || top.closer == Closer::Do ||
          top.closer == Closer::UntilMark) {
        indent = top.alignColumn;
      } else {
        indent = static_cast<std::uint8_t>(options.indentStep + top.indent);
      }
    }
    return std::min<std::uint8_t>(indent, options.lineLength / 2);
  }

  /// Consumes the line end at currentChar and the next line's leading blanks and tabs, and
  /// sets the new line's indentation from the top of the block stack, or, outside blocks,
  /// keeps the one its blanks and tabs give.
  void StartLine();

  /// The one place that puts a line break and indentation into the text: writes lineText,
  /// with what must come before it, and updates recentText. With a `wrap` break it also
  /// sets the column to where the look-ahead stands on the new line. Of the text it reads,
  /// a pass removes nothing: it inserts blanks, line breaks and, where a break parts a
  /// string, the quote that closes it and the "+'" that continues it, and replaces the
  /// blanks and tabs that begin a line. At the end of the input the look-ahead character
  /// goes at the end of the piece, unless the pass wrote the piece late and `last` is
  /// false: then it belongs to a later piece.
  void WritePiece(PieceStart start = PieceStart::Anywhere, WrapBreak wrap = WrapBreak::None,
                  bool last = true) {
    bool full;
    bool lookAheadLast = last && AtEnd() && !endMarkLeftOut_;
    if (wrap == WrapBreak::None) {
      if (lookAheadLast) lineText += currentChar;
      full = CommitPiece(start, [this] { return currentChar; });
    } else {
      std::uint8_t indent = MovedIndent(wrap, start, currentChar);
      SetColumn(ColumnAfterBreak(wrap, indent));
      if (lookAheadLast) lineText += currentChar;
      full = CommitMovedPiece(wrap, indent);
    }
    if (full) Flush();
  }

  /// Puts a blank at the end of lineText where the text has ended (currentChar is its
  /// 0x1A): the blank is written last, with no 0x1A behind it, because the next run over the
  /// output reads that blank as the source's last byte and writes none.
  void BlankAtEnd() {
    BlankAfter();
    endMarkLeftOut_ = true;
  }

  /// Writes out what is still buffered; returns the status number of the read or write
  /// failure that ended the pass, or 0. After a failure nothing more is read or written.
  std::uint16_t Flush();

 private:
  void SetColumn(std::uint8_t at) { columnOffset_ = static_cast<std::uint8_t>(at - ReadCount()); }
  /// Sets the new line's indentation from the top of the block stack, or keeps the one
  /// its blanks and tabs gave outside blocks.
  void IndentLine();
  /// StartLine where the line end or the blanks after it reach the buffer's end.
  void StartLineByBytes();

  bool endMarkLeftOut_ = false;  // BlankAtEnd wrote the text's last byte
};

}  // namespace kempt
