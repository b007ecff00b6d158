#include "proof/pascal_lexer.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kempt {
namespace {

constexpr std::size_t kInputSize = 64 * 1024;
constexpr std::size_t kChunkSize = 64 * 1024;
// Room kept free in a chunk for the bytes of one bounded step: a symbol, a character
// constant, a pending "+", a kind byte, each escaped.
constexpr std::size_t kMargin = 64;
constexpr char kEndMark = 0x1A;

// Character classes by table: the lexer runs over every file twice per pass.
enum : std::uint8_t {
  kLetter = 1,
  kDigit = 2,
  kHex = 4,
  kBlank = 8,     // blank or tab
  kLineEnd = 16,  // CR or LF
  kLow = 32,      // a byte that is escaped in content (up to kEscape)
  kEnd = 64,      // 0x1A
};

constexpr std::array<std::uint8_t, 256> MakeClasses() {
  std::array<std::uint8_t, 256> classes{};
  for (int c = 'A'; c <= 'Z'; ++c) classes[c] |= kLetter;
  for (int c = 'a'; c <= 'z'; ++c) classes[c] |= kLetter;
  classes['_'] |= kLetter;
  for (int c = '0'; c <= '9'; ++c) classes[c] |= kDigit | kHex;
  for (int c = 'A'; c <= 'F'; ++c) classes[c] |= kHex;
  for (int c = 'a'; c <= 'f'; ++c) classes[c] |= kHex;
  classes[' '] |= kBlank;
  classes['\t'] |= kBlank;
  classes['\r'] |= kLineEnd;
  classes['\n'] |= kLineEnd;
  for (int c = 0; c <= kEscape; ++c) classes[c] |= kLow;
  classes[kEndMark] |= kEnd;
  return classes;
}
constexpr std::array<std::uint8_t, 256> kClasses = MakeClasses();

constexpr std::array<char, 256> MakeUpper() {
  std::array<char, 256> upper{};
  for (int c = 0; c < 256; ++c) upper[c] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return upper;
}
constexpr std::array<char, 256> kUpper = MakeUpper();

// A letter, digit or '_' in upper case, 0 for any other byte: the one load per byte of a
// word that both ends it and converts it.
constexpr std::array<char, 256> MakeWordUpper() {
  std::array<char, 256> upper{};
  for (int c = 0; c < 256; ++c) {
    if (kClasses[c] & (kLetter | kDigit)) upper[c] = kUpper[c];
  }
  return upper;
}
constexpr std::array<char, 256> kWordUpper = MakeWordUpper();

// The bytes that end a plain run inside a comment closed by '}', by "*)" and by its line
// end: line ends, the end mark, bytes that are escaped, and the closer.
constexpr std::array<std::array<bool, 256>, 3> MakeCommentStops() {
  std::array<std::array<bool, 256>, 3> stops{};
  for (auto& stop : stops) {
    for (int c = 0; c < 256; ++c) stop[c] = (kClasses[c] & (kLineEnd | kEnd | kLow)) != 0;
  }
  stops[0]['}'] = true;
  stops[1]['*'] = true;
  stops[1][')'] = true;
  return stops;
}
constexpr std::array<std::array<bool, 256>, 3> kCommentStops = MakeCommentStops();

std::uint8_t ClassOf(char c) {
  return kClasses[static_cast<unsigned char>(c)];
}
bool Is(char c, std::uint8_t mask) {
  return (ClassOf(c) & mask) != 0;
}
bool IsIdentifierChar(char c) {
  return Is(c, kLetter | kDigit);
}
char Upper(char c) {
  return kUpper[static_cast<unsigned char>(c)];
}

// After one of these a '^' starts a control character constant; after any other word it
// dereferences (nil counts as a name).
constexpr std::string_view kReservedWords[] = {
    "AND",     "ARRAY",       "ASM",        "BEGIN",     "CASE",
    "CONST",   "CONSTRUCTOR", "DESTRUCTOR", "DIV",       "DO",
    "DOWNTO",  "ELSE",        "END",        "EXPORTS",   "FILE",
    "FOR",     "FUNCTION",    "GOTO",       "IF",        "IMPLEMENTATION",
    "IN",      "INHERITED",   "INLINE",     "INTERFACE", "LABEL",
    "LIBRARY", "MOD",         "NOT",        "OBJECT",    "OF",
    "OR",      "PACKED",      "PROCEDURE",  "PROGRAM",   "RECORD",
    "REPEAT",  "SET",         "SHL",        "SHR",       "STRING",
    "THEN",    "TO",          "TYPE",       "UNIT",      "UNTIL",
    "USES",    "VAR",         "WHILE",      "WITH",      "XOR"};

// The reserved words by a hash of their length and three of their letters, which gives each
// of them a slot of its own (the table is built at compile time and fails to build if two
// ever share one): one load and one comparison for any word.
constexpr std::size_t ReservedSlot(std::string_view upper) {
  return (static_cast<unsigned char>(upper[0]) * 11u + static_cast<unsigned char>(upper[1]) * 8u +
          upper.size() * 24u + static_cast<unsigned char>(upper.back())) &
         127u;
}

constexpr std::array<std::uint8_t, 128> MakeReservedSlots() {
  std::array<std::uint8_t, 128> slots{};
  std::uint8_t number = 0;
  for (std::string_view word : kReservedWords) {
    ++number;
    std::uint8_t& slot = slots[ReservedSlot(word)];
    if (slot != 0) throw "two reserved words share a slot";
    slot = number;
  }
  return slots;
}
constexpr std::array<std::uint8_t, 128> kReservedSlots = MakeReservedSlots();

inline bool IsReservedWord(std::string_view upper) {
  if (upper.size() < 2) return false;
  std::uint8_t number = kReservedSlots[ReservedSlot(upper)];
  return number != 0 && kReservedWords[number - 1] == upper;
}

}  // namespace

