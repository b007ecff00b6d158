// The state of one file being formatted, with the source reader and the line writer that
// every pass uses.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "formatter/block_stack.h"
#include "formatter/char_classes.h"
#include "formatter/format.h"
#include "formatter/lexical_rules.h"
#include "formatter/recent_text.h"
#include "keywords/dictionary.h"
#include "keywords/word_key.h"
#include "platform/byte_block.h"
#include "platform/byte_runs.h"
#include "platform/byte_stream.h"
#include "platform/text_bytes.h"

namespace kempt {

inline constexpr std::uint8_t kTabWidth = 8;  // a leading tab always counts 8 columns

/// The lexical state at the look-ahead position.
enum class LexState : std::uint8_t {
  Code = 0,
  QuoteString = 1,
  BraceComment = 2,
  ParenStarComment = 3,
  DoubleQuoteString = 4,
};

/// Where a piece begins, for the comment-column rule of the writer.
enum class PieceStart : std::uint8_t {
  Anywhere,   // a piece that begins with "{" or "(*" opens a comment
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

/// The characters that may end a run of string or comment text, as IsQuotedRunStop has them.
inline constexpr char kQuotedRunStops[] = {'\r', '\n', '\'', '"', '*', '}'};

constexpr bool QuotedRunStopsMatchTheTable() {
  for (int c = 0; c < 256; ++c) {
    bool listed = false;
    for (char stop : kQuotedRunStops) listed |= static_cast<unsigned char>(stop) == c;
    if (listed != ((char_class::kTable[c] & char_class::kQuotedRunStop) != 0)) return false;
  }
  return true;
}
static_assert(QuotedRunStopsMatchTheTable(), "FindQuotedScanStop looks for other characters");
static_assert(std::size(kQuotedRunStops) == 6, "FindQuotedScanStop compares with six of them");

/// How many bytes from `text` on come before the first that may end a run of string or
/// comment text or is 0x1A, looked at 16 at a time: up to 15 bytes past that one are read,
/// which the input buffer's padding allows.
inline std::size_t FindQuotedScanStop(const char* text) {
  for (std::size_t at = 0;; at += byte_block::kSize) {
    byte_block::Bytes b = byte_block::Load(text + at);
    auto is = [&b](char c) { return b == static_cast<unsigned char>(c); };
    std::uint32_t hits =
        byte_block::Bits(is(kEndOfFileMark) | is(kQuotedRunStops[0]) | is(kQuotedRunStops[1]) |
                         is(kQuotedRunStops[2]) | is(kQuotedRunStops[3]) | is(kQuotedRunStops[4]) |
                         is(kQuotedRunStops[5]));
    if (hits != 0) return at + static_cast<std::size_t>(std::countr_zero(hits));
  }
}

/// The writer's output buffer. It holds the kept tail of what was flushed, what was
/// written since, and at its end the piece being assembled: the piece's bytes are put
/// where they will be written, so that they are copied only once more, to the sink. The
/// members a rule uses (size, [], back, +=) speak of the piece alone. It is kept as
/// pointers, which save the base's load in every byte put into the piece.
class PieceText {
 public:
  std::size_t size() const { return end_ - start_; }
  bool empty() const { return end_ == start_; }
  char operator[](std::size_t i) const { return start_[i]; }
  char back() const { return end_[-1]; }
  char& back() { return end_[-1]; }
  std::string_view view() const { return {start_, size()}; }

  void clear() { end_ = start_; }
  void push_back(char c) {
    if (end_ == limit_) Grow(1);
    *end_++ = c;
  }
  PieceText& operator+=(char c) {
    push_back(c);
    return *this;
  }
  void append(const char* text, std::size_t count) {
    if (static_cast<std::size_t>(limit_ - end_) < count) Grow(count);
    MoveBytes(end_, text, count);
    end_ += count;
  }
  PieceText& operator+=(std::string_view text) {
    append(text.data(), text.size());
    return *this;
  }
  PieceText& operator=(std::string_view text) {
    clear();
    return *this += text;
  }

