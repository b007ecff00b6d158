#include "formatter/wrap_pass.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "formatter/char_classes.h"
#include "formatter/formatter_state.h"
#include "formatter/wrap_scanner.h"
#include "platform/byte_block.h"
#include "platform/byte_runs.h"
#include "platform/dialect.h"
#include "platform/text_bytes.h"

namespace kempt {
namespace {

// The classes of bytes the pieces are cut by.
constexpr std::uint8_t kBreakChar = 1;  // a piece may end at these
constexpr std::uint8_t kLineEnd = 2;
constexpr std::uint8_t kEndOfTextByte = 4;

constexpr std::array<std::uint8_t, 256> MakeWrapClasses() {
  std::array<std::uint8_t, 256> table{};
  for (char c : {' ', '*', '+', ',', '-', '.', '/', ';', '='}) {
    table[static_cast<unsigned char>(c)] = kBreakChar;
  }
  table['\r'] = kLineEnd;
  table['\n'] = kLineEnd;
  table[static_cast<unsigned char>(kEndOfFileMark)] = kEndOfTextByte;
  return table;
}

constexpr std::array<std::uint8_t, 256> kWrapClasses = MakeWrapClasses();

std::uint8_t WrapClass(char c) {
  return kWrapClasses[static_cast<unsigned char>(c)];
}

bool IsWrapBreakChar(char c) {
  return WrapClass(c) == kBreakChar;
}

constexpr std::size_t kBlock = byte_block::kSize;

/// The last characters of the line in front of the piece, for the token rules.
struct Behind {
  char c1 = 0, c2 = 0, c3 = 0;  // c1 is the character just before the piece
  void Push(char c) {
    c3 = c2;
    c2 = c1;
    c1 = c;
  }
};

/// Whether a break between `behind` and `piece` would split a token: a real number after
/// its point or exponent sign, the "*)" of a comment, or ".)".
bool SplitsToken(const Behind& behind, std::string_view piece) {
  char first = piece.empty() ? 0 : piece[0];
  if (first == ')' && (behind.c1 == '*' || behind.c1 == '.')) return true;
  if (!IsDigit(first)) return false;
  if (behind.c1 == '.' && IsDigit(behind.c2)) return true;
  return (behind.c1 == '+' || behind.c1 == '-') && (behind.c2 == 'e' || behind.c2 == 'E') &&
         IsDigit(behind.c3);
}

/// What the break in front of a piece depends on, noted when the piece was read.
struct PieceFacts {
  std::uint8_t column = 0;  // the length of the line with the piece, as it was read
  std::uint8_t lineIndent = 0;
  std::uint8_t keptIndent = 0;  // the indentation of the source line it stands on
  std::size_t offset = 0;       // of its first character in the source
  bool newLine = false;         // the piece begins a line
  bool firstOfLine = false;
  bool startsInString = false;
  bool startsInLiteral = false;  // or in a directive or line comment: nothing opens a comment
  bool startsInCode = false;     // a "//" there opens a comment
  bool breakAllowed = false;
  bool afterProgram = false;   // it stands after the end of the program
  std::uint32_t constant = 0;  // the string constant it starts in
};

/// Decides the break in front of each piece and writes it. A piece may be written after
/// later pieces have been read (while it is not yet known whether a literal may be
/// parted); the columns noted then are moved by the breaks put in front of the pieces
/// before it.
class PieceWriter {
 public:
  explicit PieceWriter(FormatterState& state)
      : state_(state), lastColumn_(static_cast<std::uint8_t>(state.options.lineLength - 1)) {}

