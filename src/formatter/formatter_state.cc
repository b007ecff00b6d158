#include "formatter/formatter_state.h"

#include <algorithm>

namespace kempt {

FormatterState::FormatterState(const FormatOptions& formatOptions, const KeywordDictionary& dict)
    : LineWriter(formatOptions.commentColumnSet, formatOptions.commentColumn,
                 !formatOptions.keepCompact),
      options(formatOptions),
      statesWithTextRules(static_cast<std::uint8_t>(
          (1u << static_cast<unsigned>(LexState::LineComment)) |
          (CommentsNest(formatOptions.dialect)
               ? (1u << static_cast<unsigned>(LexState::BraceComment)) |
                     (1u << static_cast<unsigned>(LexState::ParenStarComment))
               : 0u))),
      dictionary(dict),
      reservedWords(ReservedWordsOf(formatOptions.dialect)),
      dialectBit(DialectBit(formatOptions.dialect)) {}

void FormatterState::Bind(ByteSource& source, ByteSink& sink) {
  // The buffers are made by the first pass and kept by every later one.
  RuleState::Clear();
  endMarkLeftOut_ = false;
  BindSource(source);
  BindSink(sink);
}

bool FormatterState::EndsAtStart() {
  if (!AtEnd()) return false;
  if (CurrentCharFromSource()) {
    lineText.clear();  // WritePiece adds the look-ahead character at the end
    KeepLine();
    WritePiece();
  }
  return true;
}

[[gnu::always_inline]] inline void FormatterState::IndentLine() {
  // Entries opened since the last line start form the top of the stack: once a broken
  // entry is met, all below it are broken too.
  for (int i = blocks.blockDepth; i > 0 && !blocks.entries[i].lineBroken; --i) {
    blocks.entries[i].lineBroken = true;
  }
  lineIndent_ = IndentOfLineBegunHere();
  SetColumn(lineIndent_);
}

void FormatterState::StartLine() {
  newLineDue_ = true;
  std::uint8_t indent;
  if (SkipLineEndInBuffer(indent)) {
    lineIndent_ = indent;
    IndentLine();
  } else {
    StartLineByBytes();
  }
}

[[gnu::noinline]] void FormatterState::StartLineByBytes() {
  lineIndent_ = ReadLineEnd();
  IndentLine();
}

std::uint16_t FormatterState::Flush() {
  // A read failure ends the writing too; a write failure ends the reading.
  if (!FlushToSink(ReadError() == 0)) EndText();
  return ReadError() != 0 ? ReadError() : WriteError();
}

}  // namespace kempt
