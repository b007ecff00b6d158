#include "proof/pascal_lexer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/text_bytes.h"

namespace kempt {
namespace {

constexpr std::size_t kInputSize = 64 * 1024;
constexpr std::size_t kChunkSize = 64 * 1024;
// Room kept free in a chunk for the bytes of one bounded step: a symbol, a character
// constant, a pending "+", a kind byte, each escaped.
constexpr std::size_t kMargin = 64;
// The bytes from a token's first one on that are in the block whenever the source has them:
// as many as a decision at the start of a token looks at (a directive's name is made sure of
// where it is read). No more, so that the source is read no further than the text needs.
constexpr std::size_t kLookahead = 4;
// Zero bytes after the input block and free bytes after the chunk, for the runs that are read
// and written eight bytes at a time.
constexpr std::size_t kPadding = 16;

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
  classes[kEndOfFileMark] |= kEnd;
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

// What a byte in code starts: the one table lookup and jump per token.
enum Action : std::uint8_t {
  kPlainSymbol,  // a symbol of one byte whatever follows
  kCloser,       // ")" or "]": a '^' after it dereferences
  kBracket,      // "[" (the three kinds up to here are written alike)
  kLowSymbol,    // a symbol of one byte that is escaped
  kBlankRun,
  kLineBreak,
  kWordStart,
  kDigitStart,
  kEndOfText,
  kColon,
  kLess,
  kGreater,
  kDot,
  kParen,
  kStar,
  kPlusMinus,
  kSlash,
  kCaret,
  kBrace,
  kQuote,
  kHash,
  kDoubleQuote,
  kDollar,
  kPercent,
  kAmpersand,
  kAt,
};

constexpr std::array<Action, 256> MakeActions() {
  std::array<Action, 256> actions{};
  for (int c = 0; c < 256; ++c) {
    std::uint8_t cls = kClasses[c];
    actions[c] = (cls & kLetter)    ? kWordStart
                 : (cls & kDigit)   ? kDigitStart
                 : (cls & kBlank)   ? kBlankRun
                 : (cls & kLineEnd) ? kLineBreak
                 : (cls & kEnd)     ? kEndOfText
                 : (cls & kLow)     ? kLowSymbol
                                    : kPlainSymbol;
  }
  actions[')'] = kCloser;
  actions[']'] = kCloser;
  actions['['] = kBracket;
  actions[':'] = kColon;
  actions['<'] = kLess;
  actions['>'] = kGreater;
  actions['.'] = kDot;
  actions['('] = kParen;
  actions['*'] = kStar;
  actions['+'] = kPlusMinus;
  actions['-'] = kPlusMinus;
  actions['/'] = kSlash;
  actions['^'] = kCaret;
  actions['{'] = kBrace;
  actions['\''] = kQuote;
  actions['#'] = kHash;
  actions['"'] = kDoubleQuote;
  actions['$'] = kDollar;
  actions['%'] = kPercent;
  actions['&'] = kAmpersand;
  actions['@'] = kAt;
  return actions;
}
constexpr std::array<Action, 256> kActions = MakeActions();

// ---- Eight bytes at a time ----

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighs = kOnes * 0x80;

// 0x80 in the bytes of `x` below `n` (at most 0x80). Only the first flagged byte is sure:
// a borrow may flag bytes after it.
constexpr std::uint64_t BytesBelow(std::uint64_t x, std::uint8_t n) {
  return (x - kOnes * n) & ~x & kHighs;
}

// Index of the first byte that is not 0, in memory order; `x` is not 0.
std::size_t FirstNonZero(std::uint64_t x) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(x)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(x)) / 8;
  }
}

// Copies the run of bytes from `from` that are none of: bytes below 0x1B (line ends, tabs,
// what content escapes, 0x1A; the few others are copied one by one), `a` and `b`, at most
// `limit` of them, to `to`; returns its length. Reads and writes up to 7 bytes past the run.
template <bool kTwoStops>
std::size_t CopyPlainRun(const char* from, char* to, std::size_t limit, char a, char b) {
  const std::uint64_t as = kOnes * static_cast<unsigned char>(a);
  const std::uint64_t bs = kOnes * static_cast<unsigned char>(b);
  std::size_t n = 0;
  while (n < limit) {
    const std::uint64_t x = Load8(from + n);
    std::memcpy(to + n, &x, sizeof x);
    std::uint64_t stops = BytesBelow(x, kEndOfFileMark + 1) | BytesBelow(x ^ as, 1);
    if constexpr (kTwoStops) stops |= BytesBelow(x ^ bs, 1);
    if (stops != 0) {
      n += FirstNonZero(stops);
      break;
    }
    n += 8;
  }
  return std::min(n, limit);
}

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
  for (std::string_view word : kPascalReservedWords) {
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
  return number != 0 && kPascalReservedWords[number - 1] == upper;
}