  /// The break in front of the piece in lineText. `mayPartString`: a break inside a
  /// string literal may part it into two joined by "+".
  WrapBreak Decide(const PieceFacts& facts, bool mayPartString) const {
    std::string_view piece = state_.lineText.view();
    // A comment behind code is measured with the comment column's blanks put in front of it.
    unsigned end = ColumnOf(facts);
    if (state_.options.commentColumnSet && !facts.newLine) {
      end += static_cast<unsigned>(
          state_.CommentColumnBlanksAfterCode(Start(facts), state_.currentChar));
    }
    if (end <= lastColumn_ || facts.firstOfLine || !facts.breakAllowed ||
        SplitsToken(behind_, piece)) {
      return WrapBreak::None;
    }
    // A quote that begins a piece inside a literal closes it, unless it is the first half
    // of a doubled quote. Glued to a #13 or ^M it cannot be parted from them, and followed
    // by nothing but blanks it would leave a line of blanks behind it.
    bool endsLiteral = facts.startsInString && !piece.empty() && piece[0] == '\'';
    bool doubledQuote = endsLiteral && piece.size() > 1 && piece[1] == '\'';
    bool gluedConstant = endsLiteral && piece.size() > 1 && (piece[1] == '#' || piece[1] == '^');
    bool onlyBlanksAfter = endsLiteral && piece.find_first_not_of(' ', 1) == std::string_view::npos;
    if (gluedConstant || onlyBlanksAfter) return WrapBreak::None;
    if (endsLiteral && !doubledQuote) return WrapBreak::AfterClosingQuote;
    // After the program only the characters count: a quote there delimits no literal that
    // "+'" could continue.
    if (facts.startsInString) {
      if (!mayPartString || facts.afterProgram) return WrapBreak::None;
      // A part too long for the new line stays where it is: the next run would break the
      // new line once more, between the "+" that continues the literal and the part,
      // leaving the "+" by itself.
      bool fitsMoved = static_cast<std::size_t>(NewLineIndent(facts, WrapBreak::InString)) +
                           state_.ContinuingColumns() + piece.size() <=
                       lastColumn_;
      return fitsMoved ? WrapBreak::InString : WrapBreak::None;
    }
    return WrapBreak::InCode;
  }

  /// Writes the piece in lineText with the break it gets; `last` is false when later
  /// pieces have been read already.
  void Write(const PieceFacts& facts, bool mayPartString, bool last) {
    WrapBreak wrap = Decide(facts, mayPartString);
    state_.PlaceAt(ColumnOf(facts), facts.lineIndent, facts.newLine);
    if (wrap != WrapBreak::None) {
      std::uint8_t indent = NewLineIndent(facts, wrap);
      state_.SetLineIndent(indent);
      lineBreaks_.push_back({facts.offset, indent});
    }
    // The token rules look at what stands on the line in front of the next piece.
    std::string_view piece = state_.lineText.view();
    if (facts.newLine) behind_ = Behind();
    std::size_t lineStart = 0;
    if (wrap != WrapBreak::None) {
      behind_ = Behind();
      if (wrap == WrapBreak::InString) {
        behind_.Push('+');
        behind_.Push('\'');
      }
      if (wrap == WrapBreak::AfterClosingQuote) lineStart = 1;
    }
    for (std::size_t i = std::max(lineStart, piece.size() < 3 ? 0 : piece.size() - 3);
         i < piece.size(); ++i) {
      behind_.Push(piece[i]);
    }
    state_.WritePiece(Start(facts), wrap, last);
    if (state_.options.commentColumnSet && wrap == WrapBreak::None) {
      state_.CountCommentColumnBlanks();
    }
    if (!last) shift_ = static_cast<std::uint8_t>(state_.Column() - facts.column);
  }

  /// The indentation of the line that the break `wrap` in front of the piece starts: where
  /// the last pass indents it, when that is deeper than the indentation of the line it
  /// comes from, so that the text measured to fit there fits as it is written. The first
  /// pass noted that indentation at each point of its output, which this pass reads.
  std::uint8_t NewLineIndent(const PieceFacts& facts, WrapBreak wrap) const {
    std::size_t at = facts.offset + (wrap == WrapBreak::AfterClosingQuote ? 1 : 0);
    return std::max(facts.keptIndent,
                    static_cast<std::uint8_t>(state_.breakIndents.At(at) + blockShift_));
  }

