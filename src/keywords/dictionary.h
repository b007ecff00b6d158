// The keyword dictionary: the display form of every word whose letter case KEMPT normalises.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_stream.h"

namespace kempt {

/// How the words of one built-in category are written.
enum class CaseMode : std::uint8_t { Lower = 0, AsListed = 1, Upper = 2 };

/// Longest key the dictionary holds; longer words are never converted.
inline constexpr std::size_t kMaxKeywordLength = 26;

struct KeywordNode {
  std::string key;          // the word in upper case, 1 to 26 bytes
  std::string displayForm;  // what is written for the word; same length and upper case as key
};

/// Keys are kept by length, so that a lookup compares only keys of the right length.
struct KeywordDictionary {
  std::vector<KeywordNode> buckets[kMaxKeywordLength + 1];  // index 0 unused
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
/// layer's status number (2 missing file, 3 missing directory, 5 access denied, ...).
using OpenForReading =
    std::function<std::unique_ptr<ByteSource>(const std::string& name, std::uint16_t* error)>;

/// Fills `dictionary` from the built-in tables (when convertKeywords is on) and then from
/// the own-words file (when one is named). Returns 0, or the status number of the failed
/// open of the own-words file.
std::uint8_t BuildDictionary(KeywordDictionary& dictionary, const DictionaryOptions& options,
                             const OpenForReading& open);

/// Adds one word of 1 to 26 bytes; a repeated key only takes the new display form as given.
void InsertKeyword(KeywordDictionary& dictionary, std::string_view word, CaseMode caseMode);

/// Replaces `word` by the display form of `upperKey` when the dictionary knows it.
/// `upperKey` must be UpperCase(word).
void LookupKeyword(const KeywordDictionary& dictionary, std::string_view upperKey,
                   std::string& word);

/// ASCII-only case conversion; bytes outside A-Z / a-z are kept.
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);

/// Upper-cases in place without allocating (the formatter's hot path).
void UpperCaseInto(std::string_view text, std::string& out);

}  // namespace kempt