 private:
  friend struct FormatterState;
  friend class RecentText;

  /// Empties the whole buffer; makes it at the first call, with room for `capacity` bytes,
  /// and WrittenFull true from `full` bytes of written text on.
  void Reset(std::size_t capacity, std::size_t full);
  /// The written text the buffer holds.
  std::size_t Written() const { return start_ - data_.get(); }
  /// Whether the written text has reached the size given to Reset.
  bool WrittenFull() const { return start_ >= full_; }
  /// Makes room for `count` more bytes at the end.
  void Grow(std::size_t count);
  /// Moves the piece's bytes from `offset` on by `count` bytes, and returns where the
  /// gap begins, for the caller to fill.
  char* OpenGap(std::size_t offset, std::size_t count);
  /// Puts CR LF, when `lineBreak`, and `blanks` blanks in front of the piece, as OpenGap
  /// and a fill would. Most pieces are short, and so are most prefixes: the piece's first
  /// kHead bytes are kept aside while the prefix is written with stores of 16 bytes, which
  /// may reach into their place, and are then put behind it; the bytes behind a shorter
  /// piece go along. Only a longer piece's bytes behind its head are moved as such.
  void PutInFront(bool lineBreak, std::size_t blanks) {
    std::size_t prefix = (lineBreak ? 2 : 0) + blanks;
    if (static_cast<std::size_t>(limit_ - end_) < prefix + kHead) Grow(prefix + kHead);
    std::size_t size = end_ - start_;
    char* at = start_;
    char head[kHead];
    std::memcpy(head, at, kHead);
    if (size > kHead) std::memmove(at + kHead + prefix, at + kHead, size - kHead);
    char* fill = at;
    if (lineBreak) {
      fill[0] = '\r';
      fill[1] = '\n';
      fill += 2;
    }
    // Two stores cover most indentations. The blanks begin no further in than the prefix
    // is long, so what the stores put behind the prefix lies in the head's place.
    std::memcpy(fill, kBlanks.data(), kBlanks.size());
    std::memcpy(fill + kBlanks.size(), kBlanks.data(), kBlanks.size());
    for (fill += 2 * kBlanks.size(); fill < at + prefix; fill += kBlanks.size()) {
      std::memcpy(fill, kBlanks.data(), kBlanks.size());
    }
    std::memcpy(at + prefix, head, kHead);
    end_ += prefix;
  }
  /// The piece becomes written text; the next piece begins empty behind it.
  void Commit() { start_ = end_; }
  /// Keeps only the last `kept` bytes of the written text, and the piece behind them.
  void DropWrittenBefore(std::size_t kept);

  static constexpr std::size_t kHead = 32;
  static constexpr std::array<char, 16> kBlanks = [] {
    std::array<char, 16> blanks{};
    blanks.fill(' ');
    return blanks;
  }();
  static_assert(kHead >= 2 * kBlanks.size(), "the head covers what the first stores put behind it");

  std::unique_ptr<char[]> data_;
  char* limit_ = nullptr;  // the end of the room
  char* full_ = nullptr;   // WrittenFull from here on
  char* start_ = nullptr;  // where the piece begins: the end of the written text
  char* end_ = nullptr;
};

/// Everything the formatter knows about the text it is rewriting. Columns, indents and
/// depths are 8-bit values, so sums and differences wrap modulo 256 on purpose. One state
/// serves every pass of a file, and may serve further files with the same options: Bind
/// starts each pass afresh and keeps the buffers.
struct FormatterState {
  FormatterState(const FormatOptions& options, const KeywordDictionary& dictionary);

  const FormatOptions options;  // the file's options, read-only during the passes
  const KeywordDictionary& dictionary;

