// The built-in keyword tables: the words KEMPT knows without any input from the user.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace kempt {

/// One built-in table, in table order, each entry exactly as stored.
struct KeywordTable {
  std::string_view name;                  // BuiltinProcedures, BuiltinFunctions, ...
  std::size_t capacity = 0;               // the longest entry the table may hold
  std::vector<std::string_view> entries;  // views into the embedded text; never change
};

const KeywordTable& BuiltinProcedures();
const KeywordTable& BuiltinFunctions();
const KeywordTable& ReservedWords();
const KeywordTable& BuiltinTypes();
const KeywordTable& BuiltinVariables();

/// The words of the later dialects: each entry is a word, then the names of the dialects
/// it is known in (DialectNamed), apart by blanks. Not one of the tables of a listing.
const KeywordTable& DialectWords();

/// The tables in the order the dictionary loads them: procedures, functions, reserved
/// words, types, variables and constants.
std::array<const KeywordTable*, 5> TablesInLoadOrder();

}  // namespace kempt
