// The keyword dictionary: the display form of every word whose letter case KEMPT normalises.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "keywords/dialect_set.h"
#include "keywords/word_key.h"
#include "platform/byte_stream.h"

namespace kempt {

/// How the words of one built-in category are written.
enum class CaseMode : std::uint8_t { Lower = 0, AsListed = 1, Upper = 2 };

/// Longest key the dictionary holds; longer words are never converted.
inline constexpr std::size_t kMaxKeywordLength = 26;

/// The bytes a key is held in: the longest key and the zero bytes that fill up its last chunk
/// of 8 (see word_key.h).
inline constexpr std::size_t kKeyBytes = (kMaxKeywordLength / 8 + 1) * 8;

/// One known word. Both texts are held inline, so that a node needs no allocation of its own.
struct KeywordNode {
  std::uint8_t length = 0;                   // 1 to 26
  DialectSet dialects = kEveryDialect;       // where the word is known; elsewhere it is a name
  char key[kKeyBytes] = {};                  // the word in upper case, then zero bytes
  char displayForm[kMaxKeywordLength] = {};  // what is written for the word; same upper case

  std::string_view Key() const { return {key, length}; }
  std::string_view DisplayForm() const { return {displayForm, length}; }
};

/// The known words, each key once. `nodes` keeps them in the order they were first added;
/// `slots` is an open-addressing index over the upper-case keys, so that a lookup looks at
/// one or two nodes instead of a whole list of keys of the same length.
struct KeywordDictionary {
  std::vector<KeywordNode> nodes;
  // Each slot is 0 (free) or the key's hash in the high 32 bits and node index + 1 in the
  // low 32 bits. The size is 0 or a power of two, and at most a quarter of the slots are used.
  std::vector<std::uint64_t> slots;
};

/// The case modes and the own-words file, as the options give them.
struct DictionaryOptions {
  bool convertKeywords = true;
  std::string ownWordsFile;  // empty: no own-words file
  CaseMode functionCase = CaseMode::AsListed;
  CaseMode procedureCase = CaseMode::AsListed;
  CaseMode reservedCase = CaseMode::AsListed;
  CaseMode typeCase = CaseMode::AsListed;
  CaseMode variableCase = CaseMode::AsListed;
};

/// Opens a named file for reading. On failure returns null and sets *error to the file
/// layer's status (kFileNotFound, kPathNotFound, kAccessDenied, ...).
using OpenForReading =
    std::function<std::unique_ptr<ByteSource>(const std::string& name, Status* error)>;

/// Fills `dictionary` from the built-in tables (when convertKeywords is on: the words of
/// the later dialects only for their dialects, in the reserved words' case) and then from
/// the own-words file (when one is named), whose words are known in every dialect. Returns 0, or
/// the status number of the failed open of the own-words file.
Status BuildDictionary(KeywordDictionary& dictionary, const DictionaryOptions& options,
                       const OpenForReading& open);

/// Adds one word of 1 to 26 bytes, known in `dialects`; a repeated key only takes the new
/// display form as given, and is known in its dialects as well.
void InsertKeyword(KeywordDictionary& dictionary, std::string_view word, CaseMode caseMode,
                   DialectSet dialects = kEveryDialect);

inline std::size_t SlotNodeIndex(std::uint64_t slot) {
  return static_cast<std::uint32_t>(slot) - std::size_t{1};
}

inline std::uint32_t SlotHash(std::uint64_t slot) {
  return static_cast<std::uint32_t>(slot >> 32);
}

/// The node of `length` bytes and key hash `hash` for which `same(node)` holds, or null.
template <typename Same>
const KeywordNode* FindKeywordNode(const KeywordDictionary& dictionary, std::size_t length,
                                   std::uint32_t hash, Same same) {
  const std::vector<std::uint64_t>& slots = dictionary.slots;
  if (slots.empty()) return nullptr;
  std::size_t mask = slots.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    std::uint64_t slot = slots[i];
    if (slot == 0) return nullptr;
    if (SlotHash(slot) != hash) continue;
    const KeywordNode& node = dictionary.nodes[SlotNodeIndex(slot)];
    if (node.length == length && same(node)) return &node;
  }
}

/// The node of `word` (any length, in any case), or null when the dictionary does not know
/// it (always for words of more than 26 bytes). Inline: the formatter asks once per word.
[[gnu::always_inline]] inline const KeywordNode* FindWord(const KeywordDictionary& dictionary,
                                                          const WordKey& word) {
  const std::vector<std::uint64_t>& slots = dictionary.slots;
  if (slots.empty()) return nullptr;
  std::size_t mask = slots.size() - 1;
  for (std::size_t i = word.hash & mask;; i = (i + 1) & mask) {
    std::uint64_t slot = slots[i];
    if (slot == 0) return nullptr;
    if (SlotHash(slot) != word.hash) continue;
    // A node of the word's length holds the whole key and its filling of zero bytes.
    const KeywordNode& node = dictionary.nodes[SlotNodeIndex(slot)];
    if (node.length == word.length && SamePaddedKey(word, node.key)) return &node;
  }
}

/// Replaces `word` by the display form of `upperKey` when the dictionary knows it, and
/// leaves it unchanged otherwise (always for keys of 0 or more than 26 bytes). `upperKey`
/// must be UpperCase(word); the replacement then has the word's length, so it never
/// allocates.
void LookupKeyword(const KeywordDictionary& dictionary, std::string_view upperKey,
                   std::string& word);

/// ASCII-only case conversion; bytes outside A-Z / a-z are kept.
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);

/// Writes UpperCase(text) into `out`; allocates only when `out` has too little capacity,
/// so a caller that reuses one buffer upper-cases every word without allocating.
void UpperCaseInto(std::string_view text, std::string& out);

}  // namespace kempt