  std::string wordText;     // a word that TakeWord could not view in the input buffer
  char charBeforeWord = 0;  // the source character in front of the word being handled
  PieceText lineText;       // the piece being assembled; may exceed 255 bytes, nothing is cut
  RecentText recentText{lineText};  // the tail of what this pass has written
  char currentChar = 0;             // the look-ahead character
  char previousChar = 0;            // the character read before currentChar
  BlockStack blocks;
  LexState lexState = LexState::Code;
  std::uint8_t caseDepth = 0;
  std::uint8_t parenDepth = 0;
  // Depth of the open ASM block's entry, 0 outside assembler code: inside it only the END
  // that closes it touches the block stack.
  std::uint8_t asmDepth = 0;
  TokenBefore tokenBefore = TokenBefore::Other;

  // The reader and writer. A read or write failure leaves its status number in ioError;
  // from then on every read yields 0x1A, atEnd is true and nothing more is written.
  std::uint16_t ioError = 0;

  /// Binds the state to the input and output of one pass and resets everything a pass
  /// changes, the reader and writer included.
  void Bind(ByteSource& source, ByteSink& sink);

  /// Reads the next byte into currentChar (0x1A past the end or after a failure) and
  /// counts it in column. A text ends at its first 0x1A: once that byte has been read,
  /// nothing after it is.
  void ReadChar() {
    previousChar = currentChar;
    ++column;
    // The buffer always ends in a 0x1A, so one compare settles the common case; while
    // nothing is read from the source, the byte at inPosition_ is that 0x1A.
    char next = inBuffer_[inPosition_];
    if (next != kEndOfFileMark) {
      currentChar = next;
      ++inPosition_;
    } else {
      ReadAtStop();
    }
  }

  /// True when no byte of the source is left, when the next byte is 0x1A, or while a
  /// failure is pending.
  bool AtEnd() {
    // The buffer always ends in a 0x1A, so one compare settles the common case.
    if (inBuffer_[inPosition_] != kEndOfFileMark) return false;
    return inPosition_ < inEnd_ || !Refill() || inBuffer_[inPosition_] == kEndOfFileMark;
  }

  /// Whether currentChar came from the source (false for the 0x1A of the end).
  bool CurrentCharFromSource() const { return readFromSource_; }

  // lineText and column in step: ReadChar counts the look-ahead, so every blank put into
  // the piece moves it one column on.

  /// Takes the word (identifier letters) that begins at currentChar and returns it with its
  /// key; its text stays valid until the next read. A word that lies in the input buffer is
  /// viewed there; one that may go on past the buffer's end is assembled in wordText.
  [[gnu::noinline]] WordKey TakeWord() {
    WordKey word = TakeBufferedWord();
    return word.length != 0 ? word : TakeWordSlowly();
  }

  /// TakeWord for the common word, which lies in the input buffer with 16 bytes or more
  /// behind its start; for any other it takes nothing and returns a key of length 0.
  [[gnu::always_inline]] WordKey TakeBufferedWord() {
    // While currentChar came from the buffer it is the byte before inPosition_.
    if (!readFromSource_ || inPosition_ == 0) return {};
    using namespace word_key;
    // The word is read 16 bytes at a time and hashed chunk by chunk as it is read. Bytes
    // are read only where all of them are text of the buffer or the 0x1A behind it.
    const char* buffer = inBuffer_.get();
    std::size_t begin = inPosition_ - 1;
    std::size_t end = begin;
    std::uint64_t hash = kSeed;
    while (end + 16 <= inEnd_ + 1) {
      unsigned letters = LetterRun16(buffer + end);
      std::uint64_t chunk = Load8(buffer + end);
      if (letters >= 8) {
        hash = Mix(hash, chunk & kFoldLetters);
        chunk = Load8(buffer + end + 8);
        if (letters == 16) {
          hash = Mix(hash, chunk & kFoldLetters);
          end += 16;
          continue;
        }
        letters -= 8;
        end += 8;
      }
      // The letters in front of the byte that ends the word make the last chunk.
      std::uint64_t tail = chunk & kFoldFirstBytes[letters];
      end += letters;
      // Unless the source is exhausted, the next block may continue a word that reaches
      // the buffer's end; otherwise the read below refills nothing, and the word's bytes
      // stay where they are.
      if (end >= inEnd_ && !sourceExhausted_) return {};
      std::size_t length = end - begin;
      currentChar = inBuffer_[end - 1];
      inPosition_ = end;
      column = static_cast<std::uint8_t>(column + length - 1);
      ReadChar();  // the look-ahead behind the word
      return {buffer + begin, length, Finish(Mix(hash, tail)), tail};
    }
    return {};
  }