PascalLexer::PascalLexer(ByteSource& source, const TokenRules& rules)
    : source_(source), rules_(rules), in_(new char[kInputSize + 1]), out_(new char[kChunkSize]) {
  in_[0] = '\0';
  lineMarks_.reserve(1024);
}

PascalLexer::~PascalLexer() = default;

// ---- Input ----

bool PascalLexer::Refill() {
  if (sourceDone_) return false;
  if (pos_ > 0) {
    std::memmove(in_.get(), in_.get() + pos_, end_ - pos_);
    base_ += pos_;
    end_ -= pos_;
    pos_ = 0;
  }
  in_[end_] = '\0';
  if (end_ == kInputSize) return true;
  Status error = 0;
  std::size_t got = source_.Read(in_.get() + end_, kInputSize - end_, &error);
  if (got == 0) {
    sourceDone_ = true;
    if (error != 0) status_ = error;
    return false;
  }
  end_ += got;
  in_[end_] = '\0';  // ends every run of blanks or word letters at the end of the block
  return true;
}

bool PascalLexer::Ensure(std::size_t count) {
  while (end_ - pos_ < count) {
    if (!Refill()) return false;
  }
  return true;
}

char PascalLexer::At(std::size_t ahead) const {
  return pos_ + ahead < end_ ? in_[pos_ + ahead] : '\0';
}

// ---- Output ----

std::size_t PascalLexer::Room() const {
  return kChunkSize - outSize_;
}

inline void PascalLexer::Emit(char c) {
  out_[outSize_++] = c;
}

inline void PascalLexer::EmitContent(char c) {
  if (Is(c, kLow)) {
    out_[outSize_++] = kEscape;
    c = static_cast<char>(c + 0x40);
  }
  out_[outSize_++] = c;
}

inline void PascalLexer::StartToken(char kind) {
  if (pendingPlus_) [[unlikely]]
    FlushPendingPlus();
  stringOpen_ = false;
  if (log_ != nullptr) [[unlikely]] {
    log_->push_back({chunkOffset_ + outSize_, RawOffset(), line_, kind});
  }
  Emit(kind);
  lastKind_ = kind;
}

void PascalLexer::FlushPendingPlus() {
  pendingPlus_ = false;
  if (log_ != nullptr) {
    log_->push_back({chunkOffset_ + outSize_, pendingPlusRaw_, pendingPlusLine_, kSymbolToken});
  }
  Emit(kSymbolToken);
  Emit('+');
  lastKind_ = kSymbolToken;
}

void PascalLexer::NewLine() {
  ++line_;
  lineMarks_.push_back({chunkOffset_ + outSize_, line_});
}