// '^' at in[0], then a character that makes a control character constant: any but a blank,
// a line end or the end of the text, and not a letter that starts a longer name (^Integer).
// `available` counts the bytes from in[0] on; in[1] and in[2] are 0 beyond them.
bool ControlCharAt(const char* in, std::size_t available) {
  char x = in[1];
  std::uint8_t cls = ClassOf(x);
  if (available < 2 || (cls & (kBlank | kLineEnd | kEnd)) || x == '\0') return false;
  return !((cls & kLetter) && IsIdentifierChar(in[2]));
}

// `upper` holds a word's first letters in upper case.
bool IsEndWord(const char* upper, std::size_t length) {
  return length == 3 && upper[0] == 'E' && upper[1] == 'N' && upper[2] == 'D';
}

// ASM opens the assembler text, in which line ends are tokens; END closes it.
__attribute__((always_inline)) inline void TrackAsm(bool& inAsm, const char* upper,
                                                    std::size_t length) {
  if (length != 3) [[likely]]
    return;
  if (IsEndWord(upper, length)) {
    inAsm = false;
  } else if (upper[0] == 'A' && upper[1] == 'S' && upper[2] == 'M') {
    inAsm = true;
  }
}

}  // namespace

bool IsPascalReservedWord(std::string_view upper) {
  return IsReservedWord(upper);
}

PascalLexer::PascalLexer(ByteSource& source, const TokenRules& rules)
    : source_(&source),
      rules_(rules),
      buffer_(new char[kInputSize + kPadding]),
      out_(new char[kChunkSize + kInputSize + kPadding]) {
  in_ = buffer_.get();
  std::memset(buffer_.get(), 0, kPadding);
  lineMarks_.reserve(1024);
}

PascalLexer::PascalLexer(std::string_view text, const TokenRules& rules)
    : rules_(rules),
      text_(text),
      inText_(true),
      buffer_(new char[kInputSize + kPadding]),
      out_(new char[kChunkSize + kInputSize + kPadding]) {
  in_ = buffer_.get();
  std::memset(buffer_.get(), 0, kPadding);
  lineMarks_.reserve(1024);
}

PascalLexer::~PascalLexer() = default;

// ---- Input ----

// The next block in the text itself, when there is one: it ends before a line feed that has
// kPadding bytes of the text after it. The line feed ends every run of blanks or word letters
// there as a 0 would, and every read a few bytes past the block stays inside the text.
bool PascalLexer::MoveWindow() {
  const std::size_t from = base_ + pos_;
  if (text_.size() < kPadding) return false;
  const std::size_t last = std::min(from + kInputSize, text_.size() - kPadding);
  const std::size_t grown = base_ + end_ + 1;  // the block has to take in at least one byte more
  for (std::size_t cut = last; cut >= grown && cut > from; --cut) {
    if (text_[cut] == '\n') {
      in_ = text_.data() + from;
      base_ = from;
      end_ = cut - from;
      pos_ = 0;
      return true;
    }
  }
  return false;
}

std::size_t PascalLexer::ReadSource(char* buffer, std::size_t capacity, Status* error) {
  if (source_ != nullptr) return source_->Read(buffer, capacity, error);
  const std::size_t count = std::min(capacity, text_.size() - textRead_);
  if (count == 0) return 0;  // an empty text may have no bytes at all to point to
  std::memcpy(buffer, text_.data() + textRead_, count);
  textRead_ += count;
  return count;
}

bool PascalLexer::Refill() {
  if (sourceDone_) return false;
  if (inText_) {
    if (MoveWindow()) return true;
    // The rest of the text is read into the lexer's block, with zeros after it.
    inText_ = false;
    const std::size_t kept = end_ - pos_;
    if (kept > 0) std::memcpy(buffer_.get(), in_ + pos_, kept);
    textRead_ = base_ + end_;
    base_ += pos_;
    end_ = kept;
    pos_ = 0;
    in_ = buffer_.get();
  }
  if (pos_ > 0) {
    std::memmove(buffer_.get(), in_ + pos_, end_ - pos_);
    base_ += pos_;
    end_ -= pos_;
    pos_ = 0;
  }
  if (end_ == kInputSize) return true;
  Status error = 0;
  std::size_t got = ReadSource(buffer_.get() + end_, kInputSize - end_, &error);
  if (got == 0) {
    sourceDone_ = true;
    if (error != 0) status_ = error;
  }
  end_ += got;
  // Ends every run of blanks or word letters at the end of the block, and reads as the
  // missing bytes wherever a decision looks ahead past it.
  std::memset(buffer_.get() + end_, 0, kPadding);
  return got != 0;
}