  /// Appends currentChar to `out` and reads the next one; returns the character taken.
  template <typename Text>
  char TakeChar(Text& out) {
    char taken = currentChar;
    // Read first: the store into `out` goes through a char pointer, after which the reader's
    // state would have to be loaded again.
    ReadChar();
    out += taken;
    return taken;
  }

  /// Puts a blank in front of the last character of lineText.
  void BlankBefore() {
    char last = lineText.back();
    lineText.back() = ' ';
    lineText += last;
    ++column;
  }

  /// Puts a blank at the end of lineText.
  void BlankAfter() {
    lineText += ' ';
    ++column;
  }

  /// Puts a blank and then `taken`, the character just read, at the end of lineText.
  void PutBlankThen(char taken) {
    const char spaced[] = {' ', taken};
    lineText.append(spaced, 2);
    ++column;
  }

  /// Puts `taken`, the character just read, and then a blank at the end of lineText.
  void PutThenBlank(char taken) {
    const char spaced[] = {taken, ' '};
    lineText.append(spaced, 2);
    ++column;
  }

  // Where the writer stands: the column of the look-ahead on its output line, the line's
  // indentation, and whether the piece begins a new line. The reader moves the column as
  // it reads; only the line start, the writer and the calls below move anything else.

  /// The column of the look-ahead on its output line.
  std::uint8_t Column() const { return column; }
  /// The indentation of the current output line.
  std::uint8_t LineIndent() const { return lineIndent; }
  /// Whether the piece being assembled begins a new line.
  bool NewLineDue() const { return newLineDue; }

  /// The next piece goes on the current line, unless StartLine or a rule moves it.
  void KeepLine() { newLineDue = false; }

  /// The piece moves to a new line indented by `indent`, with what it holds so far.
  void MoveToNewLine(std::uint8_t indent) {
    newLineDue = true;
    column = static_cast<std::uint8_t>(column - lineIndent + indent);
    lineIndent = indent;
  }

  /// The current line's indentation becomes `indent`, for the lines that follow it; its
  /// pieces keep their columns.
  void SetLineIndent(std::uint8_t indent) { lineIndent = indent; }

  /// Puts the writer where a piece read before stood: at `at` on a line indented by
  /// `indent`, which the piece begins when `newLine`.
  void PlaceAt(std::uint8_t at, std::uint8_t indent, bool newLine) {
    column = at;
    lineIndent = indent;
    newLineDue = newLine;
  }

  /// Reads past the blanks and tabs at currentChar, counting them in lineIndent (a tab
  /// counts 8 columns).
  void SkipLeadingBlanks() {
    while (currentChar == ' ' || currentChar == '\t') {
      // The blanks and tabs that follow in the buffer are read in one local loop (the 0x1A
      // at the buffer's end stops it), as ReadChar would read them one by one; a blank or
      // tab always came from the source. The read after it may refill the buffer and yield
      // another blank.
      std::uint8_t indent = lineIndent;
      std::uint8_t at = column;
      std::size_t position = inPosition_;
      char current = currentChar;
      char previous = previousChar;
      for (;;) {
        indent += current == '\t' ? kTabWidth : 1;
        char next = inBuffer_[position];
        if (next != ' ' && next != '\t') break;
        previous = current;
        current = next;
        ++position;
        ++at;
      }
      lineIndent = indent;
      column = at;
      inPosition_ = position;
      currentChar = current;
      previousChar = previous;
      ReadChar();  // what follows the blanks
    }
  }