void PascalLexer::Note(std::string_view what, std::uint32_t line) {
  if (note_.empty()) note_ = "line " + std::to_string(line) + ": " + std::string(what);
}

std::string_view PascalLexer::Fill() {
  chunkOffset_ += outSize_;
  outSize_ = 0;
  lineMarks_.clear();
  chunkFirstLine_ = line_;
  while (state_ != State::Ended && Room() >= 2 * kMargin) {
    switch (state_) {
      case State::Code:
        LexCode();
        break;
      case State::Word:
        LexWord();
        break;
      case State::NumberDigits:
        LexNumberDigits();
        break;
      case State::NumberFraction:
        LexNumberFraction();
        break;
      case State::NumberTail:
        LexNumberTail();
        break;
      case State::StringRun:
        LexStringRun();
        break;
      case State::Quoted:
        LexQuoted();
        break;
      case State::Comment:
        LexComment();
        break;
      case State::AfterProgram:
        LexAfterProgram();
        break;
      case State::Ended:
        break;
    }
  }
  return {out_.get(), outSize_};
}

std::uint32_t PascalLexer::LineAt(std::uint64_t offset) const {
  std::uint32_t line = chunkFirstLine_;
  for (const LineMark& mark : lineMarks_) {
    if (mark.offset > offset) break;
    line = mark.line;
  }
  return line;
}

std::size_t PascalLexer::ReadTail(char* buffer, std::size_t capacity) {
  if (pos_ < end_) {
    std::size_t count = std::min(capacity, end_ - pos_);
    std::memcpy(buffer, in_.get() + pos_, count);
    pos_ += count;
    return count;
  }
  if (sourceDone_) return 0;
  Status error = 0;
  std::size_t got = source_.Read(buffer, capacity, &error);
  if (got == 0) {
    sourceDone_ = true;
    if (error != 0) status_ = error;
  }
  return got;
}

void PascalLexer::EndText() {
  if (pendingPlus_) FlushPendingPlus();
  state_ = State::Ended;
}

// ---- Code between tokens ----

void PascalLexer::LexCode() {
  // Token after token, words and numbers read to their ends here: most tokens are short, and
  // a trip through Fill for each one costs more than the token.
  do {
    LexCommonTokens();
    if (Room() < 2 * kMargin) return;
    LexCodeToken();
    switch (state_) {
      case State::Word:
        LexWord();
        break;
      case State::NumberDigits:
        LexNumberDigits();
        if (state_ == State::NumberFraction) LexNumberFraction();
        if (state_ == State::NumberTail) LexNumberTail();
        break;
      case State::NumberTail:
        LexNumberTail();
        break;
      default:
        break;
    }
  } while (state_ == State::Code && Room() >= 2 * kMargin);
}

