// The stack of open blocks that drives indentation, and what words do to it.
#pragma once

#include <cstdint>

#include "formatter/lexical_rules.h"

namespace kempt {

struct FormatterState;
struct BlockWord;

/// What closes an open block. The upper-case closers are closed by the word that equals
/// them; the lower-case markers (written with a final ';') only by explicit rules. The
/// table of block words in block_words.h is what the formatter reads.
enum class Closer : std::uint8_t {
  End,        // "END": BEGIN, OBJECT, ASM, a CASE not directly inside a record
  Until,      // "UNTIL": REPEAT
  Then,       // "THEN": IF
  Else,       // "ELSE": THEN
  Do,         // "DO": WHILE
  Rec,        // "rec;": RECORD
  RecCase,    // "recca;": a CASE directly inside a record
  UntilMark,  // "until;": UNTIL
  ElseMark,   // "else;": ELSE
  DoMark,     // "do;": DO
  CaseLabel,  // "case:;": a ':' after a case label
  BeginMark,  // "begin;": TYPE, CONST, VAR
  LabelUses,  // "labus;": LABEL, USES
  // The entries of the later dialects, which END closes and BEGIN does not.
  Try,    // "try;": TRY
  Class,  // "clas;": a class, interface or helper type; a ';' before its first member
          // drops it (TFoo = class; and = class of T; and = class(E);)
  Init,   // "init;": INITIALIZATION, FINALIZATION
};

// Eight bytes, so that an entry is found by a shift.
struct alignas(8) BlockEntry {
  Closer closer = Closer::End;
  std::uint8_t indent = 0;       // where the closing word goes; lines inside at indentStep + indent
  bool lineBroken = false;       // a line has started since the block was opened
  std::uint8_t alignColumn = 0;  // THEN, DO and until; entries: first column of the condition
  bool members = false;          // clas; entries: a member has begun (a ':' or a member's word)
};

inline constexpr int kMaxBlockDepth = 255;

struct BlockStack {
  BlockEntry entries[kMaxBlockDepth + 1];  // 1..blockDepth are open; entry 0 is never used
  std::uint8_t blockDepth = 0;

  BlockEntry& Top() { return entries[blockDepth]; }
  const BlockEntry& Top() const { return entries[blockDepth]; }
};

/// Opens a block. A push onto a full stack is ignored and answers false.
bool PushBlock(BlockStack& blocks, Closer closer, std::uint8_t indent);

/// Removes the statement-level markers that a ';' ends, and a class type that has no
/// members: a forward declaration, however its lines are broken.
void PopClosers(BlockStack& blocks);

/// Notes a ':' of a declaration (not ":="): inside a class type it begins a member.
inline void NoteDeclarationColon(BlockStack& blocks) {
  if (blocks.blockDepth > 0 && blocks.Top().closer == Closer::Class) blocks.Top().members = true;
}

/// Opens, closes or pops blocks for a block word (a row of kBlockWords that does something
/// to the stack), or without block structuring follows assembler code; `glue`: what the
/// character in front of it makes of it.
void MoveBlocks(FormatterState& state, const BlockWord& word, WordGlue glue);

}  // namespace kempt