  /// The breaks put into the current line: the offset of the piece each is in front of, and
  /// the new line's indentation.
  const std::vector<std::pair<std::size_t, std::uint8_t>>& LineBreaks() const {
    return lineBreaks_;
  }
  void ForgetLineBreaks() { lineBreaks_.clear(); }

  /// How much deeper than the first pass the last one indents the lines read now.
  void SetBlockShift(std::uint8_t shift) { blockShift_ = shift; }

  /// Inside a literal or a directive a brace or "(*" opens no comment, and comment-column
  /// blanks there would change the literal's value or the directive.
  // Inside a literal, a directive or a line comment a brace or "(*" opens no comment, and
  // comment-column blanks there would change the literal's value or the directive; in code
  // a "//" opens one too.
  static PieceStart Start(const PieceFacts& facts) {
    return facts.startsInLiteral ? PieceStart::InLiteral
           : facts.startsInCode  ? PieceStart::Code
                                 : PieceStart::Anywhere;
  }

  /// The column a piece may end at and stay on its line.
  std::uint8_t LastColumn() const { return lastColumn_; }

  /// The pieces read late have all been written.
  void EndLateWrites() { shift_ = 0; }

 private:
  std::uint8_t ColumnOf(const PieceFacts& facts) const {
    return facts.newLine ? facts.column : static_cast<std::uint8_t>(facts.column + shift_);
  }

  FormatterState& state_;
  const std::uint8_t lastColumn_;
  Behind behind_;
  std::uint8_t shift_ = 0;  // how far breaks moved the pieces read after them
  std::uint8_t blockShift_ = 0;
  std::vector<std::pair<std::size_t, std::uint8_t>> lineBreaks_;
};

/// The blocks opened behind a break the pass puts in: the last pass indents such a block's
/// lines from the new line, deeper than the first pass had them, and the pass measures
/// them there. A block's lines are those after its line that the first pass indents
/// deeper than that line.
class MovedBlocks {
 public:
  /// At the end of a line indented by `lineIndent` in the first pass's output, at offset
  /// `lineEnd`: a block opened behind the last break before it, on the line, is moved.
  void EndLine(const PieceWriter& writer, const BreakIndents& notes, std::size_t lineEnd,
               std::uint8_t lineIndent) {
    const auto& breaks = writer.LineBreaks();
    std::size_t end = lineEnd;
    for (std::size_t i = breaks.size(); i-- > 0;) {
      // The block's first piece in that pass may begin with the blank the break replaces.
      std::size_t from = breaks[i].first == 0 ? 0 : breaks[i].first - 1;
      if (breaks[i].second > lineIndent && notes.OpensBetween(from, end, lineIndent)) {
        // Only a block still open at the line's end has lines below (at the line end
        // itself a BEGIN on the next line may have noted its own place).
        if (regions_.size() < kMostRegions && notes.At(lineEnd - 1) > lineIndent) {
          regions_.push_back(
              {lineIndent, static_cast<std::uint8_t>(breaks[i].second - lineIndent)});
        }
        return;
      }
      end = from;
    }
  }

  /// How much deeper the last pass indents a line that the first pass indents by
  /// `lineIndent`.
  std::uint8_t ShiftOfLine(std::uint8_t lineIndent) {
    while (!regions_.empty()) {
      Region& region = regions_.back();
      if (lineIndent > region.from) {
        region.stage = Stage::Inside;
        return region.shift;
      }
      // A BEGIN right below the block's line takes the block's place, at its indentation,
      // and so does the END that closes it.
      if (lineIndent == region.from && region.stage != Stage::Closed) {
        region.stage = region.stage == Stage::Fresh ? Stage::Begun : Stage::Closed;
        if (region.stage == Stage::Begun || region.begun) {
          region.begun = true;
          return region.shift;
        }
      }
      regions_.pop_back();
    }
    return 0;
  }

  bool empty() const { return regions_.empty(); }