// The tokens most of a text is made of, in one loop over local copies of the position, the
// output and the state between tokens (a store through a char pointer could change any
// member, so the compiler would reload them all after every byte written): blanks, line
// ends outside asm, words, decimal integers and the symbols that need no more than one
// byte of context. Returns at the first thing it does not handle, with everything stored
// back, for LexCodeToken to read as before; what it writes is what LexCodeToken would.
void PascalLexer::LexCommonTokens() {
  if (pendingPlus_ || stringOpen_ || inAsm_) return;
  const char* in = in_.get();
  const std::size_t end = end_;
  std::size_t i = pos_;
  char* const outBegin = out_.get();
  char* out = outBegin + outSize_;
  char* const tokenLimit = outBegin + kChunkSize - 2 * kMargin;
  char* const wordLimit = outBegin + kChunkSize - kMargin;
  bool pointerMayFollow = pointerMayFollow_;
  bool afterEnd = afterEnd_;
  char lastKind = lastKind_;
  bool enteredAsm = false;
  std::vector<TokenStart>* const log = log_;
  auto logToken = [&](char kind) {
    if (log != nullptr) [[unlikely]] {
      log->push_back(
          {chunkOffset_ + static_cast<std::size_t>(out - outBegin), base_ + i, line_, kind});
    }
  };
  // Four bytes of lookahead, as LexCodeToken makes sure of, unless the source is done.
  const std::size_t safeEnd = end >= 4 ? end - 4 : 0;
  while (out < tokenLimit && i < safeEnd) {
    const char c = in[i];
    const std::uint8_t cls = ClassOf(c);
    if (cls & kBlank) {
      do ++i;
      while (Is(in[i], kBlank));  // the 0 after the block ends the run
      continue;
    }
    if (cls & kLineEnd) {
      i += (c == '\r' && in[i + 1] == '\n') ? 2 : 1;
      outSize_ = static_cast<std::size_t>(out - outBegin);
      NewLine();
      continue;
    }
    if (cls & kLetter) {
      // Converted as it is scanned, behind the place of its kind byte.
      char* const word = out + 1;
      char* w = word;
      std::size_t j = i;
      char upper;
      while ((upper = kWordUpper[static_cast<unsigned char>(in[j])]) != 0 && w < wordLimit) {
        *w++ = upper;
        ++j;
      }
      // At the end of the block (the 0 after it) or of the chunk, LexWord reads it on.
      if (j >= end || upper != 0) break;
      const std::size_t length = j - i;
      logToken(kWordToken);
      *out = kWordToken;
      out = w;
      i = j;
      lastKind = kWordToken;
      const bool reserved = length <= 14 && IsReservedWord(std::string_view(word, length));
      pointerMayFollow = !reserved;
      afterEnd = reserved && length == 3 && word[0] == 'E' && word[1] == 'N' && word[2] == 'D';
      if (reserved && length == 3 && word[0] == 'A' && word[1] == 'S' && word[2] == 'M') {
        enteredAsm = true;
        break;
      }
      continue;
    }
    if (cls & kDigit) {
      std::size_t j = i;
      while (j < end && Is(in[j], kDigit)) ++j;
      if (j + 3 > end || in[j] == '.' || IsIdentifierChar(in[j])) break;
      if (out + 1 + (j - i) > wordLimit) break;
      logToken(kNumberToken);
      *out++ = kNumberToken;
      for (std::size_t k = i; k < j; ++k) *out++ = in[k];
      i = j;
      lastKind = kNumberToken;
      pointerMayFollow = false;
      afterEnd = false;
      continue;
    }
    const char next = in[i + 1];
    std::size_t length = 1;
    switch (c) {
      case ';':
      case ',':
      case ')':
      case ']':
      case '[':
      case '=':
        break;
      case '^':
        if (!pointerMayFollow) goto done;  // a control character constant, perhaps
        break;
      case ':':
        length = next == '=' ? 2 : 1;
        break;
      case '+':
      case '-':
        if (next == '=') goto done;
        break;
      case '*':
        if (next == '=' || next == '*') goto done;
        break;
      case '/':
        if (next == '=' || next == '/') goto done;
        break;
      case '<':
        length = (next == '=' || next == '>' || next == '<') ? 2 : 1;
        break;
      case '>':
        length = (next == '=' || next == '<' || next == '>') ? 2 : 1;
        break;
      case '(':
        if (next == '*' || next == '.') goto done;
        break;
      case '.':
        if (next == '.' || next == ')') {
          length = 2;
        } else if (afterEnd && openConditionals_ == 0) {
          goto done;  // the end of the program
        }
        break;
      default:
        goto done;
    }
    logToken(kSymbolToken);
    *out++ = kSymbolToken;
    *out++ = c;
    if (length == 2) *out++ = next;
    i += length;
    lastKind = kSymbolToken;
    afterEnd = false;
    pointerMayFollow = length == 1 && (c == ')' || c == ']' || c == '^');
  }
done:
  pos_ = i;
  outSize_ = static_cast<std::size_t>(out - outBegin);
  pointerMayFollow_ = pointerMayFollow;
  afterEnd_ = afterEnd;
  lastKind_ = lastKind;
  if (enteredAsm) inAsm_ = true;
}

