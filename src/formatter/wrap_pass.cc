#include "formatter/wrap_pass.h"

#include <algorithm>

#include "formatter/char_classes.h"
#include "formatter/formatter_state.h"
#include "formatter/symbol_spacing.h"

namespace kempt {
namespace {

// A piece may end at these.
bool IsWrapBreakChar(char c) {
  switch (c) {
    case ' ':
    case '*':
    case '+':
    case ',':
    case '-':
    case '.':
    case '/':
    case ';':
    case '=':
      return true;
    default:
      return false;
  }
}

/// Follows the text closely enough to know where a break is safe: which quotes delimit
/// string literals, where comments and directives are, and where assembler code runs.
class WrapScanner {
 public:
  /// Takes one character of a line; `next` is the character after it.
  void Take(char c, char next) {
    switch (mode_) {
      case Mode::Code:
        TakeCode(c, next);
        break;
      case Mode::Quote:
        if (c == '\'') mode_ = Mode::Code;
        break;
      case Mode::DoubleQuote:
        if (c == '"') mode_ = Mode::Code;
        break;
      case Mode::Brace:
        if (c == '}') mode_ = Mode::Code;
        break;
      case Mode::ParenStar:
        if (c == '*' && openerStar_) {
          openerStar_ = false;
          directive_ = next == '$';
        } else if (c == '*' && next == ')') {
          mode_ = Mode::Code;
        }
        break;
    }
  }

  /// A line ends: literals cannot run past it.
  void EndLine() {
    FinishWord();
    if (mode_ == Mode::Quote || mode_ == Mode::DoubleQuote) mode_ = Mode::Code;
    previous_ = 0;
  }

  bool InString() const { return mode_ == Mode::Quote; }

  /// Inside a quoted or double-quoted text, where a brace or "(*" opens no comment.
  bool InLiteral() const { return mode_ == Mode::Quote || mode_ == Mode::DoubleQuote; }

  /// Whether a line break may stand here, between the last character taken and the next.
  bool BreakAllowed() const {
    if (inAsm_ || mode_ == Mode::DoubleQuote) return false;
    if ((mode_ == Mode::Brace || mode_ == Mode::ParenStar) && directive_) return false;
    return true;
  }

 private:
  enum class Mode { Code, Quote, DoubleQuote, Brace, ParenStar };

  void TakeCode(char c, char next) {
    if (IsIdentifierLetter(c) || (IsDigit(c) && wordLength_ > 0)) {
      if (wordLength_ == 0) wordStartsAfter_ = previous_;
      if (wordLength_ < sizeof word_) word_[wordLength_] = c & ~0x20;
      ++wordLength_;
      if (!IsIdentifierLetter(next) && !IsDigit(next)) FinishWord();
      previous_ = c;
      return;
    }
    previous_ = c;
    switch (c) {
      case '\'':
        mode_ = Mode::Quote;
        break;
      case '"':
        mode_ = Mode::DoubleQuote;
        break;
      case '{':
        mode_ = Mode::Brace;
        directive_ = next == '$';
        break;
      case '(':
        if (next == '*') {
          mode_ = Mode::ParenStar;
          openerStar_ = true;
        }
        break;
      default:
        break;
    }
  }

  void FinishWord() {
    if (wordLength_ == 0) return;
    std::string_view word(word_, wordLength_ < sizeof word_ ? wordLength_ : sizeof word_);
    bool label = wordStartsAfter_ == '@' || IsDigit(wordStartsAfter_) || wordStartsAfter_ == '$' ||
                 wordStartsAfter_ == '#';
    if (!label && wordLength_ == 3) {
      if (!inAsm_ && word == "ASM") inAsm_ = true;
      if (inAsm_ && word == "END") inAsm_ = false;
    }
    wordLength_ = 0;
  }

  Mode mode_ = Mode::Code;
  bool directive_ = false;
  bool openerStar_ = false;
  bool inAsm_ = false;
  char previous_ = 0;
  char wordStartsAfter_ = 0;
  char word_[4] = {};
  std::size_t wordLength_ = 0;
};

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

}  // namespace

void WrapPass(FormatterState& state) {
  state.ReadChar();
  if (state.EndsAtStart()) return;

  WrapScanner scanner;
  Behind behind;
  bool firstPieceOfLine = true;
  const std::uint8_t lastColumn = static_cast<std::uint8_t>(state.options.lineLength - 1);
  while (!state.AtEnd()) {
    state.lineText.clear();
    state.newLineDue = false;
    if (IsLineEnd(state.currentChar)) {
      scanner.EndLine();
      state.StartLine();
      behind = Behind();
      firstPieceOfLine = true;
    }
    bool pieceStartsInString = scanner.InString();
    bool pieceStartsInLiteral = scanner.InLiteral();
    bool breakAllowed = scanner.BreakAllowed();

    // Text run, then break run.
    while (!IsWrapBreakChar(state.currentChar) && !IsLineEnd(state.currentChar) && !state.AtEnd()) {
      char c = state.TakeChar(state.lineText);
      scanner.Take(c, state.currentChar);
    }
    while (IsWrapBreakChar(state.currentChar)) {
      char c = state.TakeChar(state.lineText);
      scanner.Take(c, state.currentChar);
    }

    std::string_view piece = state.lineText.view();
    WrapBreak wrap = WrapBreak::None;
    if (state.column > lastColumn && !firstPieceOfLine && breakAllowed &&
        !SplitsToken(behind, piece)) {
      // A quote that begins a piece inside a literal closes it, unless it is the first
      // half of a doubled quote. Glued to a #13 or ^M it cannot be parted from them, and
      // followed by nothing but blanks it would leave a line of blanks behind it.
      bool endsLiteral = pieceStartsInString && !piece.empty() && piece[0] == '\'';
      bool doubledQuote = endsLiteral && piece.size() > 1 && piece[1] == '\'';
      bool gluedConstant = endsLiteral && piece.size() > 1 && (piece[1] == '#' || piece[1] == '^');
      bool onlyBlanksAfter =
          endsLiteral && piece.find_first_not_of(' ', 1) == std::string_view::npos;
      if (!gluedConstant && !onlyBlanksAfter) {
        if (endsLiteral && !doubledQuote) {
          wrap = WrapBreak::AfterClosingQuote;
        } else if (pieceStartsInString) {
          wrap = WrapBreak::InString;
        } else {
          wrap = WrapBreak::InCode;
        }
      }
    }
    // The token rules look at what stands on the line in front of the next piece.
    std::size_t lineStart = 0;
    if (wrap != WrapBreak::None) {
      behind = Behind();
      if (wrap == WrapBreak::InString) {
        behind.Push('+');
        behind.Push('\'');
      }
      if (wrap == WrapBreak::AfterClosingQuote) lineStart = 1;
    }
    for (std::size_t i = std::max(lineStart, piece.size() < 3 ? 0 : piece.size() - 3);
         i < piece.size(); ++i) {
      behind.Push(piece[i]);
    }
    firstPieceOfLine = false;
    // Inside a literal a brace or "(*" opens no comment, and comment-column blanks there
    // would change the literal's value.
    state.WritePiece(pieceStartsInLiteral ? PieceStart::InLiteral : PieceStart::Anywhere, wrap);
  }
}

}  // namespace kempt
