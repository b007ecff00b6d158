// The reserved words of the language, each with what it does to the block stack: the one
// list of them the formatter has. The proof's lexer keeps a list of its own, and a test
// holds the two to the same words.
#pragma once

#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

#include "formatter/block_stack.h"
#include "keywords/dialect_set.h"

namespace kempt {

/// What a word does to the block stack.
enum class Role : std::uint8_t {
  Other,
  Begin,
  Repeat,
  Case,
  Record,
  If,
  Then,
  While,
  Until,
  Else,
  Do,
  Object,
  Asm,
  Type,
  Const,
  Var,
  Label,
  Uses,
  End,
  Procedure,
  Function,
  Implementation,
  // The words of the later dialects (kDialectBlockWords).
  Try,             // TRY
  Except,          // EXCEPT, FINALLY: back to the TRY's indentation
  Class,           // CLASS: after '=' a class type, otherwise a member's prefix
  ClassKind,       // INTERFACE, DISPINTERFACE and the Objective-C kinds: after '=' a type
                   // laid out as a class
  Helper,          // HELPER: after "= type" a class-like type
  Initialization,  // INITIALIZATION
  Finalization,    // FINALIZATION
  Visibility,      // PRIVATE, PROTECTED, PUBLIC, PUBLISHED, STRICT, AUTOMATED
};

/// A reserved word, with what it does to the block stack: the block it opens, and the
/// upper-case closer it closes by being equal to it.
struct BlockWord {
  std::string_view text;
  Role role;
  std::optional<Closer> opens;
  std::optional<Closer> closes;
};

// By length, so that a word is compared only with the rows of its own length. Every
// reserved word is here: after one of them a '^' starts a control character.
inline constexpr BlockWord kBlockWords[] = {
    {"IF", Role::If, Closer::Then, {}},
    {"DO", Role::Do, Closer::DoMark, Closer::Do},
    {"IN", Role::Other, {}, {}},
    {"OF", Role::Other, {}, {}},
    {"OR", Role::Other, {}, {}},
    {"TO", Role::Other, {}, {}},
    {"END", Role::End, {}, Closer::End},
    {"VAR", Role::Var, Closer::BeginMark, {}},
    {"ASM", Role::Asm, Closer::End, {}},
    {"AND", Role::Other, {}, {}},
    {"DIV", Role::Other, {}, {}},
    {"FOR", Role::Other, {}, {}},
    {"MOD", Role::Other, {}, {}},
    {"NOT", Role::Other, {}, {}},
    {"SET", Role::Other, {}, {}},
    {"SHL", Role::Other, {}, {}},
    {"SHR", Role::Other, {}, {}},
    {"XOR", Role::Other, {}, {}},
    {"THEN", Role::Then, Closer::Else, Closer::Then},
    {"ELSE", Role::Else, Closer::ElseMark, Closer::Else},
    {"CASE", Role::Case, Closer::End, {}},  // Closer::RecCase directly inside a record
    {"TYPE", Role::Type, Closer::BeginMark, {}},
    {"USES", Role::Uses, Closer::LabelUses, {}},
    {"FILE", Role::Other, {}, {}},
    {"GOTO", Role::Other, {}, {}},
    {"UNIT", Role::Other, {}, {}},
    {"WITH", Role::Other, {}, {}},
    {"BEGIN", Role::Begin, Closer::End, {}},
    {"WHILE", Role::While, Closer::Do, {}},
    {"UNTIL", Role::Until, Closer::UntilMark, Closer::Until},
    {"CONST", Role::Const, Closer::BeginMark, {}},
    {"LABEL", Role::Label, Closer::LabelUses, {}},
    {"ARRAY", Role::Other, {}, {}},
    {"REPEAT", Role::Repeat, Closer::Until, {}},
    {"RECORD", Role::Record, Closer::Rec, {}},
    {"OBJECT", Role::Object, Closer::End, {}},
    {"DOWNTO", Role::Other, {}, {}},
    {"INLINE", Role::Other, {}, {}},
    {"PACKED", Role::Other, {}, {}},
    {"STRING", Role::Other, {}, {}},
    {"EXPORTS", Role::Other, {}, {}},
    {"LIBRARY", Role::Other, {}, {}},
    {"PROGRAM", Role::Other, {}, {}},
    {"FUNCTION", Role::Function, {}, {}},
    {"PROCEDURE", Role::Procedure, {}, {}},
    {"INHERITED", Role::Other, {}, {}},
    {"INTERFACE", Role::Other, {}, {}},
    {"DESTRUCTOR", Role::Other, {}, {}},
    {"CONSTRUCTOR", Role::Other, {}, {}},
    {"IMPLEMENTATION", Role::Implementation, {}, {}},
};

/// A word that the later dialects reserve, or give a block rule, with the dialects it
/// does so in. A row with the text of a Borland Pascal word takes its place there.
struct DialectBlockWord {
  BlockWord word;
  DialectSet dialects;
};

// Free Pascal 3.2.2 reserves the words of exceptions and classes in objfpc and delphi mode,
// PROPERTY, INITIALIZATION and FINALIZATION in fpc mode too, OPERATOR in fpc and objfpc
// mode, RESOURCESTRING and THREADVAR in all its modes; the visibility words, HELPER and the
// Objective-C kinds are names everywhere and have their meaning only inside a type.
inline constexpr DialectSet kClassDialects =
    DialectBit(Dialect::objfpc) | DialectBit(Dialect::delphi);
inline constexpr DialectSet kUnitDialects = kClassDialects | DialectBit(Dialect::fpc);
inline constexpr DialectSet kOperatorDialects =
    DialectBit(Dialect::fpc) | DialectBit(Dialect::objfpc);
inline constexpr DialectSet kFreePascalDialects = kUnitDialects | DialectBit(Dialect::tp);

inline constexpr DialectBlockWord kDialectBlockWords[] = {
    {{"TRY", Role::Try, Closer::Try, {}}, kClassDialects},
    {{"EXCEPT", Role::Except, {}, {}}, kClassDialects},
    {{"FINALLY", Role::Except, {}, {}}, kClassDialects},
    {{"CLASS", Role::Class, {}, {}}, kClassDialects},
    {{"INTERFACE", Role::ClassKind, {}, {}}, kClassDialects},
    {{"DISPINTERFACE", Role::ClassKind, {}, {}}, kClassDialects},
    {{"OBJCCLASS", Role::ClassKind, {}, {}}, kClassDialects},
    {{"OBJCPROTOCOL", Role::ClassKind, {}, {}}, kClassDialects},
    {{"OBJCCATEGORY", Role::ClassKind, {}, {}}, kClassDialects},
    {{"HELPER", Role::Helper, {}, {}}, kClassDialects},
    {{"PRIVATE", Role::Visibility, {}, {}}, kClassDialects},
    {{"PROTECTED", Role::Visibility, {}, {}}, kClassDialects},
    {{"PUBLIC", Role::Visibility, {}, {}}, kClassDialects},
    {{"PUBLISHED", Role::Visibility, {}, {}}, kClassDialects},
    {{"STRICT", Role::Visibility, {}, {}}, kClassDialects},
    {{"AUTOMATED", Role::Visibility, {}, {}}, kClassDialects},
    {{"INITIALIZATION", Role::Initialization, Closer::Init, {}}, kUnitDialects},
    {{"FINALIZATION", Role::Finalization, Closer::Init, {}}, kUnitDialects},
    // Members and routines that end a nested section as PROCEDURE does.
    {{"PROPERTY", Role::Procedure, {}, {}}, kUnitDialects},
    {{"CONSTRUCTOR", Role::Procedure, {}, {}}, kUnitDialects},
    {{"DESTRUCTOR", Role::Procedure, {}, {}}, kUnitDialects},
    {{"OPERATOR", Role::Procedure, {}, {}}, kOperatorDialects},
    {{"RESOURCESTRING", Role::Var, Closer::BeginMark, {}}, kFreePascalDialects},
    {{"THREADVAR", Role::Var, Closer::BeginMark, {}}, kFreePascalDialects},
};

/// The word of a row of the reserved-word indexes: kBlockWords, then kDialectBlockWords.
constexpr const BlockWord& BlockWordOfRow(std::size_t row) {
  return row < std::size(kBlockWords) ? kBlockWords[row]
                                      : kDialectBlockWords[row - std::size(kBlockWords)].word;
}

// A word of Role::Other is not looked at by the block rules at all.
inline constexpr bool OtherWordsMoveNoBlocks() {
  for (const BlockWord& word : kBlockWords) {
    if (word.role == Role::Other && (word.opens || word.closes)) return false;
  }
  return true;
}
static_assert(OtherWordsMoveNoBlocks());

/// Borland Pascal has fifty reserved words.
inline constexpr std::size_t kReservedWordCount = 50;
static_assert(std::size(kBlockWords) == kReservedWordCount);

}  // namespace kempt
