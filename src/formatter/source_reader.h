// The reader of a pass: the input buffer, the look-ahead character, and the runs of
// characters taken from the buffer at once (a word, plain code, the text of a string or
// comment, anything up to a stop), found 8 or 16 bytes at a time. It knows nothing of
// columns or rules: it counts the characters it reads, and the state of the pass turns
// that count into the column of the look-ahead.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "formatter/char_classes.h"
#include "formatter/lexical_rules.h"
#include "formatter/piece_text.h"
#include "keywords/word_key.h"
#include "platform/byte_block.h"
#include "platform/byte_runs.h"
#include "platform/byte_stream.h"
#include "platform/text_bytes.h"

namespace kempt {

inline constexpr std::uint8_t kTabWidth = 8;  // a leading tab always counts 8 columns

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

/// Reads one source for a pass. A read failure leaves its status number in ReadError();
/// from then on, as after EndText, every read yields 0x1A and AtEnd is true.
class SourceReader {
 public:
  char currentChar = 0;   // the look-ahead character
  char previousChar = 0;  // the character read before currentChar

  /// Binds the reader to `source`, the look-ahead not read yet; the buffer is made at the
  /// first bind and kept by every later one.
  void BindSource(ByteSource& source);

  /// The characters read since the bind, modulo 256, but for those of a line end read by
  /// SkipLineEndInBuffer: each read moves the look-ahead one column on.
  std::uint8_t ReadCount() const { return read_; }

  /// The offset of currentChar in the source, once a byte has been read.
  std::size_t SourceOffset() const { return bufferOffset_ + inPosition_ - 1; }

  /// Reads the next byte into currentChar (0x1A past the end or after a failure). A text
  /// ends at its first 0x1A: once that byte has been read, nothing after it is.
  void ReadChar() {
    previousChar = currentChar;
    ++read_;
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

  /// The byte behind the look-ahead, 0x1A when the text ends at the look-ahead; reads
  /// nothing, but may refill the buffer as AtEnd does.
  char ByteAfterLookAhead() { return AtEnd() ? kEndOfFileMark : inBuffer_[inPosition_]; }

  /// Whether currentChar came from the source (false for the 0x1A of the end).
  bool CurrentCharFromSource() const { return readFromSource_; }

  /// The status number of the read failure that ended the source early, or 0.
  std::uint16_t ReadError() const { return readError_; }

  /// Nothing more is read: after a 0x1A in the text, or after a failure. The bytes behind
  /// the new end were read or set before, so the padding needs nothing.
  void EndText() {
    inEnd_ = inPosition_;
    inBuffer_[inEnd_] = kEndOfFileMark;
    sourceExhausted_ = true;
  }

  /// Takes the word (identifier letters) that begins at currentChar and returns it with its
  /// key; its text stays valid until the next read. A word that lies in the input buffer is
  /// viewed there; one that may go on past the buffer's end is assembled in wordText_.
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
      read_ = static_cast<std::uint8_t>(read_ + length - 1);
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

  /// Reads past the blanks and tabs at currentChar; returns how many columns they make (a
  /// tab counts 8), modulo 256.
  std::uint8_t SkipBlanks() {
    std::uint8_t indent = 0;
    while (currentChar == ' ' || currentChar == '\t') {
      // The blanks and tabs that follow in the buffer are read in one local loop (the 0x1A
      // at the buffer's end stops it), as ReadChar would read them one by one; a blank or
      // tab always came from the source. The read after it may refill the buffer and yield
      // another blank.
      std::uint8_t at = read_;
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
      read_ = at;
      inPosition_ = position;
      currentChar = current;
      previousChar = previous;
      ReadChar();  // what follows the blanks
    }
    return indent;
  }

  /// Takes the blanks and digits (plain code) from currentChar on into `out` while input is
  /// left after them, as TakeChar would one by one, and calls `noteNumber()` where a digit
  /// begins a number (DigitStartsNumber). currentChar is plain code. Returns false when the
  /// input ends at currentChar, which is then left as it is.
  template <typename NoteNumber>
  [[gnu::always_inline]] bool TakePlainRun(PieceText& out, NoteNumber noteNumber);

  /// Takes the text of a string or comment from currentChar on into `out` while input is
  /// left, up to the next character that may end it (IsQuotedRunStop), as TakeRun would.
  void TakeQuotedRun(PieceText& out);

  /// Appends currentChar to `out` and reads on while `isStop` does not hold for
  /// currentChar, and, when `stopAtEnd`, while input is left. Runs that lie in the input
  /// buffer are copied at once.
  template <typename Text, typename IsStop>
  void TakeRun(Text& out, IsStop isStop, bool stopAtEnd);

  /// The bytes after the look-ahead that the input buffer holds. The text ends at the
  /// first 0x1A among them (the buffer's own 0x1A after the last), and 15 bytes behind
  /// that may be read (CountBlanks, FindQuotedScanStop): nothing from there on may be
  /// taken.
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
    read_ = static_cast<std::uint8_t>(read_ + count);
  }

  /// Reads past the line end at currentChar and the next line's leading blanks and tabs
  /// when all of them and the character after them lie in the input buffer, and puts in
  /// `indent` the columns of the blanks and tabs; false, having read nothing, otherwise.
  /// They are left out of ReadCount: a line start sets the column afresh.
  [[gnu::always_inline]] bool SkipLineEndInBuffer(std::uint8_t& indent);