  /// Takes the blanks and digits (plain code) from currentChar on into lineText while input
  /// is left after them, as TakeChar would one by one, and notes a number where a digit
  /// follows no letter or digit. currentChar is plain code. Returns false when the input
  /// ends at currentChar, which is then left as it is.
  [[gnu::always_inline]] bool TakePlainCode() {
    const char* buffer = inBuffer_.get();
    std::size_t position = inPosition_;
    char taken = currentChar;
    char next = buffer[position];
    if (!IsPlainCode(next)) {
      // Most runs are one blank between two tokens. The 0x1A at the buffer's end, or one
      // in the text, leaves the case to the byte-by-byte loop.
      if (next == kEndOfFileMark) return TakePlainCodeByBytes();
      if (taken != ' ' && DigitStartsNumber(previousChar)) {
        tokenBefore = TokenBefore::Number;
      }
      // The piece's byte goes first: the reader's state stored after it stays known to
      // the caller's code, which a store through a char pointer would make it read again.
      lineText.push_back(taken);
      previousChar = taken;
      currentChar = next;
      inPosition_ = position + 1;
      ++column;
      return true;
    }
    // A longer run is scanned in the buffer (the 0x1A at its end stops the scan); the
    // byte that stops it becomes the look-ahead. Inside the run a digit begins a number
    // where it follows a blank (DigitStartsNumber(' ')).
    bool number = taken == ' ' ? next != ' ' : DigitStartsNumber(previousChar);
    bool afterBlank = next == ' ';
    std::size_t end = position + 1;
    for (;; ++end) {
      char c = buffer[end];
      if (!IsPlainCode(c)) break;
      bool blank = c == ' ';
      number |= afterBlank & !blank;
      afterBlank = blank;
    }
    char stop = buffer[end];
    // The run may go on after a refill, or the text may end in it; and the look-ahead
    // must lie in front of inPosition_.
    if (stop == kEndOfFileMark || position == 0) return TakePlainCodeByBytes();
    if (number) tokenBefore = TokenBefore::Number;
    std::size_t count = end - position + 1;
    lineText.append(buffer + position - 1, count);
    previousChar = buffer[end - 1];
    currentChar = stop;
    inPosition_ = end + 1;
    column = static_cast<std::uint8_t>(column + count);
    return true;
  }

  /// Takes the text of a string or comment from currentChar on into lineText while input is
  /// left, up to the next character that may end it (IsQuotedRunStop), as TakeRun would.
  void TakeQuotedText() {
    while (!IsQuotedRunStop(currentChar) && !AtEnd()) {
      // The look-ahead and the bytes after it up to a stop are taken at once, the look-ahead
      // lying in front of them; the stop becomes the look-ahead, or, where a 0x1A stops the
      // scan, the byte before it does, and the read after that decides.
      const char* buffer = inBuffer_.get();
      std::size_t start = inPosition_;
      if (start == 0) {
        TakeChar(lineText);
        continue;
      }
      std::size_t last = start + FindQuotedScanStop(buffer + start);
      if (buffer[last] == kEndOfFileMark) --last;  // start <= last: AtEnd saw no 0x1A at start
      std::size_t count = last - start + 1;
      lineText.append(buffer + start - 1, count);
      previousChar = last > start ? buffer[last - 1] : currentChar;
      currentChar = buffer[last];
      inPosition_ = last + 1;
      column = static_cast<std::uint8_t>(column + count);
    }
  }

  /// Appends currentChar to `out` and reads on while `isStop` does not hold for
  /// currentChar, and, when `stopAtEnd`, while input is left. Runs that lie in the input
  /// buffer are copied at once.
  template <typename Text, typename IsStop>
  void TakeRun(Text& out, IsStop isStop, bool stopAtEnd);

  /// The bytes after the look-ahead that the input buffer holds. The text ends at the
  /// first 0x1A among them (the buffer's own 0x1A after the last): nothing from there on
  /// may be taken.
  std::string_view BufferedAhead() const {
    return {inBuffer_.get() + inPosition_, inEnd_ - inPosition_};
  }

