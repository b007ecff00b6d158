// What the wrap pass knows of the language: it follows the text closely enough to tell
// where a line break is safe, by the lexical rules it shares with the format pass.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formatter/lexical_rules.h"

namespace kempt {

/// Whether the string constant that holds a literal is indexed: 'abc'[2] cannot be parted
/// into 'a' + 'bc'[2]. Known once the token after the constant has been read.
enum class Follow : std::uint8_t {
  Open,        // inside the constant, or before the token after it
  Indexed,     // a '[', "(." or '.' follows
  NotIndexed,  // anything else follows
};

/// Follows the text closely enough to know where a break is safe: which quotes delimit
/// string literals, where comments and directives are, where assembler code runs, which
/// carets start a control character ^X, and what follows a string constant. The text is
/// given line by line (TakeText, EndLine) or as whole lines (TakeLines).
class WrapScanner {
 public:
  /// A scanner of a text in which comments nest when `commentsNest` (CommentsNest).
  explicit WrapScanner(bool commentsNest = false) : commentsNest_(commentsNest) {}

  /// Takes one character of a line; `next` is the character after it.
  void Take(char c, char next);

  /// Takes the characters of `text` one after the other, as Take would; `after` is the
  /// character after the last. What changes nothing (the inside of a literal or comment,
  /// the letters of a word) is passed over without a call per character.
  void TakeText(std::string_view text, char after);

  /// Takes `text`, which may hold whole lines, each ended by CR LF, as TakeText would take
  /// each line and EndLine each line end; `after` is the character after the last. Inline:
  /// the wrap pass gives most of its text here.
  void TakeLines(std::string_view text, char after);

  /// A line ends: literals and line comments cannot run past it.
  void EndLine();

  bool InString() const { return mode_ == Mode::Quote; }

  /// Past the "end." that ends the program or unit (outside every conditional directive),
  /// where the compiler reads nothing: there a quote delimits no literal.
  bool AfterProgram() const { return afterProgram_; }

  /// Inside a quoted or double-quoted text, where a brace or "(*" opens no comment.
  bool InLiteral() const { return mode_ == Mode::Quote || mode_ == Mode::DoubleQuote; }

  /// Inside a comment or a directive.
  bool InComment() const {
    return mode_ == Mode::Brace || mode_ == Mode::ParenStar || mode_ == Mode::Line;
  }

  /// Inside a comment that runs to the end of its line, whose text is copied as it stands:
  /// a break there would end it, and nothing in it opens a comment.
  bool InLineComment() const { return mode_ == Mode::Line; }

  /// Inside a directive, whose text is part of the program.
  bool InDirective() const { return InComment() && directive_; }

  /// Inside assembler code, where a line end ends a statement.
  bool InAsm() const { return inAsm_; }

  /// Whether a line break may stand here, between the last character taken and `next`.
  bool BreakAllowed(char next) const {
    if (inAsm_ || mode_ == Mode::DoubleQuote || mode_ == Mode::Line) return false;
    // Between a caret and its X (^ with a blank as X is a constant too).
    if (controlCharacterX_) return false;
    if (InDirective()) return false;
    // Between a control character and a part glued to it (^ 'bc', ^-^A).
    if (afterControlCharacter_ && (next == '\'' || next == '#' || next == '^')) return false;
    return true;
  }

  /// What the last token taken makes of a '^' after it, the word looked up (never Word).
  /// The token is known once the character after it has been given.
  TokenBefore TokenBeforeNext() const;

  /// The string constant the last literal belongs to, counted from 1.
  std::uint32_t Constant() const { return constant_; }

  /// From now on notes what follows the current string constant.
  void Watch() {
    watched_ = constant_;
    watchedFollow_ = follow_;
  }

  /// What follows the watched constant, as far as it is known.
  Follow Watched() const { return watchedFollow_; }

 private:
  enum class Mode { Code, Quote, DoubleQuote, Brace, ParenStar, Line };
  // What a digit belongs to: a number glues the letters after it to itself.
  enum class Digits : std::uint8_t { Number, CharacterCode, ControlCharacter };
  // Reading the name of a directive, which may open or close a conditional.
  enum class NameState : std::uint8_t { None, Dollar, Letters };