void PascalLexer::LexCodeToken() {
  // Blanks and tabs, the most common bytes of a formatted text, in one tight loop.
  while (true) {
    const char* in = in_.get();
    std::size_t i = pos_;
    const std::size_t end = end_;
    while (i < end && Is(in[i], kBlank)) ++i;
    pos_ = i;
    if (i < end || !Refill()) break;
  }
  if (!Ensure(4) && pos_ >= end_) return EndText();
  char c = in_[pos_];
  std::uint8_t cls = ClassOf(c);
  if (cls & kLetter) return StartWord(0);
  if (cls & kDigit) return StartNumber(0, true);
  if (cls & kLineEnd) return LexLineEnd();
  if (cls & kEnd) return EndText();
  char next = At(1);
  switch (c) {
    case '{':
      if (next == '$') return StartComment(1, '}', true, kDirectiveToken);
      return StartComment(1, '}', false, kCommentToken);
    case '(':
      if (next == '*') {
        // The opener's '*' is no part of a closer: "(*)" opens a comment.
        if (At(2) == '$') return StartComment(2, ')', true, kDirectiveToken);
        return StartComment(2, ')', false, kCommentToken);
      }
      break;
    case '/':
      if (next == '/') {
        Note("// in code", line_);
        return StartComment(2, '\n', false, kCommentToken);
      }
      break;
    case '\'':
      return StartString();
    case '#':
      if (Is(next, kDigit) || (next == '$' && Is(At(2), kHex))) return StartString();
      break;
    case '^':
      if (!inAsm_ && !pointerMayFollow_ && ControlCharAhead()) return StartString();
      break;
    case '"':
      StartToken(kQuotedToken);
      EmitContent(c);
      ++pos_;
      state_ = State::Quoted;
      return;
    case '$':
      if (Is(next, kHex)) return StartNumber(1, false);
      break;
    case '%':
      if (next == '0' || next == '1') return StartNumber(1, false);
      break;
    case '&':
      if (next >= '0' && next <= '7') return StartNumber(1, false);
      if (Is(next, kLetter)) {
        // The assembler's "take this as a name" prefix (&Var); in code another dialect's
        // escaped name (&end), which a moved closing word would split.
        if (!inAsm_) Note("&name in code", line_);
        return StartWord(1);
      }
      break;
    case '@': {
      // '@', '@@' and an assembler label or name glued to them (@@Loop, @Result).
      std::size_t at = 1;
      if (next == '@') at = 2;
      if (IsIdentifierChar(At(at))) return StartWord(at);
      break;
    }
    default:
      break;
  }
  LexSymbol();
}

void PascalLexer::LexLineEnd() {
  if (in_[pos_] == '\r' && At(1) == '\n') ++pos_;
  ++pos_;
  if (inAsm_ && lastKind_ != kLineEndToken) {
    StartToken(kLineEndToken);
    pointerMayFollow_ = false;
  }
  NewLine();
}

// '^' then a character that makes a control character constant: any but a blank, a line
// end or the end of the text, and not a letter that starts a longer name (^Integer).
bool PascalLexer::ControlCharAhead() const {
  char x = At(1);
  std::uint8_t cls = ClassOf(x);
  if (pos_ + 1 >= end_ || (cls & (kBlank | kLineEnd | kEnd)) || x == '\0') return false;
  if ((cls & kLetter) && IsIdentifierChar(At(2))) return false;
  return true;
}

void PascalLexer::LexSymbol() {
  char c = in_[pos_];
  char next = At(1);
  std::size_t length = 1;
  switch (c) {
    case '*':
      length = (next == '=' || next == '*') ? 2 : 1;
      if (length == 2 && note_.empty()) Note(std::string{c, next} + " in code", line_);
      break;
    case '+':
    case '-':
    case '/':
      length = next == '=' ? 2 : 1;
      if (length == 2 && note_.empty()) Note(std::string{c, next} + " in code", line_);
      break;
    case ':':
      length = next == '=' ? 2 : 1;
      break;
    case '<':
      length = (next == '=' || next == '>' || next == '<') ? 2 : 1;
      break;
    case '>':
      length = (next == '=' || next == '<' || next == '>') ? 2 : 1;
      break;
    case '.':
      length = (next == '.' || next == ')') ? 2 : 1;
      break;
    case '(':
      length = next == '.' ? 2 : 1;
      break;
    default:
      break;
  }
  bool plusAfterString = c == '+' && length == 1 && stringOpen_ && rules_.wrapAllowances;
  if (plusAfterString) {
    // Held back: a string constant after it continues the one before.
    pendingPlus_ = true;
    pendingPlusRaw_ = RawOffset();
    pendingPlusLine_ = line_;
    stringOpen_ = false;
    ++pos_;
    pointerMayFollow_ = false;
    afterEnd_ = false;
    return;
  }
  if (stringOpen_ && joinedString_ && (c == '[' || (c == '(' && next == '.') || c == '.')) {
    // An index or a member binds tighter than "+": 'ab' + 'cd'[3] is no 'abcd'[3].
    StartToken(kJoinedThenIndexedToken);
  }
  StartToken(kSymbolToken);
  for (std::size_t i = 0; i < length; ++i) EmitContent(in_[pos_ + i]);
  pos_ += length;
  bool endOfProgram = afterEnd_ && c == '.' && length == 1 && openConditionals_ == 0;
  afterEnd_ = false;
  pointerMayFollow_ = length == 1 && (c == ')' || c == ']' || c == '^');
  if (endOfProgram) {
    StartToken(kAfterProgramToken);
    skipLf_ = false;
    state_ = State::AfterProgram;
  }
}

