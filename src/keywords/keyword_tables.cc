/*
 * Splits one embedded text into the built-in keyword tables and hands out references to them.
 * Whichever accessor is called first parses the whole text; later calls share that result. Entries
 * are views into the embedded text, so no word is copied. A heading fills a table only when its
 * name matches one listed here.
 */
#include "keywords/keyword_tables.h"

namespace kempt {

// Generated at build time from builtin_keywords.txt.
extern const char kBuiltinKeywordsText[];
extern const std::size_t kBuiltinKeywordsTextSize;

namespace {

// These values index both kTableNames and AllTables::tables, so a new table needs its name at the
// same position; kTableCount must stay last.
enum TableIndex { kProcedures, kFunctions, kReserved, kTypes, kVariables, kDialect, kTableCount };

constexpr std::string_view kTableNames[kTableCount] = {"BuiltinProcedures", "BuiltinFunctions",
                                                       "ReservedWords",     "BuiltinTypes",
                                                       "BuiltinVariables",  "DialectWords"};

struct AllTables {
  KeywordTable tables[kTableCount];
};

// Stops at the first character that is not a digit: "14 x" gives 14, and text that starts with a
// letter gives 0.
std::size_t ParseCount(std::string_view digits) {
  std::size_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<std::size_t>(c - '0');
  }
  return value;
}

// The data file: "#" lines are remarks, "@Name capacity" starts a table, every other
// non-empty line is one entry of the table started last.
AllTables ParseTables(std::string_view text) {
  AllTables all;
  for (int i = 0; i < kTableCount; ++i) all.tables[i].name = kTableNames[i];
  KeywordTable* current = nullptr;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a line feed, `end` is npos and end + 1 would wrap to 0, removing nothing and looping
    // forever; the last line therefore takes all that is left.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '@') {
      line.remove_prefix(1);
      std::size_t blank = line.find(' ');
      std::string_view name = line.substr(0, blank);
      // An unknown name leaves this null, so the lines below it are skipped instead of joining the
      // previous table.
      current = nullptr;
      for (auto& table : all.tables) {
        if (table.name == name) current = &table;
      }
      if (current != nullptr && blank != std::string_view::npos) {
        current->capacity = ParseCount(line.substr(blank + 1));
      }
      continue;
    }
    if (current != nullptr) current->entries.push_back(line);
  }
  return all;
}

const AllTables& Tables() {
  static const AllTables tables =
      ParseTables(std::string_view(kBuiltinKeywordsText, kBuiltinKeywordsTextSize));
  return tables;
}

}  // namespace

const KeywordTable& BuiltinProcedures() {
  return Tables().tables[kProcedures];
}
const KeywordTable& BuiltinFunctions() {
  return Tables().tables[kFunctions];
}
const KeywordTable& ReservedWords() {
  return Tables().tables[kReserved];
}
const KeywordTable& BuiltinTypes() {
  return Tables().tables[kTypes];
}
const KeywordTable& BuiltinVariables() {
  return Tables().tables[kVariables];
}
const KeywordTable& DialectWords() {
  return Tables().tables[kDialect];
}

std::array<const KeywordTable*, 5> TablesInLoadOrder() {
  const AllTables& all = Tables();
  return {&all.tables[kProcedures], &all.tables[kFunctions], &all.tables[kReserved],
          &all.tables[kTypes], &all.tables[kVariables]};
}

}  // namespace kempt