  /// How a word whose first letter is `first` stands to `before`, the character in front
  /// of it.
  WordGlue GlueAfter(char before, char first) const {
    return GlueInFront(before, first, digits_ == Digits::Number);
  }
  /// GlueAfter of the word being read, or just read. No character of a word changes what
  /// the digits before it belong to, so this is known until the word ends.
  WordGlue Glue() const { return GlueAfter(wordStartsAfter_, word_[0]); }
  /// Notes what a digit after `before`, outside a word, belongs to.
  void NoteDigitAfter(char before) {
    bool code = before == '#' || (IsDigit(before) && digits_ == Digits::CharacterCode);
    digits_ = code ? Digits::CharacterCode : Digits::Number;
  }

  const char* TakeCodeRun(const char* p, const char* end, char after);
  const char* TakeCodeToken(const char* p, const char* end, char after);
  const char* TakeStretch(const char* p, const char* end, char after);
  const char* FindStop(const char* p, const char* end, char after) const;
  bool IsStopChar(const char* at, const char* stretch, const char* end, char after) const;
  bool IsStop(const char* at, const char* stretch, const char* end, char after) const;
  void FinishStretch(const char* p, const char* q, char next);
  const char* TakeWord(const char* p, const char* end, char after);
  void TakeCode(char c, char next);
  void TakeDirectiveName(char c, char next);
  void TakeCaret(char before, char next);
  void TakeNestingComment(char c, char next);
  const char* FindInNestingComment(const char* p, const char* end) const;
  bool TakeWatched(char c, char next);
  void UpdateWatching() {
    watching_ = follow_ == Follow::Open || controlCharacterX_ || caretLetter_ || commentCloser_ ||
                afterControlCharacter_ || afterEnd_;
  }
  bool ContinuesConstant(char c, char next) const;
  void Resolve(Follow follow) {
    follow_ = follow;
    if (watched_ == constant_) watchedFollow_ = follow;
  }
  void FinishWord();
  void TakeThreeLetterWord();
  bool LastWordIsIdentifier() const;

  const bool commentsNest_;
  Mode mode_ = Mode::Code;
  bool directive_ = false;
  // The comments open inside the comment being read, where comments nest.
  std::uint32_t commentDepth_ = 0;
  bool openerParen_ = false;  // the last character of a paren-star comment is a '(' of its text
  NameState directiveName_ = NameState::None;
  char name_[8] = {};  // longer than the name of any conditional
  std::size_t nameLength_ = 0;
  std::uint32_t openConditionals_ = 0;
  bool afterEnd_ = false;      // the last token is the word END
  bool afterProgram_ = false;  // past the end of the program
  // What the digit last taken belongs to; it counts only while previous_ is that digit, so
  // a stretch sets it only when it ends in a number.
  Digits digits_ = Digits::Number;
  bool openerStar_ = false;
  bool commentCloser_ = false;
  bool inAsm_ = false;
  char previous_ = 0;
  char wordStartsAfter_ = 0;
  char word_[16] = {};  // as written; the longest reserved word has 14 letters
  std::size_t wordLength_ = 0;
  std::size_t lastWordLength_ = 0;
  TokenBefore token_ = TokenBefore::Other;  // Other, Operand, Number, Declares, Equals or Word
  bool watching_ = false;                   // TakeWatched has work (UpdateWatching says when)
  bool caretLetter_ = false;            // the '^' before this letter starts ^X or a pointer type
  bool caretWord_ = false;              // the word being read began after such a '^'
  bool lastWordAfterCaret_ = false;     // the last word did
  bool controlCharacterX_ = false;      // the next character is the X of ^X
  bool afterControlCharacter_ = false;  // the last character taken was the X of ^X
  std::uint32_t constant_ = 0;
  Follow follow_ = Follow::NotIndexed;
  std::uint32_t watched_ = 0;
  Follow watchedFollow_ = Follow::NotIndexed;
};

[[gnu::always_inline]] inline void WrapScanner::TakeLines(std::string_view text, char after) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p != end) {
    // In code where nothing is watched a line end changes nothing but the character
    // before the next: such code is taken across line ends, up to its next stop.
    if (mode_ == Mode::Code && !watching_ && wordLength_ == 0 &&
        !IsIdentifierLetterOrDigit(previous_)) {
      p = TakeStretch(p, end, after);
      if (p == end) return;
    }
    const char* lineEnd = std::find(p, end, '\r');
    TakeText({p, static_cast<std::size_t>(lineEnd - p)}, lineEnd != end ? '\r' : after);
    if (lineEnd == end) return;
    EndLine();
    p = lineEnd + 1;
    if (p != end && *p == '\n') ++p;
  }
}

}  // namespace kempt