 private:
  static constexpr std::size_t kMostRegions = 32;
  enum class Stage : std::uint8_t {
    Fresh,   // no line read below the block's line yet
    Begun,   // the line right below it stands at its indentation (a BEGIN)
    Inside,  // a line deeper than the block's line has been read
    Closed,  // a line at its indentation after lines inside it (the END of that BEGIN)
  };
  struct Region {
    std::uint8_t from;   // the first pass's indentation of the line the block opened on
    std::uint8_t shift;  // how much deeper the last pass indents its lines
    Stage stage = Stage::Fresh;
    bool begun = false;  // a BEGIN took the block's place
  };
  std::vector<Region> regions_;
};

/// Pieces read while it is open whether a literal may be parted: until the token after its
/// string constant is read.
struct HeldPieces {
  // Beyond this the constant is left whole, so that memory stays small.
  static constexpr std::size_t kMaxBytes = 4096;

  std::string text;
  std::vector<std::pair<PieceFacts, std::size_t>> pieces;  // facts and length
  std::uint32_t constant = 0;                              // whose follow is awaited

  bool empty() const { return pieces.empty(); }
  void Add(const PieceFacts& facts, std::string_view piece) {
    pieces.emplace_back(facts, piece.size());
    text += piece;
  }
};

}  // namespace

namespace {

/// The index of the first CR, LF or 0x1A among the first `count` bytes of `text`, or
/// `count` when there is none; `readable` >= `count` bytes of `text` may be read.
std::size_t FindLineEndOrStop(const char* text, std::size_t count, std::size_t readable) {
  std::size_t i = 0;
  // Sixteen bytes at a time while they can be read, though some may lie past `count`.
  for (; i < count && i + kBlock <= readable; i += kBlock) {
    byte_block::Bytes c = byte_block::Load(text + i);
    std::uint32_t bits = byte_block::Bits((c == '\r') | (c == '\n') | (c == kEndOfFileMark));
    if (bits != 0) return std::min(count, i + static_cast<std::size_t>(std::countr_zero(bits)));
  }
  while (i < count && (WrapClass(text[i]) & (kLineEnd | kEndOfTextByte)) == 0) ++i;
  return std::min(i, count);
}

/// How many characters from the look-ahead on make whole pieces that all end at or before
/// `lastColumn`, so that none of them is moved: up to the line end, or else up to the
/// last piece that ends in time. Only what the input buffer holds counts. With a comment
/// column the stretch ends before a piece that may open a comment, which gets blanks in
/// front of it, and none begins with one.
std::size_t UnbrokenStretch(const FormatterState& state, std::uint8_t lastColumn) {
  std::uint8_t first = WrapClass(state.currentChar);
  if (state.Column() >= lastColumn || first == kLineEnd || first == kEndOfTextByte) return 0;
  std::string_view ahead = state.BufferedAhead();
  std::size_t limit = std::min<std::size_t>(lastColumn - state.Column(), ahead.size());
  // Position 0 is the look-ahead, position i > 0 is ahead[i - 1]. A piece ends in front
  // of position i when a break character is at i - 1 and none at i; it then ends at
  // column + i.
  auto at = [&](std::size_t i) { return i == 0 ? state.currentChar : ahead[i - 1]; };
  auto endsPiece = [&](std::size_t i) {
    return IsWrapBreakChar(at(i - 1)) && !IsWrapBreakChar(at(i));
  };
  if (state.options.commentColumnSet) {
    // A piece that may open a comment goes by itself: the blanks put in front of it move
    // what follows.
    if (state.currentChar == '{' || state.currentChar == '(' || state.currentChar == '/') return 0;
    std::size_t stretch = 0;
    for (std::size_t i = 1; i <= limit; ++i) {
      std::uint8_t classes = WrapClass(at(i));
      if (classes == kLineEnd) return i;
      if (classes == kEndOfTextByte) break;
      if (endsPiece(i)) {
        stretch = i;
        if (at(i) == '{' || at(i) == '(') break;
      }
    }
    return stretch;
  }
  std::size_t stop = FindLineEndOrStop(ahead.data(), limit, ahead.size());
  if (stop < limit && WrapClass(ahead[stop]) == kLineEnd) return stop + 1;
  for (std::size_t i = stop; i > 0; --i) {
    if (endsPiece(i)) return i;
  }
  return 0;
}

/// The lines after a line that stays whole which are copied as they stand: each begins
/// after CR LF with blanks that are its whole indentation, and ends in CR before the last
/// column; empty lines and lines of blanks among them.
struct WholeLines {
  static constexpr std::size_t kMax = 32;  // so that a piece stays small
  struct Line {
    std::size_t start;   // of the text, in the buffer after the look-ahead
    std::size_t length;  // up to the CR
  };
  Line lines[kMax];
  std::size_t count = 0;
  std::size_t taken = 0;  // characters from the look-ahead on up to the last line's CR
  std::uint8_t lastIndent = 0;
};

/// Puts into `whole` (empty) the lines that follow the CR at ahead[`lineEnd`] and that the
/// pass writes just as they stand: with no open block, StartLine gives such a line the
/// indentation it has, and none of its pieces reaches the last column.
void FindWholeLinesAfter(std::string_view ahead, std::size_t lineEnd, std::uint8_t lineLength,
                         std::uint8_t lastColumn, WholeLines& whole) {
  while (whole.count < WholeLines::kMax && ahead[lineEnd] == '\r' && lineEnd + 1 < ahead.size() &&
         ahead[lineEnd + 1] == '\n') {
    std::size_t start = lineEnd + 2;
    std::size_t blanks = CountBlanks(ahead.data() + start);  // the buffer's 0x1A stops it
    start += blanks;
    // The text (which may be empty) must begin with a character that is no blank, tab,
    // LF or 0x1A.
    if (blanks > lineLength / 2u || start >= ahead.size() ||
        (static_cast<unsigned char>(ahead[start]) <= ' ' && ahead[start] != '\r')) {
      break;
    }
    std::size_t room = std::min<std::size_t>(lastColumn - blanks + 1u, ahead.size() - start);
    std::size_t length = FindLineEndOrStop(ahead.data() + start, room, ahead.size() - start);
    if (length == room || ahead[start + length] != '\r') break;
    whole.lines[whole.count++] = {start, length};
    whole.lastIndent = static_cast<std::uint8_t>(blanks);
    lineEnd = start + length;
    whole.taken = lineEnd + 1;
  }
}

void WriteHeld(FormatterState& state, PieceWriter& writer, HeldPieces& held, bool mayPartString) {
  std::size_t offset = 0;
  for (std::size_t i = 0; i < held.pieces.size(); ++i) {
    const auto& [facts, length] = held.pieces[i];
    state.lineText.clear();
    state.lineText.append(held.text.data() + offset, length);
    offset += length;
    writer.Write(facts, mayPartString, i + 1 == held.pieces.size());
  }
  writer.EndLateWrites();
  held.pieces.clear();
  held.text.clear();
}

}  // namespace

void WrapPass(FormatterState& state) {
  state.ReadChar();
  if (state.EndsAtStart()) return;

  WrapScanner scanner(CommentsNest(state.options.dialect));
  PieceWriter writer(state);
  HeldPieces held;
  std::uint32_t leftWhole = 0;  // a constant held too long: none of its literals is parted
  const bool partsLiterals = JoinedLiteralsAreOneConstant(state.options.dialect);
  bool firstPieceOfLine = true;
  std::uint8_t keptIndent = 0;
  std::uint8_t firstPassIndent = 0;  // of the line, as the first pass wrote it
  MovedBlocks moved;
  WholeLines more;
  while (!state.AtEnd()) {
    state.lineText.clear();
    state.KeepLine();
    if (IsLineEnd(state.currentChar)) {
      scanner.EndLine();
      if (!writer.LineBreaks().empty()) {
        moved.EndLine(writer, state.breakIndents, state.SourceOffset(), firstPassIndent);
        writer.ForgetLineBreaks();
      }
      state.StartLine();  // with no open block: the line keeps its indentation
      firstPassIndent = keptIndent = state.LineIndent();
      std::uint8_t shift = moved.empty() ? 0 : moved.ShiftOfLine(firstPassIndent);
      writer.SetBlockShift(shift);
      if (shift != 0) {
        // The last pass indents no line deeper than half the line length.
        keptIndent = static_cast<std::uint8_t>(
            std::min<unsigned>(firstPassIndent + shift,
                               std::max<unsigned>(firstPassIndent, state.options.lineLength / 2)));
        state.PlaceAt(static_cast<std::uint8_t>(state.Column() + keptIndent - firstPassIndent),
                      keptIndent, true);
      }
      firstPieceOfLine = true;
    }
    PieceFacts facts;
    facts.keptIndent = keptIndent;
    facts.offset = state.SourceOffset();
    facts.startsInString = scanner.InString();
    facts.startsInLiteral = scanner.InLiteral() || scanner.InDirective() || scanner.InLineComment();
    facts.startsInCode = !scanner.InLiteral() && !scanner.InComment();
    facts.breakAllowed = scanner.BreakAllowed(state.currentChar);
    facts.constant = scanner.Constant();
    facts.afterProgram = scanner.AfterProgram();
    facts.firstOfLine = firstPieceOfLine;
    firstPieceOfLine = false;
    if (held.empty() && facts.startsInString) scanner.Watch();

    if (held.empty()) {
      // The pieces that end before the last column stay where they are: they are taken
      // and written as one.
      std::size_t count = UnbrokenStretch(state, writer.LastColumn());
      if (count > 0) {
        more.count = 0;
        // Lines copied as they stand keep their indentation: none may be moved deeper.
        if (!state.options.commentColumnSet && moved.empty() && writer.LineBreaks().empty()) {
          FindWholeLinesAfter(state.BufferedAhead(), count - 1, state.options.lineLength,
                              writer.LastColumn(), more);
        }
        facts.column = static_cast<std::uint8_t>(state.Column() + count);
        facts.lineIndent = state.LineIndent();
        facts.newLine = state.NewLineDue();
        state.TakeBuffered(state.lineText, more.count > 0 ? more.taken : count);
        scanner.TakeLines(state.lineText.view(), state.currentChar);
        writer.Write(facts, false, true);
        if (more.count > 0) {
          // As the pieces of the last line would have left them.
          state.PlaceAt(
              static_cast<std::uint8_t>(more.lastIndent + more.lines[more.count - 1].length),
              more.lastIndent, state.NewLineDue());
        }
        continue;
      }
    }

    // Text run, then break run.
    state.TakeRun(
        state.lineText, [](char c) { return (WrapClass(c) & (kBreakChar | kLineEnd)) != 0; }, true);
    state.TakeRun(
        state.lineText, [](char c) { return !IsWrapBreakChar(c); }, false);
    scanner.TakeText(state.lineText.view(), state.currentChar);
    facts.column = state.Column();
    facts.lineIndent = state.LineIndent();
    facts.newLine = state.NewLineDue();

    bool mayPart = partsLiterals && facts.constant != leftWhole;
    if (held.empty()) {
      // Parting a literal waits for the token after its constant, unless that is known.
      Follow follow = scanner.Watched();
      if (!facts.startsInString || follow != Follow::Open ||
          writer.Decide(facts, mayPart) != WrapBreak::InString) {
        writer.Write(facts, mayPart && follow != Follow::Indexed, true);
        continue;
      }
      held.constant = facts.constant;
    }
    held.Add(facts, state.lineText.view());
    if (state.AtEnd() && state.CurrentCharFromSource()) {
      scanner.Take(state.currentChar, 0);  // the last character, which the writer adds
    }
    Follow follow = scanner.Watched();
    if (follow == Follow::Open && !state.AtEnd() && held.text.size() <= HeldPieces::kMaxBytes) {
      continue;
    }
    if (follow == Follow::Open && !state.AtEnd()) leftWhole = held.constant;
    WriteHeld(state, writer, held,
              follow == Follow::NotIndexed || (follow == Follow::Open && state.AtEnd()));
  }
}

}  // namespace kempt
