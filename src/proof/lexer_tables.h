// The proof lexer's tables and byte helpers: its block and chunk sizes, the class of every
// byte, what a byte in code starts, the reserved words by a collision-free hash, and the runs
// it reads eight bytes at a time. Private to the proof.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/text_bytes.h"
#include "proof/pascal_lexer.h"

namespace kempt::proof {

inline constexpr std::size_t kInputSize = 64 * 1024;
inline constexpr std::size_t kChunkSize = 64 * 1024;
// Room kept free in a chunk for the bytes of one bounded step: a symbol, a character
// constant, a pending "+", a kind byte, each escaped.
inline constexpr std::size_t kMargin = 64;
// The bytes from a token's first one on that are in the block whenever the source has them:
// as many as a decision at the start of a token looks at (a directive's name is made sure of
// where it is read). No more, so that the source is read no further than the text needs.
inline constexpr std::size_t kLookahead = 4;
// Zero bytes after the input block and free bytes after the chunk, for the runs that are read
// and written eight bytes at a time.
inline constexpr std::size_t kPadding = 16;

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

inline std::uint8_t ClassOf(char c) {
  return kClasses[static_cast<unsigned char>(c)];
}
inline bool Is(char c, std::uint8_t mask) {
  return (ClassOf(c) & mask) != 0;
}
inline bool IsIdentifierChar(char c) {
  return Is(c, kLetter | kDigit);
}
inline char Upper(char c) {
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
  // The compiler passes over a form feed and a vertical tab as over a blank.
  actions['\f'] = kBlankRun;
  actions['\v'] = kBlankRun;
  return actions;
}
constexpr std::array<Action, 256> kActions = MakeActions();

// ---- Eight bytes at a time ----

inline constexpr std::uint64_t kOnes = 0x0101010101010101u;
inline constexpr std::uint64_t kHighs = kOnes * 0x80;

// 0x80 in the bytes of `x` below `n` (at most 0x80). Only the first flagged byte is sure:
// a borrow may flag bytes after it.
constexpr std::uint64_t BytesBelow(std::uint64_t x, std::uint8_t n) {
  return (x - kOnes * n) & ~x & kHighs;
}

// Index of the first byte that is not 0, in memory order; `x` is not 0.
inline std::size_t FirstNonZero(std::uint64_t x) {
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
inline std::size_t CopyPlainRun(const char* from, char* to, std::size_t limit, char a, char b) {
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

// The character a control character constant ^c stands for: c in upper case, with 64 added
// below '@' and 64 taken away from there on (^A is #1, ^[ is #27, ^' is 'g').
inline char CaretValue(char c) {
  const unsigned char upper = static_cast<unsigned char>(Upper(c));
  return static_cast<char>(upper < 64 ? upper + 64 : upper - 64);
}

// What a word does to the place in the declarations (DeclarationPlace in lexer_core.h).
enum WordPlace : std::uint8_t {
  kNoPlace,
  kOpensTypes,      // TYPE
  kOpensVariables,  // VAR
  kOpensConstants,  // CONST
  // BEGIN, ASM, PROCEDURE and the other words that end a run of declarations. A VAR or CONST
  // in a routine's parameters is taken for a section too: the ';' and ')' after it end the
  // type it starts, and no '^' stands in a parameter list of a program the compiler takes.
  kOpensOther,
  kOpensRecord,   // RECORD, OBJECT: a level that END closes
  kClosesRecord,  // END
  kOpensVariant,  // CASE in a record: its variant part
  kOf,            // OF: after a record's CASE, the labels of the first variant
};

constexpr WordPlace PlaceOfReservedWord(std::string_view word) {
  if (word == "TYPE") return kOpensTypes;
  if (word == "VAR") return kOpensVariables;
  if (word == "CONST") return kOpensConstants;
  if (word == "PROCEDURE" || word == "FUNCTION" || word == "CONSTRUCTOR" || word == "DESTRUCTOR" ||
      word == "BEGIN" || word == "ASM" || word == "LABEL" || word == "USES" || word == "PROGRAM" ||
      word == "UNIT" || word == "LIBRARY" || word == "INTERFACE" || word == "IMPLEMENTATION" ||
      word == "EXPORTS") {
    return kOpensOther;
  }
  if (word == "RECORD" || word == "OBJECT") return kOpensRecord;
  if (word == "END") return kClosesRecord;
  if (word == "CASE") return kOpensVariant;
  if (word == "OF") return kOf;
  return kNoPlace;
}

// The place of each reserved word by its slot, with the word in two eight-byte halves (zeros
// after its end): a name lands on an empty slot or on a word it is not.
struct PlaceSlot {
  WordPlace place = kNoPlace;
  std::uint8_t length = 0;
  std::uint64_t head = 0;  // letters 1 to 8, in memory order
  std::uint64_t tail = 0;  // letters 9 to 16
};

constexpr std::uint64_t PackedLetters(std::string_view word, std::size_t from) {
  std::uint64_t packed = 0;
  for (std::size_t i = 0; i < 8 && from + i < word.size(); ++i) {
    const std::uint64_t letter = static_cast<unsigned char>(word[from + i]);
    packed |=
        std::endian::native == std::endian::little ? letter << (8 * i) : letter << (8 * (7 - i));
  }
  return packed;
}

constexpr std::array<PlaceSlot, 128> MakePlaceSlots() {
  std::array<PlaceSlot, 128> slots{};
  for (std::string_view word : kPascalReservedWords) {
    const WordPlace place = PlaceOfReservedWord(word);
    if (place == kNoPlace) continue;
    slots[ReservedSlot(word)] = {place, static_cast<std::uint8_t>(word.size()),
                                 PackedLetters(word, 0), PackedLetters(word, 8)};
  }
  return slots;
}
constexpr std::array<PlaceSlot, 128> kPlaceSlots = MakePlaceSlots();

// Whether a word with a place counts where `inCode` says: outside the declarations only the
// words that start declarations do; in them, the words that end them, or end a record, too
// (the heading of a unit or program and its other sections change nothing there).
constexpr bool CountsWhere(WordPlace place, std::string_view word, bool inCode) {
  if (inCode) {
    return place != kOpensOther && place != kOpensRecord && place != kClosesRecord &&
           place != kOpensVariant && place != kOf;
  }
  return place != kOpensOther || word == "BEGIN" || word == "ASM" || word == "PROCEDURE" ||
         word == "FUNCTION" || word == "CONSTRUCTOR" || word == "DESTRUCTOR";
}

// For each first letter, the lengths (bit n for n letters) of the words with a place that
// count: [0] in declarations, [1] in code. Most words are passed over with one load.
constexpr std::array<std::array<std::uint16_t, 256>, 2> MakePlaceLengths() {
  std::array<std::array<std::uint16_t, 256>, 2> lengths{};
  for (std::string_view word : kPascalReservedWords) {
    const WordPlace place = PlaceOfReservedWord(word);
    if (place == kNoPlace) continue;
    const auto bit = static_cast<std::uint16_t>(1u << word.size());
    const auto first = static_cast<unsigned char>(word[0]);
    for (int inCode = 0; inCode < 2; ++inCode) {
      if (CountsWhere(place, word, inCode == 1)) lengths[inCode][first] |= bit;
    }
  }
  return lengths;
}
constexpr std::array<std::array<std::uint16_t, 256>, 2> kPlaceLengths = MakePlaceLengths();

inline const std::uint16_t* const kCodePlaceLengths = kPlaceLengths[1].data();
inline const std::uint16_t* const kDeclarationPlaceLengths = kPlaceLengths[0].data();

// Whether a word may have a place that counts, by its first letter (in upper case) and its
// length, in the row of kPlaceLengths for where it stands. A length of 16 or more may pass:
// PlaceOfWord tells.
inline bool MayHavePlace(const std::uint16_t* lengths, char first, std::size_t length) {
  return ((lengths[static_cast<unsigned char>(first)] >> (length & 15)) & 1u) != 0;
}

// The place a word (in upper case, with at least 16 readable bytes from `upper` on) takes the
// declarations to.
__attribute__((always_inline)) inline WordPlace PlaceOfWord(const char* upper, std::size_t length) {
  if (length < 2 || length > 14) return kNoPlace;
  const PlaceSlot& slot = kPlaceSlots[ReservedSlot(std::string_view(upper, length))];
  if (slot.length != length) return kNoPlace;
  const std::uint64_t head = Load8(upper);
  const std::uint64_t tail = length > 8 ? Load8(upper + 8) : 0;
  // Only the word's own bytes count.
  const auto mask = [](std::size_t bytes) -> std::uint64_t {
    if (bytes >= 8) return ~std::uint64_t{0};
    const std::uint64_t low = (std::uint64_t{1} << (8 * bytes)) - 1;
    return std::endian::native == std::endian::little ? low : ~(~std::uint64_t{0} >> (8 * bytes));
  };
  const bool same =
      (head & mask(length)) == slot.head && (length <= 8 || (tail & mask(length - 8)) == slot.tail);
  return same ? slot.place : kNoPlace;
}

// What a symbol of one byte does to the place.
enum SymbolPlace : std::uint8_t {
  kNoMark,
  kOpensLevel,
  kClosesLevel,
  kSemicolon,
  kColonMark,
  kEqualsMark
};

constexpr std::array<SymbolPlace, 256> MakeSymbolPlaces() {
  std::array<SymbolPlace, 256> marks{};
  marks['('] = kOpensLevel;
  marks['['] = kOpensLevel;
  marks[')'] = kClosesLevel;
  marks[']'] = kClosesLevel;
  marks[';'] = kSemicolon;
  marks[':'] = kColonMark;
  marks['='] = kEqualsMark;
  return marks;
}
constexpr std::array<SymbolPlace, 256> kSymbolPlaces = MakeSymbolPlaces();

// `upper` holds a word's first letters in upper case.
inline bool IsEndWord(const char* upper, std::size_t length) {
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

}  // namespace kempt::proof
