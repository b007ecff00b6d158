#include "keywords/listings.h"

namespace kempt {
namespace {

constexpr std::size_t kListingWidth = 79;
constexpr std::size_t kSeparatorLength = 2;  // ", "

}  // namespace

void AppendKeywordListing(const KeywordTable& table, std::string& out) {
  out += '\n';
  std::size_t width = 0;
  const std::vector<std::string_view>& entries = table.entries;
  std::size_t count = entries.size();
  for (std::size_t i = 0; i < count; ++i) {
    std::string_view entry = entries[i];
    out += entry;
    bool last = i + 1 == count;
    if (!last) out += ", ";
    width += entry.size() + kSeparatorLength;
    // The fit test counts a separator after the next entry even when that one is the
    // last and gets none, so the last line stays two characters short of the limit.
    if (!last && width + entries[i + 1].size() + kSeparatorLength > kListingWidth) {
      out += '\n';
      width = 0;
    }
  }
  out += '\n';
}

std::string ListKeywords(const KeywordTable& table) {
  std::string text;
  AppendKeywordListing(table, text);
  return text;
}

const KeywordTable* ListingTableForLetter(char letter) {
  switch (letter) {
    case 'F':
    case 'f':
      return &BuiltinFunctions();
    case 'P':
    case 'p':
      return &BuiltinProcedures();
    case 'R':
    case 'r':
      return &ReservedWords();
    case 'T':
    case 't':
      return &BuiltinTypes();
    case 'V':
    case 'v':
      return &BuiltinVariables();
    default:
      return nullptr;
  }
}

}  // namespace kempt