  /// Reads past the line end at currentChar and the next line's leading blanks and tabs
  /// byte by byte, which may refill the buffer; returns the columns of the blanks and
  /// tabs.
  std::uint8_t ReadLineEnd();

 private:
  /// TakeWord for a word that lies within 16 bytes of the buffer's end or may go on past it.
  WordKey TakeWordSlowly();
  bool Refill();
  /// Puts the 0x1A at inEnd_ and sets the padding behind it.
  void MarkEnd();
  void ReadAtStop();
  /// TakePlainRun one byte at a time, where a 0x1A in the buffer may end the run: the end
  /// of the buffer, which a refill may continue, or of the text.
  template <typename NoteNumber>
  [[gnu::noinline]] bool TakePlainRunByBytes(PieceText& out, NoteNumber noteNumber) {
    while (IsPlainCode(currentChar)) {
      if (AtEnd()) return false;
      if (currentChar != ' ' && DigitStartsNumber(previousChar)) noteNumber();
      TakeChar(out);
    }
    return true;
  }

  std::string wordText_;  // a word that TakeWord could not view in the input buffer
  ByteSource* source_ = nullptr;
  std::unique_ptr<char[]> inBuffer_;  // once bound, inBuffer_[inEnd_] is always 0x1A
  std::size_t inPosition_ = 0;
  std::size_t inEnd_ = 0;
  std::size_t bufferOffset_ = 0;  // of the buffer's first byte in the source
  bool sourceExhausted_ = false;
  bool readFromSource_ = false;
  std::uint8_t read_ = 0;  // ReadCount
  std::uint16_t readError_ = 0;
};

template <typename NoteNumber>
[[gnu::always_inline]] inline bool SourceReader::TakePlainRun(PieceText& out,
                                                              NoteNumber noteNumber) {
  const char* buffer = inBuffer_.get();
  std::size_t position = inPosition_;
  char taken = currentChar;
  char next = buffer[position];
  if (!IsPlainCode(next)) {
    // Most runs are one blank between two tokens. The 0x1A at the buffer's end, or one
    // in the text, leaves the case to the byte-by-byte loop.
    if (next == kEndOfFileMark) return TakePlainRunByBytes(out, noteNumber);
    if (taken != ' ' && DigitStartsNumber(previousChar)) noteNumber();
    // The piece's byte goes first: the reader's state stored after it stays known to
    // the caller's code, which a store through a char pointer would make it read again.
    out.push_back(taken);
    previousChar = taken;
    currentChar = next;
    inPosition_ = position + 1;
    ++read_;
    return true;
  }
  // A longer run is scanned in the buffer (the 0x1A at its end stops the scan); the
  // byte that stops it becomes the look-ahead. Inside the run a digit begins a number
  // where it follows a blank (DigitStartsNumber(' ')).
  bool startsNumber = taken == ' ' ? next != ' ' : DigitStartsNumber(previousChar);
  bool afterBlank = next == ' ';
  std::size_t end = position + 1;
  for (;; ++end) {
    char c = buffer[end];
    if (!IsPlainCode(c)) break;
    bool blank = c == ' ';
    startsNumber |= afterBlank & !blank;
    afterBlank = blank;
  }
  char stop = buffer[end];
  // The run may go on after a refill, or the text may end in it; and the look-ahead
  // must lie in front of inPosition_.
  if (stop == kEndOfFileMark || position == 0) return TakePlainRunByBytes(out, noteNumber);
  if (startsNumber) noteNumber();
  std::size_t count = end - position + 1;
  out.append(buffer + position - 1, count);
  previousChar = buffer[end - 1];
  currentChar = stop;
  inPosition_ = end + 1;
  read_ = static_cast<std::uint8_t>(read_ + count);
  return true;
}

[[gnu::always_inline]] inline bool SourceReader::SkipLineEndInBuffer(std::uint8_t& indent) {
  // The line end is the look-ahead, so nothing of it or of the blanks after it has been
  // read: they are scanned where they lie.
  const char* buffer = inBuffer_.get();
  std::size_t from = inPosition_;
  std::size_t at = from;
  if (currentChar == '\r' && buffer[at] == '\n') ++at;
  std::size_t blanks = CountBlanks(buffer + at);
  at += blanks;
  std::uint8_t columns = static_cast<std::uint8_t>(blanks);  // wraps at 256 as a sum of ones
  while (buffer[at] == ' ' || buffer[at] == '\t') {
    columns = static_cast<std::uint8_t>(columns + (buffer[at] == '\t' ? kTabWidth : 1));
    ++at;
  }
  // The 0x1A at the buffer's end or in the text: a refill or the end of the text decides.
  char next = buffer[at];
  if (next == kEndOfFileMark) return false;
  previousChar = at > from ? buffer[at - 1] : currentChar;
  currentChar = next;
  inPosition_ = at + 1;
  indent = columns;
  return true;
}

template <typename Text, typename IsStop>
void SourceReader::TakeRun(Text& out, IsStop isStop, bool stopAtEnd) {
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
    read_ = static_cast<std::uint8_t>(read_ + count);
  }
}

}  // namespace kempt
