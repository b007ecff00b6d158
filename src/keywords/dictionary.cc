#include "keywords/dictionary.h"

#include <cstring>
#include <optional>

#include "keywords/keyword_tables.h"
#include "keywords/next_word.h"
#include "keywords/text_lines.h"
#include "keywords/word_key.h"
#include "platform/ascii_case.h"

namespace kempt {
namespace {

constexpr std::size_t kFirstSlotCount = 64;

std::uint64_t MakeSlot(std::uint32_t hash, std::size_t nodeIndex) {
  return (static_cast<std::uint64_t>(hash) << 32) | static_cast<std::uint32_t>(nodeIndex + 1);
}

// Returns the node holding `upperKey` (1 to 26 bytes), or null.
const KeywordNode* FindNode(const KeywordDictionary& dictionary, std::string_view upperKey,
                            std::uint32_t hash) {
  return FindKeywordNode(dictionary, upperKey.size(), hash, [upperKey](const KeywordNode& node) {
    return std::memcmp(node.key, upperKey.data(), upperKey.size()) == 0;
  });
}

void PlaceSlot(std::vector<std::uint64_t>& slots, std::uint64_t slot) {
  std::size_t mask = slots.size() - 1;
  std::size_t i = SlotHash(slot) & mask;
  while (slots[i] != 0) i = (i + 1) & mask;
  slots[i] = slot;
}

// Keeps at most a quarter of the slots in use, so that probe runs stay short: most words
// the formatter looks up are identifiers the dictionary does not know, and the search for
// one ends at the first free slot.
void ReserveSlotFor(KeywordDictionary& dictionary) {
  std::size_t needed = (dictionary.nodes.size() + 1) * 4;
  if (needed <= dictionary.slots.size()) return;
  std::size_t count = dictionary.slots.empty() ? kFirstSlotCount : dictionary.slots.size();
  while (count < needed) count *= 2;
  std::vector<std::uint64_t> old(count, 0);
  old.swap(dictionary.slots);
  for (std::uint64_t slot : old) {
    if (slot != 0) PlaceSlot(dictionary.slots, slot);
  }
}

void LoadTable(KeywordDictionary& dictionary, const KeywordTable& table, CaseMode caseMode) {
  for (std::string_view entry : table.entries) {
    // An entry with digits gives the runs of letters around them: Bar3D gives Bar and D.
    for (std::string_view word = NextWord(entry, SplitMode::ForKeywords); !word.empty();
         word = NextWord(entry, SplitMode::ForKeywords)) {
      InsertKeyword(dictionary, word, caseMode);
    }
  }
}

// A word, then the names of the dialects it is known in; an unknown name adds none.
void LoadDialectTable(KeywordDictionary& dictionary, const KeywordTable& table, CaseMode caseMode) {
  for (std::string_view entry : table.entries) {
    std::string_view word = NextWord(entry, SplitMode::ForKeywords);
    DialectSet dialects = 0;
    for (std::string_view name = NextWord(entry, SplitMode::ForKeywords); !name.empty();
         name = NextWord(entry, SplitMode::ForKeywords)) {
      if (std::optional<Dialect> dialect = DialectNamed(name)) dialects |= DialectBit(*dialect);
    }
    InsertKeyword(dictionary, word, caseMode, dialects);
  }
}

void LoadOwnWords(KeywordDictionary& dictionary, ByteSource& file) {
  TextLineReader reader(file);
  std::string line;
  while (reader.ReadLine(line)) {
    std::string_view rest = line;
    for (std::string_view word = NextWord(rest, SplitMode::ForKeywords); !word.empty();
         word = NextWord(rest, SplitMode::ForKeywords)) {
      InsertKeyword(dictionary, word.substr(0, kMaxKeywordLength), CaseMode::AsListed);
    }
  }
}

}  // namespace

Status BuildDictionary(KeywordDictionary& dictionary, const DictionaryOptions& options,
                       const OpenForReading& open) {
  dictionary.nodes.clear();
  dictionary.slots.clear();
  if (options.convertKeywords) {
    // Procedures come before functions: a later table overrides an earlier one.
    LoadTable(dictionary, BuiltinProcedures(), options.procedureCase);
    LoadTable(dictionary, BuiltinFunctions(), options.functionCase);
    LoadTable(dictionary, ReservedWords(), options.reservedCase);
    LoadTable(dictionary, BuiltinTypes(), options.typeCase);
    LoadTable(dictionary, BuiltinVariables(), options.variableCase);
    LoadDialectTable(dictionary, DialectWords(), options.reservedCase);
  }
  if (options.ownWordsFile.empty()) return 0;
  // The own-words file is read also with conversion off, so that a bad name is reported.
  Status status = 0;
  std::unique_ptr<ByteSource> file = open(options.ownWordsFile, &status);
  if (file == nullptr) return status;
  // A read failure ends the file like its end; the words taken so far stay.
  LoadOwnWords(dictionary, *file);
  return 0;
}

void InsertKeyword(KeywordDictionary& dictionary, std::string_view word, CaseMode caseMode,
                   DialectSet dialects) {
  std::size_t length = word.size();
  if (length == 0 || length > kMaxKeywordLength) return;
  char key[kMaxKeywordLength];
  for (std::size_t i = 0; i < length; ++i) key[i] = AsciiUpper(word[i]);
  std::string_view upperKey(key, length);
  std::uint32_t hash = KeyHash(upperKey);
  if (const KeywordNode* found = FindNode(dictionary, upperKey, hash)) {
    // A repeated key takes the new spelling as given; the case mode is not applied.
    KeywordNode& node = dictionary.nodes[static_cast<std::size_t>(found - dictionary.nodes.data())];
    std::memcpy(node.displayForm, word.data(), length);
    node.dialects |= dialects;
    return;
  }
  ReserveSlotFor(dictionary);
  KeywordNode node;
  node.length = static_cast<std::uint8_t>(length);
  node.dialects = dialects;
  std::memcpy(node.key, key, length);
  for (std::size_t i = 0; i < length; ++i) {
    char c = word[i];
    switch (caseMode) {
      case CaseMode::Upper:
        node.displayForm[i] = key[i];
        break;
      case CaseMode::Lower:
        node.displayForm[i] = AsciiLower(c);
        break;
      default:
        node.displayForm[i] = c;
        break;
    }
  }
  dictionary.nodes.push_back(node);
  PlaceSlot(dictionary.slots, MakeSlot(hash, dictionary.nodes.size() - 1));
}

void LookupKeyword(const KeywordDictionary& dictionary, std::string_view upperKey,
                   std::string& word) {
  std::size_t length = upperKey.size();
  if (length == 0 || length > kMaxKeywordLength) return;
  const KeywordNode* node = FindNode(dictionary, upperKey, KeyHash(upperKey));
  if (node != nullptr) word.assign(node->displayForm, node->length);
}

}  // namespace kempt