bool PascalLexer::Ensure(std::size_t count) {
  while (end_ - pos_ < count) {
    if (!Refill()) return false;
  }
  return true;
}

// The position from which fewer than kLookahead bytes are left in the block: a token
// starts there only after a refill, unless the source is done.
std::size_t PascalLexer::RefillPoint() const {
  if (sourceDone_) return end_;
  return end_ >= kLookahead ? end_ - kLookahead + 1 : 0;
}

char PascalLexer::At(std::size_t ahead) const {
  return pos_ + ahead < end_ ? in_[pos_ + ahead] : '\0';
}

// ---- Output ----

std::size_t PascalLexer::Room() const {
  return outSize_ < kChunkSize ? kChunkSize - outSize_ : 0;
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

void PascalLexer::StartToken(char kind) {
  if (between_.pendingPlus) FlushPendingPlus();
  between_.stringOpen = false;
  if (log_ != nullptr) log_->push_back({chunkOffset_ + outSize_, RawOffset(), line_, kind});
  Emit(kind);
  between_.lastKind = kind;
}

void PascalLexer::FlushPendingPlus() {
  between_.pendingPlus = false;
  if (log_ != nullptr) {
    log_->push_back({chunkOffset_ + outSize_, pendingPlusRaw_, pendingPlusLine_, kSymbolToken});
  }
  Emit(kSymbolToken);
  Emit('+');
  between_.lastKind = kSymbolToken;
}

// One mark for each offset (the last line that begins there), so that no run of empty lines
// makes the marks grow.
__attribute__((always_inline)) inline void PascalLexer::MarkLine(std::uint64_t offset,
                                                                 std::uint32_t line) {
  if (!lineMarks_.empty() && lineMarks_.back().offset == offset) {
    lineMarks_.back().line = line;
  } else {
    lineMarks_.push_back({offset, line});
  }
}

void PascalLexer::NewLine() {
  ++line_;
  MarkLine(chunkOffset_ + outSize_, line_);
}

void PascalLexer::Note(std::string_view what, std::uint32_t line) {
  if (note_.empty()) note_ = "line " + std::to_string(line) + ": " + std::string(what);
}

// Another dialect's operator of two bytes (+=, **, ...).
__attribute__((noinline)) void PascalLexer::NoteOperator(char c, char next, std::uint32_t line) {
  const char text[] = {c, next, ' ', 'i', 'n', ' ', 'c', 'o', 'd', 'e'};
  Note(std::string_view(text, sizeof text), line);
}

void PascalLexer::Step() {
  switch (state_) {
    case State::Code:
      return LexCode();
    case State::Word:
      return LexWord();
    case State::NumberDigits:
      return LexNumberDigits();
    case State::NumberFraction:
      return LexNumberFraction();
    case State::NumberTail:
      return LexNumberTail();
    case State::StringRun:
      return LexStringRun();
    case State::Quoted:
      return LexQuoted();
    case State::Comment:
      return LexComment();
    case State::AfterProgram:
      return LexAfterProgram();
    case State::Ended:
      return;
  }
}

std::string_view PascalLexer::Fill() {
  chunkOffset_ += outSize_;
  outSize_ = 0;
  lineMarks_.clear();
  chunkFirstLine_ = line_;
  while (state_ != State::Ended && Room() >= 2 * kMargin) Step();
  return {out_.get(), outSize_};
}

std::uint32_t PascalLexer::LineAt(std::uint64_t offset) const {
  auto after = std::upper_bound(
      lineMarks_.begin(), lineMarks_.end(), offset,
      [](std::uint64_t value, const LineMark& mark) { return value < mark.offset; });
  return after == lineMarks_.begin() ? chunkFirstLine_ : (after - 1)->line;
}

std::size_t PascalLexer::ReadTail(char* buffer, std::size_t capacity) {
  if (pos_ < end_) {
    std::size_t count = std::min(capacity, end_ - pos_);
    std::memcpy(buffer, in_ + pos_, count);
    pos_ += count;
    return count;
  }
  if (sourceDone_) return 0;
  if (inText_) {
    // The text goes on after the block.
    inText_ = false;
    textRead_ = base_ + end_;
  }
  Status error = 0;
  std::size_t got = ReadSource(buffer, capacity, &error);
  if (got == 0) {
    sourceDone_ = true;
    if (error != 0) status_ = error;
  }
  return got;
}

void PascalLexer::EndText() {
  if (between_.pendingPlus) FlushPendingPlus();
  state_ = State::Ended;
}

// What a word decides about the next token: a '^' after a name that is not a reserved word
// dereferences; a '.' after END may end the program. `upper` holds the word's first letters
// in upper case.
__attribute__((always_inline)) inline void PascalLexer::DecideAfterWord(Between& between,
                                                                        const char* upper,
                                                                        std::size_t length) {
  between.pointerMayFollow = !(length <= 14 && IsReservedWord(std::string_view(upper, length)));
  between.afterEnd = IsEndWord(upper, length);
}

// What the token whose kind byte is at `token` (and which ends at `end`) decides about
// the next one: a '^' after ")", "]", ".)", a pointer '^' or a name that is not a reserved word
// dereferences; a '.' after END may end the program.
void PascalLexer::DecideAfter(Between& between, const char* token, const char* end) {
  const std::size_t length = static_cast<std::size_t>(end - token) - 1;
  const char* const content = token + 1;
  between.lastKind = *token;
  if (*token == kWordToken) return DecideAfterWord(between, content, length);
  between.afterEnd = false;
  // ".)" is the other spelling of ']'.
  between.pointerMayFollow =
      *token == kSymbolToken &&
      ((length == 1 && (content[0] == ')' || content[0] == ']' || content[0] == '^')) ||
       (length == 2 && content[0] == '.' && content[1] == ')'));
}

// ---- Code between tokens ----

// Every token of code starts at this cursor, which reads it with the method for its kind.
// The cursor holds local copies of the position, the output and the state between tokens: a
// store through a char pointer could change any member of the lexer, so the compiler would
// reload them all after every byte written. Its methods are inlined into LexCode, so that the
// copies live in registers; Store() gives them back to the lexer before anything that works
// on the lexer itself, Load() takes them again after it. Blanks, line ends, words, decimal
// integers and symbols are read to their ends here; the other kinds, and a word or number
// that goes on past the block, continue in their states.
//
// A method that reads a token returns whether the loop goes on; false when the cursor has
// stored its copies and LexCode returns (the chunk is full, the text ended, or a token goes
// on in its state).
class PascalLexer::CodeCursor {
 public:
  __attribute__((always_inline)) explicit CodeCursor(PascalLexer& lexer)
      : lexer_(lexer),
        outBegin_(lexer.out_.get()),
        tokenLimit_(outBegin_ + kChunkSize - 2 * kMargin),
        log_(lexer.log_) {
    Load();
  }

  // Reads the next token, or the blanks before it.
  __attribute__((always_inline)) bool NextToken() {
    const char c = SkipBlanks();
    if (i_ >= stop_) [[unlikely]]
      return Resume();
    const Action action = kActions[static_cast<unsigned char>(c)];
    if (action == kWordStart) return Word();
    if (action <= kBracket && !slow_) {
      // A symbol of one byte, most of them: written as Symbol() would.
      lastToken_ = out_;
      out_[0] = kSymbolToken;
      out_[1] = c;
      out_ += 2;
      ++i_;
      return true;
    }
    switch (action) {
      case kWordStart:
      case kPlainSymbol:
      case kLowSymbol:
      case kCloser:
      case kBracket:
        return Symbol(c, action, 1);
      case kBlankRun:
        do ++i_;
        while (Is(in_[i_], kBlank));
        return true;
      case kLineBreak:
        LineBreak(c);
        return true;
      case kEndOfText:
        Store();
        lexer_.EndText();
        return false;
      case kDigitStart:
        return Number();
      case kColon:
        return Symbol(c, action, Next() == '=' ? 2 : 1);
      case kLess:
        return Symbol(c, action, Next() == '=' || Next() == '>' || Next() == '<' ? 2 : 1);
      case kGreater:
        return Symbol(c, action, Next() == '=' || Next() == '<' || Next() == '>' ? 2 : 1);
      case kDot:
        return Dot(c);
      case kParen:
        if (Next() == '*') return InItsState(c, action);  // a comment or a directive
        return Symbol(c, action, Next() == '.' ? 2 : 1);
      case kSlash:
        if (Next() == '/') return InItsState(c, action);  // a line comment
        return OperatorOrSymbol(c, action, Next() == '=');
      case kStar:
        return OperatorOrSymbol(c, action, Next() == '=' || Next() == '*');
      case kPlusMinus:
        return OperatorOrSymbol(c, action, Next() == '=');
      case kCaret:
        // A control character constant or a pointer; no such constants in asm.
        if (inAsm_) return Symbol(c, action, 1);
        return InItsState(c, action);
      case kBrace:        // a comment or a directive
      case kQuote:        // a string constant
      case kHash:         // a string constant, or '#' alone
      case kDoubleQuote:  // assembler text
      case kDollar:       // a hex number, or '$' alone
      case kPercent:      // a binary number, or '%' alone
      case kAmpersand:    // an octal number or a name, or '&' alone
      case kAt:           // a label or a name glued to '@' or '@@', or '@' alone
        return InItsState(c, action);
    }
    return true;
  }

  // Gives the copies back to the lexer; what the last token decides about the next one is
  // found from it only now (few tokens ask).
  __attribute__((always_inline)) void Store() {
    if (lastToken_ != nullptr) {
      DecideAfter(lexer_.between_, lastToken_, out_);
      lastToken_ = nullptr;
    }
    lexer_.pos_ = i_;
    lexer_.outSize_ = static_cast<std::size_t>(out_ - outBegin_);
    lexer_.between_.inAsm = inAsm_;
    lexer_.line_ = line_;
  }

 private:
  __attribute__((always_inline)) void Load() {
    in_ = lexer_.in_;
    i_ = lexer_.pos_;
    end_ = lexer_.end_;
    refillAt_ = lexer_.RefillPoint();
    out_ = outBegin_ + lexer_.outSize_;
    stop_ = StopAt();
    inAsm_ = lexer_.between_.inAsm;
    line_ = lexer_.line_;
    slow_ = lexer_.between_.stringOpen || lexer_.between_.pendingPlus || log_ != nullptr;
  }

  // A token starts before this position only: then no refill is due yet, and the chunk has
  // room for it (a token writes at most three bytes for every byte it reads).
  __attribute__((always_inline)) std::size_t StopAt() const {
    const std::size_t byRoom =
        out_ <= tokenLimit_ ? i_ + static_cast<std::size_t>(tokenLimit_ - out_) / 3 + 1 : i_;
    return std::min(refillAt_, byRoom);
  }

  // At the stop: the chunk is full, or the block needs more of the source.
  __attribute__((always_inline)) bool Resume() {
    if (out_ > tokenLimit_) {
      Store();
      return false;
    }
    if (i_ < refillAt_) {
      stop_ = StopAt();
      return true;
    }
    Store();
    if (!lexer_.sourceDone_) lexer_.Ensure(kLookahead);
    if (lexer_.pos_ >= lexer_.end_) {
      lexer_.EndText();
      return false;
    }
    Load();
    return true;
  }

  // The byte after the one at the cursor, read only where it matters.
  __attribute__((always_inline)) char Next() const { return in_[i_ + 1]; }

  // Passes over a run of blanks and returns the byte after it. Most blanks stand alone,
  // between two tokens; longer runs, the indentation, go eight at a time. The zero or line
  // feed after the block ends a run.
  __attribute__((always_inline)) char SkipBlanks() {
    char c = in_[i_];
    if (c != ' ') return c;
    c = in_[++i_];
    while (c == ' ') {
      const std::uint64_t other = Load8(in_ + i_) ^ (kOnes * ' ');
      if (other != 0) {
        i_ += FirstNonZero(other);
        return in_[i_];
      }
      i_ += 8;
      c = in_[i_];
    }
    return c;
  }

  // Writes a token's kind byte, with what is due before it: a "+" held back, the end of a
  // string constant that a "+" may continue, the log.
  __attribute__((always_inline)) void StartToken(char kind) {
    if (slow_) [[unlikely]] {
      if (lexer_.between_.pendingPlus) {
        Store();
        lexer_.FlushPendingPlus();
        Load();
      }
      lexer_.between_.stringOpen = false;
      if (log_ != nullptr) {
        log_->push_back({lexer_.chunkOffset_ + static_cast<std::size_t>(out_ - outBegin_),
                         lexer_.base_ + i_, line_, kind});
      }
      slow_ = log_ != nullptr;
    }
    lastToken_ = out_;
    *out_++ = kind;
  }

  // The kind of the last token written.
  __attribute__((always_inline)) char LastKind() const {
    return lastToken_ != nullptr ? *lastToken_ : lexer_.between_.lastKind;
  }

  // Whether the last token written is the word END.
  __attribute__((always_inline)) bool AfterEnd() const {
    if (lastToken_ == nullptr) return lexer_.between_.afterEnd;
    return *lastToken_ == kWordToken && IsEndWord(lastToken_ + 1, out_ - lastToken_ - 1);
  }

  // A word, put in upper case as it is scanned, behind its kind byte (the chunk has room for
  // a whole block after its limit).
  __attribute__((always_inline)) bool Word() {
    StartToken(kWordToken);
    char* const word = out_;
    const unsigned char* const from = reinterpret_cast<const unsigned char*>(in_ + i_);
    std::size_t length = 0;
    char upper = kWordUpper[from[0]];
    while (true) {
      // Two letters a round: one add of the length for both.
      word[length] = upper;
      upper = kWordUpper[from[length + 1]];
      if (upper == 0) {
        length += 1;
        break;
      }
      word[length + 1] = upper;
      length += 2;
      upper = kWordUpper[from[length]];
      if (upper == 0) break;
    }
    out_ += length;
    i_ += length;
    if (i_ >= end_) {
      // At the end of the block (the 0 after it): LexWord reads on.
      std::memcpy(lexer_.word_, word, std::min(length, sizeof lexer_.word_));
      lexer_.wordLength_ = length;
      lexer_.state_ = State::Word;
      Store();
      return false;
    }
    TrackAsm(inAsm_, word, length);
    return true;
  }

  // Most numbers are digits alone, ended in the block by a byte that is neither a digit, a
  // letter nor '.': written here. The others go to their states.
  __attribute__((always_inline)) bool Number() {
    std::size_t digits = 1;
    while (Is(in_[i_ + digits], kDigit)) ++digits;
    const char after = in_[i_ + digits];
    if (i_ + digits >= end_ || after == '.' || IsIdentifierChar(after)) {
      return InItsState(in_[i_], kDigitStart);
    }
    StartToken(kNumberToken);
    // Eight at a time: the block and the chunk have room after them.
    for (std::size_t k = 0; k < digits; k += 8) {
      const std::uint64_t eight = Load8(in_ + i_ + k);
      std::memcpy(out_ + k, &eight, sizeof eight);
    }
    out_ += digits;
    i_ += digits;
    return true;
  }

  // A line end: CR LF, CR or LF. Inside asm it is a token, where it ends a statement.
  __attribute__((always_inline)) void LineBreak(char c) {
    i_ += (c == '\r' && Next() == '\n') ? 2 : 1;
    if (inAsm_ && LastKind() != kLineEndToken) StartToken(kLineEndToken);
    ++line_;
    lexer_.MarkLine(lexer_.chunkOffset_ + static_cast<std::size_t>(out_ - outBegin_), line_);
  }

  // '.', '..' or '.)'; after the END that ends the program or unit (outside every
  // conditional directive) only the characters count.
  __attribute__((always_inline)) bool Dot(char c) {
    const std::size_t length = Next() == '.' || Next() == ')' ? 2 : 1;
    const bool endOfProgram = length == 1 && lexer_.openConditionals_ == 0 && AfterEnd();
    Symbol(c, kDot, length);
    if (!endOfProgram) [[likely]]
      return true;
    StartToken(kAfterProgramToken);
    lexer_.skipLf_ = false;
    lexer_.state_ = State::AfterProgram;
    Store();
    return false;
  }

  // A symbol that is another dialect's operator of two bytes (+=, **, ...) when `twoBytes`.
  __attribute__((always_inline)) bool OperatorOrSymbol(char c, Action action, bool twoBytes) {
    if (twoBytes) lexer_.NoteOperator(c, Next(), line_);
    return Symbol(c, action, twoBytes ? 2 : 1);
  }

  // A symbol of `length` bytes.
  __attribute__((always_inline)) bool Symbol(char c, Action action, std::size_t length) {
    if (slow_ && lexer_.between_.stringOpen) [[unlikely]] {
      if (c == '+' && length == 1 && lexer_.rules_.wrapAllowances) {
        HoldPlus();
        return true;
      }
      if (lexer_.between_.joinedString && (c == '[' || (c == '(' && Next() == '.') || c == '.')) {
        // An index or a member binds tighter than "+": 'ab' + 'cd'[3] is no 'abcd'[3].
        StartToken(kJoinedThenIndexedToken);
      }
    }
    StartToken(kSymbolToken);
    if (action == kLowSymbol) [[unlikely]] {
      *out_++ = kEscape;
      *out_++ = static_cast<char>(c + 0x40);
    } else {
      *out_++ = c;
    }
    if (length == 2) *out_++ = Next();
    i_ += length;
    return true;
  }

  // A "+" after a string constant under the wrap allowances, held back: a string constant
  // after it continues the one before.
  __attribute__((always_inline)) void HoldPlus() {
    Between& between = lexer_.between_;
    between.pendingPlus = true;
    lexer_.pendingPlusRaw_ = lexer_.base_ + i_;
    lexer_.pendingPlusLine_ = line_;
    between.stringOpen = false;
    ++i_;
    Store();
    between.pointerMayFollow = false;
    between.afterEnd = false;
  }

  // Starts the token at the cursor in a state of its own (a comment, a directive, a string
  // constant, assembler text, a number that is more than digits, a prefixed name) and reads
  // it on while it ends in the block. A byte that starts no such token is a symbol of one
  // byte.
  __attribute__((always_inline)) bool InItsState(char c, Action action) {
    Store();
    if (!lexer_.StartOtherToken()) return Symbol(c, action, 1);
    lexer_.ReadOn();
    if (lexer_.state_ != State::Code) return false;
    Load();
    return true;
  }

  PascalLexer& lexer_;
  char* const outBegin_;
  char* const tokenLimit_;
  std::vector<TokenStart>* const log_;
  const char* in_ = nullptr;  // moves with the block when a text in memory is read where it is
  std::size_t i_ = 0;
  std::size_t end_ = 0;
  std::size_t refillAt_ = 0;
  std::size_t stop_ = 0;
  char* out_ = nullptr;
  // The kind byte of the last token written here, or null (then the lexer's between_ tells).
  char* lastToken_ = nullptr;
  std::uint32_t line_ = 1;
  bool inAsm_ = false;
  // Whether a token start has more to do than write its kind byte (see StartToken).
  bool slow_ = false;
};

void PascalLexer::LexCode() {
  CodeCursor cursor(*this);
  while (cursor.NextToken()) {
  }
}

// Reads on the token a state was started for, as long as it ends in the block and the chunk
// has room.
void PascalLexer::ReadOn() {
  while (state_ != State::Code && state_ != State::Ended && Room() >= 2 * kMargin) Step();
}

// The tokens of code that are neither words nor symbols, at in_[pos_]: whether one was
// started (and its state reads on). If not, the byte there is a symbol.
bool PascalLexer::StartOtherToken() {
  const char c = in_[pos_];
  const char next = in_[pos_ + 1];  // the block has kLookahead bytes, or zeros after its end
  switch (c) {
    case '{':
      if (next == '$') {
        StartComment(1, '}', true, kDirectiveToken);
      } else {
        StartComment(1, '}', false, kCommentToken);
      }
      return true;
    case '(':
      // The opener's '*' is no part of a closer: "(*)" opens a comment.
      if (in_[pos_ + 2] == '$') {
        StartComment(2, ')', true, kDirectiveToken);
      } else {
        StartComment(2, ')', false, kCommentToken);
      }
      return true;
    case '/':
      Note("// in code", line_);
      StartComment(2, '\n', false, kCommentToken);
      return true;
    case '\'':
      StartString();
      return true;
    case '#':
      if (!Is(next, kDigit) && !(next == '$' && Is(in_[pos_ + 2], kHex))) return false;
      StartString();
      return true;
    case '^':
      if (between_.pointerMayFollow || !ControlCharAhead()) return false;
      StartString();
      return true;
    case '"':
      StartToken(kQuotedToken);
      Emit(c);
      ++pos_;
      state_ = State::Quoted;
      return true;
    case '$':
      if (!Is(next, kHex)) return false;
      StartNumber(1, false);
      return true;
    case '%':
      if (next != '0' && next != '1') return false;
      StartNumber(1, false);
      return true;
    case '&':
      if (next >= '0' && next <= '7') {
        StartNumber(1, false);
        return true;
      }
      if (!Is(next, kLetter)) return false;
      // The assembler's "take this as a name" prefix (&Var); in code another dialect's
      // escaped name (&end), which a moved closing word would split.
      if (!between_.inAsm) Note("&name in code", line_);
      StartWord(1);
      return true;
    case '@': {
      // '@', '@@' and an assembler label or name glued to them (@@Loop, @Result).
      const std::size_t at = next == '@' ? 2 : 1;
      if (!IsIdentifierChar(in_[pos_ + at])) return false;
      StartWord(at);
      return true;
    }
    default:
      StartNumber(0, true);  // a digit
      return true;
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
    const char* in = in_;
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
  state_ = State::Code;
  TrackAsm(between_.inAsm, word_, wordLength_);
  DecideAfterWord(between_, word_, wordLength_);
}

void PascalLexer::StartNumber(std::size_t prefixLength, bool decimal) {
  StartToken(kNumberToken);
  for (std::size_t i = 0; i < prefixLength; ++i) Emit(in_[pos_++]);
  state_ = decimal ? State::NumberDigits : State::NumberTail;
  if (decimal) {
    LexNumberDigits();
  } else {
    LexNumberTail();
  }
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
  const char after = At(0);
  if (after != '.' && !IsIdentifierChar(after)) {
    // No fraction, exponent or letters glued on: most numbers.
    state_ = State::Code;
    between_.pointerMayFollow = false;
    between_.afterEnd = false;
    return;
  }
  Ensure(3);
  if (At(0) == '.' && Is(At(1), kDigit)) {
    Emit('.');
    ++pos_;
    state_ = State::NumberFraction;
    return LexNumberFraction();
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
  LexNumberTail();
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
  between_.pointerMayFollow = false;
  between_.afterEnd = false;
}

// ---- String constants ----

void PascalLexer::StartString() {
  if (between_.pendingPlus) {
    // 'ab' + 'cd' under the wrap allowances: one constant with the joined value.
    between_.pendingPlus = false;
    between_.joinedString = true;
  } else {
    StartToken(kStringToken);
    between_.joinedString = false;
  }
  state_ = State::StringRun;
}

bool PascalLexer::ControlCharAhead() const {
  return ControlCharAt(in_ + pos_, end_ - pos_);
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
  between_.stringOpen = true;
  between_.pointerMayFollow = false;
  between_.afterEnd = false;
}

// Inside '...' (the last kind is the string's kind) or "..." (kQuotedToken).
void PascalLexer::LexQuoted() {
  const char quote = between_.lastKind == kQuotedToken ? '"' : '\'';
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
    between_.pointerMayFollow = false;
    between_.afterEnd = false;
    return;
  }
  if (quote == '"') {
    EmitContent('"');
    ++pos_;
    state_ = State::Code;
    between_.pointerMayFollow = false;
    between_.afterEnd = false;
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
  // Zeros follow the block's end.
  const char* const name = in_ + pos_ + nameAt;
  char upper[8];
  std::size_t length = 0;
  while (length < sizeof upper && Is(name[length], kLetter)) {
    upper[length] = Upper(name[length]);
    ++length;
  }
  if (length == sizeof upper) return;
  if (length < 2 || length > 6) return;
  std::string_view word(upper, length);
  if (word == "IF" || word == "IFDEF" || word == "IFNDEF" || word == "IFOPT") {
    ++openConditionals_;
  } else if ((word == "ENDIF" || word == "IFEND") && openConditionals_ > 0) {
    --openConditionals_;
  }
}

void PascalLexer::LexComment() {
  const char closer = commentCloser_;
  // The bytes besides line ends, 0x1A and escaped ones that end a plain run of the body.
  const bool twoStops = closer == ')';
  const char stopA = closer == '}' ? '}' : closer == ')' ? '*' : kEndOfFileMark;
  const char stopB = closer == ')' ? ')' : stopA;
  while (true) {
    std::size_t limit = std::min(end_, pos_ + (Room() - kMargin) / 2);
    std::size_t i = pos_;
    while (i < limit) {
      if (!atLineStart_ && !dropAllWhitespace_) {
        // A plain run, blanks included, in one copy.
        std::size_t j =
            i +
            (twoStops
                 ? CopyPlainRun<true>(in_ + i, out_.get() + outSize_, limit - i, stopA, stopB)
                 : CopyPlainRun<false>(in_ + i, out_.get() + outSize_, limit - i, stopA, stopB));
        if (j > i) {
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
          if (atLineStart_ || dropAllWhitespace_) {
            // Left out, as many as there are.
            do ++i;
            while (i < limit && Is(in_[i], kBlank));
            continue;
          }
          Emit(c);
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