// ---- Words and numbers ----

void PascalLexer::StartWord(std::size_t prefixLength) {
  StartToken(kWordToken);
  wordLength_ = 0;
  for (std::size_t i = 0; i < prefixLength; ++i) {
    char c = in_[pos_++];
    word_[wordLength_++] = c;
    Emit(c);
  }
  state_ = State::Word;
}

void PascalLexer::LexWord() {
  while (true) {
    std::size_t limit = std::min(end_, pos_ + Room() - kMargin);
    std::size_t i = pos_;
    const char* in = in_.get();
    char* out = out_.get() + outSize_;
    while (i < limit) {
      char upper = kWordUpper[static_cast<unsigned char>(in[i])];
      if (upper == 0) break;
      *out++ = upper;
      ++i;
    }
    std::size_t count = i - pos_;
    if (wordLength_ < sizeof word_) {
      std::memcpy(word_ + wordLength_, out_.get() + outSize_,
                  std::min(count, sizeof word_ - wordLength_));
    }
    wordLength_ += count;
    outSize_ += count;
    pos_ = i;
    if (i < limit) break;      // a byte that is no part of the word
    if (limit < end_) return;  // the chunk is full: the word goes on in the next one
    if (!Refill()) break;
  }
  EndWord();
}

void PascalLexer::EndWord() {
  state_ = State::Code;
  std::string_view word(word_, std::min(wordLength_, sizeof word_));
  bool reserved = wordLength_ <= 14 && word[0] != '&' && word[0] != '@' && IsReservedWord(word);
  pointerMayFollow_ = !reserved;
  bool isEnd = reserved && word == "END";
  if (!inAsm_ && reserved && word == "ASM") {
    inAsm_ = true;
  } else if (inAsm_ && isEnd) {
    inAsm_ = false;
  }
  afterEnd_ = isEnd;
}

void PascalLexer::StartNumber(std::size_t prefixLength, bool decimal) {
  StartToken(kNumberToken);
  for (std::size_t i = 0; i < prefixLength; ++i) Emit(in_[pos_++]);
  decimalNumber_ = decimal;
  state_ = decimal ? State::NumberDigits : State::NumberTail;
}

// The digits of a decimal number, then a fraction and an exponent when they follow.
void PascalLexer::LexNumberDigits() {
  while (true) {
    std::size_t limit = std::min(end_, pos_ + Room() - kMargin);
    while (pos_ < limit && Is(in_[pos_], kDigit)) Emit(in_[pos_++]);
    if (pos_ < limit) break;
    if (limit < end_) return;
    if (!Refill()) break;
  }
  Ensure(3);
  if (At(0) == '.' && Is(At(1), kDigit)) {
    Emit('.');
    ++pos_;
    state_ = State::NumberFraction;
    return;
  }
  state_ = State::NumberFraction;
  LexNumberFraction();
}

void PascalLexer::LexNumberFraction() {
  while (true) {
    std::size_t limit = std::min(end_, pos_ + Room() - kMargin);
    while (pos_ < limit && Is(in_[pos_], kDigit)) Emit(in_[pos_++]);
    if (pos_ < limit) break;
    if (limit < end_) return;
    if (!Refill()) break;
  }
  Ensure(3);
  char e = At(0);
  if (e == 'e' || e == 'E') {
    if (Is(At(1), kDigit)) {
      Emit('E');
      ++pos_;
    } else if ((At(1) == '+' || At(1) == '-') && Is(At(2), kDigit)) {
      Emit('E');
      Emit(At(1));
      pos_ += 2;
    }
  }
  state_ = State::NumberTail;
}