  /// Appends currentChar and the next `count` - 1 characters to `out`, as `count` calls
  /// of TakeChar would; 1 <= `count` <= the bytes of BufferedAhead before its first 0x1A.
  template <typename Text>
  void TakeBuffered(Text& out, std::size_t count) {
    out += currentChar;
    out.append(inBuffer_.get() + inPosition_, count - 1);
    SkipBuffered(count);
  }

  /// Reads on `count` characters, as `count` calls of ReadChar would, under the same
  /// condition as TakeBuffered; the characters passed over go nowhere.
  void SkipBuffered(std::size_t count) {
    const char* ahead = inBuffer_.get() + inPosition_;
    previousChar = count > 1 ? ahead[count - 2] : currentChar;
    currentChar = ahead[count - 1];
    readFromSource_ = true;
    inPosition_ += count;
    column = static_cast<std::uint8_t>(column + count);
  }

  /// Whether the input ends right after the first character a pass has taken. The piece
  /// loop would then never start, so that character, when the source gave one, is
  /// written by itself.
  bool EndsAtStart();

  /// Consumes the line end at currentChar and the next line's leading blanks and tabs, and
  /// sets the new line's indentation from the top of the block stack.
  void StartLine();

  /// The one place that puts a line break and indentation into the text: writes lineText,
  /// with what must come before it, and updates recentText. With a `wrap` break it also
  /// sets column to where the look-ahead stands on the new line. Of the text it reads, a
  /// pass removes nothing: it inserts blanks, line breaks and, where a break parts a
  /// string, the quote that closes it and the "+'" that continues it, and replaces the
  /// blanks and tabs that begin a line. At the end of the input the look-ahead character
  /// goes at the end of the piece, unless the pass wrote the piece late and `last` is
  /// false: then it belongs to a later piece.
  void WritePiece(PieceStart start = PieceStart::Anywhere, WrapBreak wrap = WrapBreak::None,
                  bool last = true) {
    if (wrap == WrapBreak::None) {
      WritePieceInPlace(start, last);
    } else {
      WriteMovedPiece(wrap, last);
    }
  }

  /// Writes out what is still buffered; returns ioError.
  std::uint16_t Flush();

  /// The byte of recentText `back` places before its end (0 is the last one); 0 past
  /// its start or past the last RecentText::kKept bytes.
  char RecentBack(std::size_t back) const {
    if (back >= recentText.size() || back >= lineText.Written()) return 0;
    return lineText.start_[-1 - static_cast<std::ptrdiff_t>(back)];
  }

  /// recentText as far as its bytes are kept.
  std::string RecentTextKept() const;

 private:
  static constexpr std::size_t kOutputFlushSize = 64 * 1024;

  std::uint8_t column = 0;
  std::uint8_t lineIndent = 0;
  bool newLineDue = false;

