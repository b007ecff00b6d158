// The reserved words of the language, each with what it does to the block stack: the one
// list of them the formatter has. The proof's lexer keeps a list of its own, and a test
// holds the two to the same words.
#pragma once

#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

#include "formatter/block_stack.h"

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