// Letters and digits glued to a number belong to it (0FFh, $0x10, 1to), so that no break
// between them goes unnoticed.
void PascalLexer::LexNumberTail() {
  while (true) {
    std::size_t limit = std::min(end_, pos_ + Room() - kMargin);
    while (pos_ < limit && IsIdentifierChar(in_[pos_])) Emit(Upper(in_[pos_++]));
    if (pos_ < limit) break;
    if (limit < end_) return;
    if (!Refill()) break;
  }
  state_ = State::Code;
  pointerMayFollow_ = false;
  afterEnd_ = false;
}

// ---- String constants ----

void PascalLexer::StartString() {
  if (pendingPlus_) {
    // 'ab' + 'cd' under the wrap allowances: one constant with the joined value.
    pendingPlus_ = false;
    joinedString_ = true;
  } else {
    StartToken(kStringToken);
    joinedString_ = false;
  }
  state_ = State::StringRun;
}

// Between the parts of a string constant: another part glued on, or the end of the run.
void PascalLexer::LexStringRun() {
  Ensure(3);
  char c = At(0);
  if (c == '\'') {
    ++pos_;
    state_ = State::Quoted;
    return;
  }
  if (c == '#' && (Is(At(1), kDigit) || (At(1) == '$' && Is(At(2), kHex)))) {
    ++pos_;
    bool hex = At(0) == '$';
    if (hex) ++pos_;
    unsigned long code = 0;
    while (true) {
      while (pos_ < end_ && Is(in_[pos_], hex ? kHex : kDigit)) {
        char h = Upper(in_[pos_++]);
        code = code * (hex ? 16 : 10) +
               static_cast<unsigned long>(Is(h, kDigit) ? h - '0' : h - 'A' + 10);
        if (code > 0x10FFFF) code = 0x110000;
      }
      if (pos_ < end_ || !Refill()) break;
    }
    if (code <= 0xFF) {
      EmitContent(static_cast<char>(code));
    } else {
      // A wide character, written as its number between two NUL bytes.
      EmitContent('\0');
      for (char digit : std::to_string(code)) Emit(digit);
      EmitContent('\0');
    }
    return;
  }
  if (c == '^' && ControlCharAhead()) {
    char x = Upper(At(1));
    EmitContent(static_cast<char>(x ^ 0x40));
    pos_ += 2;
    return;
  }
  state_ = State::Code;
  stringOpen_ = true;
  pointerMayFollow_ = false;
  afterEnd_ = false;
}

// Inside '...' (lastKind_ is the string's kind) or "..." (kQuotedToken).
void PascalLexer::LexQuoted() {
  const char quote = lastKind_ == kQuotedToken ? '"' : '\'';
  while (true) {
    std::size_t limit = std::min(end_, pos_ + (Room() - kMargin) / 2);
    std::size_t i = pos_;
    while (i < limit) {
      char c = in_[i];
      if (c == quote || Is(c, kLineEnd | kEnd)) break;
      EmitContent(c);
      ++i;
    }
    pos_ = i;
    if (i < limit) break;
    if (limit < end_) return;
    if (!Refill()) break;
  }
  if (pos_ >= end_ || in_[pos_] != quote) {
    // Cut off by its line end or the end of the text: compared as far as it goes, and
    // marked so that it never equals a closed one.
    Note("string not closed on its line", line_);
    StartToken(kUnclosedToken);
    state_ = State::Code;
    pointerMayFollow_ = false;
    afterEnd_ = false;
    return;
  }
  if (quote == '"') {
    EmitContent('"');
    ++pos_;
    state_ = State::Code;
    pointerMayFollow_ = false;
    afterEnd_ = false;
    return;
  }
  Ensure(2);
  if (At(1) == '\'') {
    EmitContent('\'');
    pos_ += 2;
    return;
  }
  ++pos_;
  state_ = State::StringRun;
}

// ---- Comments and directives ----

void PascalLexer::StartComment(std::size_t openerLength, char closer, bool directive, char kind) {
  if (directive) CountConditional(openerLength + 1);
  StartToken(kind);
  tokenLine_ = line_;
  for (std::size_t i = 0; i < openerLength; ++i) EmitContent(in_[pos_++]);
  commentCloser_ = closer;
  dropAllWhitespace_ = rules_.wrapAllowances && !directive && closer != '\n';
  atLineStart_ = false;
  afterStar_ = false;
  skipLf_ = false;
  state_ = State::Comment;
}