  void WritePieceInPlace(PieceStart start, bool last) {
    if (last && AtEnd()) lineText += currentChar;
    // Most pieces go on their line with nothing in front of them; a line break without a
    // comment column asks nothing more.
    if (newLineDue) {
      if (options.commentColumnSet) {
        PutPrefix(start);
      } else {
        lineText.PutInFront(true, lineIndent);
      }
    } else if (options.commentColumnSet) {
      PutPrefix(start);
    }
    // The bytes stay in the buffer after a failure too, for the rules that look back;
    // Flush writes nothing more then.
    recentText.Append(lineText.size());
    lineText.Commit();
    if (lineText.WrittenFull()) Flush();
  }
  /// Puts the line break and indentation, or the blanks to the comment column, in front of
  /// the piece in lineText.
  void PutPrefix(PieceStart start);
  /// Whether lineText begins with "{" or "(*", which open a comment.
  bool OpensComment() const;
  void WriteMovedPiece(WrapBreak wrap, bool last);
  /// TakeWord for a word that lies within 16 bytes of the buffer's end or may go on past it.
  WordKey TakeWordSlowly() {
    if (readFromSource_ && inPosition_ > 0) {
      std::size_t begin = inPosition_ - 1;
      std::size_t end = inPosition_;
      // The 0x1A at the buffer's end stops the scan.
      while (IsIdentifierLetter(inBuffer_[end])) ++end;
      if (end < inEnd_ || sourceExhausted_) {
        std::size_t length = end - begin;
        currentChar = inBuffer_[end - 1];
        inPosition_ = end;
        column = static_cast<std::uint8_t>(column + length - 1);
        ReadChar();  // the look-ahead behind the word
        return MakeWordKey({inBuffer_.get() + begin, length});
      }
    }
    wordText.clear();
    TakeRun(
        wordText, [](char c) { return !IsIdentifierLetter(c); }, false);
    return MakeWordKey(wordText);
  }
  bool Refill();
  /// Puts the 0x1A at inEnd_ and sets the padding behind it.
  void MarkEnd();
  void ReadAtStop();
  /// TakePlainCode one byte at a time, where a 0x1A in the buffer may end the run: the
  /// end of the buffer, which a refill may continue, or of the text.
  bool TakePlainCodeByBytes();
  /// StartLine's reading when the line end, the blanks and tabs after it and the
  /// character after them lie in the input buffer; false, having read nothing, otherwise.
  bool SkipLineEndInBuffer();
  /// StartLine's reading byte by byte, which may refill the buffer, then IndentLine.
  void ReadLineEnd();
  /// Sets the new line's indentation from the top of the block stack, or keeps the one
  /// its blanks and tabs gave outside blocks.
  void IndentLine();
  // Nothing more is read: after a 0x1A in the text, or after a failure. The bytes behind
  // the new end were read or set before, so the padding needs nothing.
  void EndTextHere() {
    inEnd_ = inPosition_;
    inBuffer_[inEnd_] = kEndOfFileMark;
    sourceExhausted_ = true;
  }

  ByteSource* source_ = nullptr;
  ByteSink* sink_ = nullptr;
  std::unique_ptr<char[]> inBuffer_;  // once bound, inBuffer_[inEnd_] is always 0x1A
  std::size_t inPosition_ = 0;
  std::size_t inEnd_ = 0;
  bool sourceExhausted_ = false;
  bool readFromSource_ = false;
  // The written text before this has gone to the sink (lineText holds the buffer).
  std::size_t outFlushed_ = 0;
};

inline std::size_t RecentText::size() const {
  if (lastPiece_ >= kMinimumWindow) return lastPiece_;
  // Until the first flush the buffer holds every byte written; from then on it holds at
  // least kKept of them, more than the shortest window.
  std::size_t written = written_->Written();
  return written < kMinimumWindow ? written : kMinimumWindow;
}

template <typename Text, typename IsStop>
void FormatterState::TakeRun(Text& out, IsStop isStop, bool stopAtEnd) {
  while (!isStop(currentChar) && !(stopAtEnd && AtEnd())) {
    // The buffered bytes that neither stop the run nor end the input can be taken in one
    // step; the last of them becomes the look-ahead.
    std::size_t start = inPosition_;
    std::size_t end = start;
    // The 0x1A at the buffer's end stops the scan.
    while (!isStop(inBuffer_[end]) && inBuffer_[end] != kEndOfFileMark) ++end;
    std::size_t count = end - start;
    if (count == 0) {
      TakeChar(out);
      continue;
    }
    if (start > 0) {
      out.append(inBuffer_.get() + start - 1, count);  // the look-ahead is the byte before
    } else {
      out += currentChar;
      out.append(inBuffer_.get() + start, count - 1);
    }
    previousChar = count > 1 ? inBuffer_[end - 2] : currentChar;
    currentChar = inBuffer_[end - 1];
    readFromSource_ = true;
    inPosition_ = end;
    column = static_cast<std::uint8_t>(column + count);
  }
}

}  // namespace kempt
