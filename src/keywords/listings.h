// The keyword listings: one built-in table printed as stored, for the -b option.
#pragma once

#include <string>

#include "keywords/keyword_tables.h"

namespace kempt {

/// Appends the listing of `table` to `out`: a line end first, then the entries in table
/// order separated by ", ", lines of at most 79 characters that end after the comma and
/// blank, and a line end after the last entry. Line ends are "\n".
void AppendKeywordListing(const KeywordTable& table, std::string& out);

/// The listing of `table` as one text.
std::string ListKeywords(const KeywordTable& table);

/// The table that the letter after "-b:" names, f, p, r, t or v in either case; null for
/// every other character.
const KeywordTable* ListingTableForLetter(char letter);

}  // namespace kempt
