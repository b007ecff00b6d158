/*
 * Builds one hash index per dialect from two word tables whose rows are numbered through,
 * kBlockWords first. Each index gets every row's key, but only the rows its dialect knows are
 * entered in the slots, and lookups go through those slots alone. The Borland Pascal index also
 * serves IsReservedWord.
 */
#include "formatter/reserved_words.h"

#include <iterator>

#include "formatter/block_words.h"

namespace kempt {
namespace {

constexpr std::size_t kRowCount = std::size(kBlockWords) + std::size(kDialectBlockWords);
static_assert(kRowCount <= ReservedWordIndex::kMaxRows);

constexpr bool RowsFitTheirKeys() {
  // A word has at most 15 bytes, so at least one zero follows it in its key.
  for (std::size_t row = 0; row < kRowCount; ++row) {
    if (BlockWordOfRow(row).text.size() >= ReservedWordIndex::kKeyBytes) return false;
  }
  return true;
}
static_assert(RowsFitTheirKeys());

constexpr bool IsBorlandWord(std::string_view text) {
  for (const BlockWord& word : kBlockWords) {
    if (word.text == text) return true;
  }
  return false;
}

bool HasText(const ReservedWordIndex& index, std::string_view text) {
  return FindReservedWord(index, MakeWordKey(text)) != 0;
}

// Probes from the hash as FindReservedWord does, which stops at the first free slot. With at most
// 96 rows in 1024 slots, a free one is always found; row + 1 fits a byte.
void AddRow(ReservedWordIndex& index, std::size_t row) {
  constexpr std::size_t kMask = ReservedWordIndex::kSlots - 1;
  std::string_view text = BlockWordOfRow(row).text;
  std::size_t slot = KeyHash(text) & kMask;
  while (index.slots[slot] != 0) slot = (slot + 1) & kMask;
  index.slots[slot] = static_cast<std::uint8_t>(row + 1);
}

// The dialect's own rows first: where one has the text of a Borland Pascal word, it takes
// that word's place.
ReservedWordIndex MakeReservedWordIndex(Dialect dialect) {
  ReservedWordIndex index;
  for (std::size_t row = 0; row < kRowCount; ++row) {
    const BlockWord& word = BlockWordOfRow(row);
    word.text.copy(index.rows[row].key, word.text.size());
    index.rows[row].length = static_cast<std::uint8_t>(word.text.size());
    index.rows[row].movesBlocks = word.role != Role::Other;
    // Decided by text, so a dialect row that repeats a Borland Pascal word is not a name.
    index.rows[row].name = !IsBorlandWord(word.text);
  }
  for (std::size_t row = std::size(kBlockWords); row < kRowCount; ++row) {
    if (InDialectSet(kDialectBlockWords[row - std::size(kBlockWords)].dialects, dialect)) {
      AddRow(index, row);
    }
  }
  for (std::size_t row = 0; row < std::size(kBlockWords); ++row) {
    if (!HasText(index, kBlockWords[row].text)) AddRow(index, row);
  }
  return index;
}

}  // namespace

const ReservedWordIndex kReservedWordIndex = MakeReservedWordIndex(Dialect::bp7);

const ReservedWordIndex& ReservedWordsOf(Dialect dialect) {
  // Indexed by the Dialect value, so the order here must match the enumerators. The first call
  // copies kReservedWordIndex and must therefore come after its initialization.
  static const ReservedWordIndex kIndexes[] = {
      kReservedWordIndex, MakeReservedWordIndex(Dialect::tp), MakeReservedWordIndex(Dialect::fpc),
      MakeReservedWordIndex(Dialect::objfpc), MakeReservedWordIndex(Dialect::delphi)};
  return kIndexes[static_cast<std::size_t>(dialect)];
}

bool IsReservedWord(std::string_view upperWord) {
  return !upperWord.empty() && FindReservedWord(kReservedWordIndex, MakeWordKey(upperWord)) != 0;
}

}  // namespace kempt