// The body of a comment up to and with its closer. Borland Pascal comments do not nest:
// the first closer ends them.
// Keeps count of the open conditional directives ({$IFDEF} .. {$ENDIF}): an "end." inside
// one is not the end of the program, as one of two branches may hold the end.
void PascalLexer::CountConditional(std::size_t nameAt) {
  Ensure(nameAt + 8);
  char name[8] = {};
  std::size_t length = 0;
  while (length < sizeof name && Is(At(nameAt + length), kLetter)) {
    name[length] = Upper(At(nameAt + length));
    ++length;
  }
  if (length == sizeof name) return;
  std::string_view word(name, length);
  if (word == "IF" || word == "IFDEF" || word == "IFNDEF" || word == "IFOPT") {
    ++openConditionals_;
  } else if ((word == "ENDIF" || word == "IFEND") && openConditionals_ > 0) {
    --openConditionals_;
  }
}

void PascalLexer::LexComment() {
  const char closer = commentCloser_;
  const std::array<bool, 256>& stops = kCommentStops[closer == '}' ? 0 : closer == ')' ? 1 : 2];
  while (true) {
    std::size_t limit = std::min(end_, pos_ + (Room() - kMargin) / 2);
    std::size_t i = pos_;
    while (i < limit) {
      if (!atLineStart_ && !dropAllWhitespace_) {
        // A plain run, blanks included, in one copy.
        std::size_t j = i;
        while (j < limit && !stops[static_cast<unsigned char>(in_[j])]) ++j;
        if (j > i) {
          std::memcpy(out_.get() + outSize_, in_.get() + i, j - i);
          outSize_ += j - i;
          i = j;
          afterStar_ = false;
          skipLf_ = false;
          if (i == limit) break;
        }
      }
      char c = in_[i];
      std::uint8_t cls = ClassOf(c);
      if (cls & (kBlank | kLineEnd | kEnd)) {
        afterStar_ = false;
        if (cls & kEnd) {
          pos_ = i;
          if (closer != '\n') Note("comment not closed", tokenLine_);
          return EndText();
        }
        if (cls & kBlank) {
          skipLf_ = false;
          if (!atLineStart_ && !dropAllWhitespace_) Emit(c);
          ++i;
          continue;
        }
        if (closer == '\n') {
          pos_ = i;  // a line comment ends before its line end
          state_ = State::Code;
          return;
        }
        ++i;
        if (c == '\n' && skipLf_) {
          skipLf_ = false;
          continue;
        }
        skipLf_ = c == '\r';
        pos_ = i;
        NewLine();
        if (!dropAllWhitespace_) Emit('\n');
        atLineStart_ = true;
        continue;
      }
      skipLf_ = false;
      atLineStart_ = false;
      EmitContent(c);
      ++i;
      if (c == closer && (closer == '}' || afterStar_)) {
        pos_ = i;
        state_ = State::Code;
        return;
      }
      afterStar_ = c == '*';
    }
    pos_ = i;
    if (limit < end_) return;  // the chunk is full
    if (!Refill()) {
      if (closer == '\n') {
        state_ = State::Code;
        return;
      }
      Note("comment not closed", tokenLine_);
      return EndText();
    }
  }
}

// ---- After the program ----

// The compiler reads nothing here: only the characters count, in any letter case (the
// formatter writes the words of a note after the program in their display form).

void PascalLexer::LexAfterProgram() {
  while (true) {
    std::size_t limit = std::min(end_, pos_ + (Room() - kMargin) / 2);
    std::size_t i = pos_;
    while (i < limit) {
      char c = in_[i];
      std::uint8_t cls = ClassOf(c);
      if (cls & kEnd) {
        pos_ = i;
        return EndText();
      }
      ++i;
      if (cls & kLineEnd) {
        if (c == '\n' && skipLf_) {
          skipLf_ = false;
          continue;
        }
        skipLf_ = c == '\r';
        pos_ = i;
        NewLine();
        continue;
      }
      skipLf_ = false;
      if (!(cls & kBlank)) EmitContent(Upper(c));
    }
    pos_ = i;
    if (limit < end_) return;  // the chunk is full
    if (!Refill()) return EndText();
  }
}

}  // namespace kempt
