#include "formatter/reserved_words.h"

#include <iterator>

#include "formatter/block_words.h"

namespace kempt {
namespace {

// kReservedWordIndex holds the rows in their order, each text in one key of its rows.
static_assert(std::size(kBlockWords) <= ReservedWordIndex::kMaxRows);

constexpr bool BlockWordsFitTheirKeys() {
  for (const BlockWord& word : kBlockWords) {
    if (word.text.size() >= ReservedWordIndex::kKeyBytes) return false;
  }
  return true;
}
static_assert(BlockWordsFitTheirKeys());

ReservedWordIndex MakeReservedWordIndex() {
  ReservedWordIndex index;
  constexpr std::size_t kMask = ReservedWordIndex::kSlots - 1;
  for (std::size_t row = 0; row < std::size(kBlockWords); ++row) {
    const BlockWord& word = kBlockWords[row];
    word.text.copy(index.rows[row].key, word.text.size());
    index.rows[row].length = static_cast<std::uint8_t>(word.text.size());
    index.rows[row].movesBlocks = word.role != Role::Other;
    std::size_t slot = KeyHash(word.text) & kMask;
    while (index.slots[slot] != 0) slot = (slot + 1) & kMask;
    index.slots[slot] = static_cast<std::uint8_t>(row + 1);
  }
  return index;
}

}  // namespace

const ReservedWordIndex kReservedWordIndex = MakeReservedWordIndex();

bool IsReservedWord(std::string_view upperWord) {
  return !upperWord.empty() && FindReservedWord(MakeWordKey(upperWord)) != 0;
}

}  // namespace kempt
