#include "shell/options.h"

#include <memory>
#include <optional>

#include "keywords/listings.h"
#include "keywords/next_word.h"
#include "keywords/text_lines.h"
#include "platform/ascii_case.h"
#include "platform/dialect.h"
#include "platform/dos_names.h"
#include "shell/messages.h"

namespace kempt {
namespace {

// A value that still fits when the number is taken whole; the checked ranges are far below.
constexpr int kNumberLimit = 1 << 20;

// Ends the reading of the command line with `message` about `subject`; false, to be
// returned on.
bool EndWith(Options& options, MessageKind message, std::string_view subject = {}) {
  options.end = {.ends = true, .message = message, .subject = std::string(subject)};
  return false;
}

// The argument refused is named after the message; the empty one in quotes, to be seen.
bool RefuseOption(Options& options, std::string_view argument) {
  return EndWith(options, MessageKind::BadOption, argument.empty() ? "\"\"" : argument);
}

// The value of a colon option whose whole length lies within [minLength, maxLength].
bool ColonValue(std::string_view argument, std::size_t minLength, std::size_t maxLength,
                std::string_view* value) {
  if (argument.size() < minLength || argument.size() > maxLength || argument[2] != ':') {
    return false;
  }
  *value = argument.substr(3);
  return true;
}

bool NumberInRange(std::string_view argument, std::size_t maxLength, int low, int high,
                   int* number) {
  std::string_view value;
  return ColonValue(argument, 4, maxLength, &value) && ParsePascalInteger(value, number) &&
         *number >= low && *number <= high;
}

bool CaseValue(std::string_view argument, CaseMode* mode) {
  std::string_view value;
  if (!ColonValue(argument, 4, 4, &value)) return false;
  switch (AsciiUpper(value[0])) {
    case 'U':
      *mode = CaseMode::Upper;
      return true;
    case 'L':
      *mode = CaseMode::Lower;
      return true;
    default:
      return false;
  }
}

// The subject of a message about a word of an option file: the word and the file.
std::string InOptionFile(std::string_view word, std::string_view fileName) {
  return std::string(word) + " (in " + std::string(fileName) + ")";
}

// --dialect=NAME, in any letter case: auto, or one dialect for every file.
bool DialectValue(std::string_view name, Options& options) {
  bool isAuto = name.size() == 4;
  for (std::size_t i = 0; i < name.size() && isAuto; ++i) isAuto = AsciiLower(name[i]) == "auto"[i];
  if (isAuto) {
    options.dialectPerFile = true;
    options.format.dialect = Dialect::bp7;
    return true;
  }
  const std::optional<Dialect> dialect = DialectNamed(name);
  if (!dialect) return false;
  options.dialectPerFile = false;
  options.format.dialect = *dialect;
  return true;
}

// '=' separates words in an option file, but a long option's value is joined to its name
// by one ("--dialect=objfpc"): the word after the '=' becomes part of the option's word.
std::string_view WithLongOptionValue(std::string_view word, std::string_view& rest) {
  if (!word.starts_with("--") || rest.size() < 2 || rest[0] != '=' ||
      !IsWordCharacter(rest[1], SplitMode::ForOptions)) {
    return word;
  }
  rest.remove_prefix(1);
  const std::string_view value = NextWord(rest, SplitMode::ForOptions);
  return std::string_view(word.data(), word.size() + 1 + value.size());
}

bool ReadOptionFile(Options& options, FileSystem& files) {
  Status status = 0;
  std::unique_ptr<InputFile> file = files.OpenForReading(HostPath(options.optionFileName), &status);
  std::string subject = options.optionFileName;
  if ((status = TakeIoResult(status, &subject)) != 0) {
    options.end = {.ends = true, .ioError = status, .subject = subject};
    return false;
  }
  TextLineReader reader(*file);
  std::string line;
  while (reader.ReadLine(line)) {
    std::string_view rest = line;
    for (std::string_view word = NextWord(rest, SplitMode::ForOptions); !word.empty();
         word = NextWord(rest, SplitMode::ForOptions)) {
      word = WithLongOptionValue(word, rest);
      if (word.size() >= 2 && word[0] == '-') {
        char letter = AsciiUpper(word[1]);
        if (letter == 'A' || letter == 'B' || letter == 'C') {
          return EndWith(options, MessageKind::NotAllowedInOptionFile,
                         InOptionFile(word, options.optionFileName));
        }
      }
      if (!ProcessOption(word, options, files)) {
        if (options.end.message == MessageKind::BadOption) {
          options.end.subject = InOptionFile(options.end.subject, options.optionFileName);
        }
        return false;
      }
    }
  }
  // A failed read ends this file like its end would; the failure is reported later.
  if (reader.error() != 0) LeaveIoStatusPending(reader.error(), options.optionFileName);
  file->Close();
  return true;
}

// The modes whose standard output holds only their result: no banner, no report lines,
// messages on standard error (the program run sets the console so).
void KeepStandardOutputForTheResult(Options& options) {
  options.quiet = true;
  options.resultOnly = true;
}

// An editor or a script that runs a filter reads its standard output as the text: what a
// bad option or -h before "-", --check or --diff prints must not go there either.
void KeepStandardOutputIfAnyArgumentAsks(const std::vector<std::string>& arguments,
                                         Options& options) {
  for (const std::string& argument : arguments) {
    if (argument == "--") return;
    if (argument == "-" || argument == "--check" || argument == "--diff") {
      KeepStandardOutputForTheResult(options);
    }
  }
}

// --jobs=N: a plain decimal number from 1 on.
bool JobCount(std::string_view digits, int* count) {
  if (digits.empty() || digits.size() > 6) return false;
  *count = 0;
  for (char digit : digits) {
    if (digit < '0' || digit > '9') return false;
    *count = *count * 10 + (digit - '0');
  }
  return *count != 0;
}

bool ApplyLongOption(std::string_view argument, Options& options) {
  std::string_view name = argument.substr(2);
  if (name == "check" || name == "diff") {
    options.mode = name == "check" ? RunMode::Check : RunMode::Diff;
    KeepStandardOutputForTheResult(options);
  } else if (name == "quiet") {
    options.quiet = true;
  } else if (name == "no-backup") {
    options.noBackup = true;
  } else if (name == "eol=crlf") {
    options.eol = EolMode::Crlf;
  } else if (name == "eol=lf") {
    options.eol = EolMode::Lf;
  } else if (name == "eol=keep") {
    options.eol = EolMode::Keep;
  } else if (name.starts_with("jobs=")) {
    if (!JobCount(name.substr(5), &options.jobs)) return RefuseOption(options, argument);
  } else if (name.starts_with("lines=")) {
    LineRange range;
    if (!ParseLineRange(name.substr(6), &range)) return RefuseOption(options, argument);
    options.lines.push_back(range);
  } else if (name.starts_with("dialect=")) {
    if (!DialectValue(name.substr(8), options)) return RefuseOption(options, argument);
  } else if (name == "no-config") {
    options.noConfig = true;
  } else if (name.starts_with("stdin-filepath=") && name.size() > 15) {
    options.stdinFilePath = name.substr(15);
  } else if (name == "help") {
    return EndWith(options, MessageKind::Help);
  } else if (name == "version") {
    options.end = {.ends = true, .version = true, .subject = {}};
    return false;
  } else {
    return RefuseOption(options, argument);
  }
  return true;
}

bool AddSource(std::string_view argument, Options& options) {
  if (options.standardInput) return RefuseOption(options, argument);
  options.sources.emplace_back(argument);
  return true;
}

// -a and -b: shown by the program run; the banner goes with them unless the console was
// kept for a result before the first of them.
void Show(const KeywordTable* table, Options& options) {
  if (options.shown.empty()) options.bannerWithShown = !options.quiet;
  options.shown.push_back(table);
}

bool ApplyOption(std::string_view argument, Options& options, FileSystem& files) {
  if (argument.size() < 2) return RefuseOption(options, argument);
  std::string_view value;
  int number = 0;
  switch (AsciiUpper(argument[1])) {
    case 'A':
      if (argument.size() != 2) return RefuseOption(options, argument);
      Show(nullptr, options);
      return true;
    case 'B': {
      if (!ColonValue(argument, 4, 4, &value)) return RefuseOption(options, argument);
      const KeywordTable* table = ListingTableForLetter(value[0]);
      if (table == nullptr) return RefuseOption(options, argument);
      Show(table, options);
      return true;
    }
    case 'C':
      if (!ColonValue(argument, 4, std::string_view::npos, &value))
        return RefuseOption(options, argument);
      options.optionFileName = value;
      return ReadOptionFile(options, files);
    case 'D':
      if (!NumberInRange(argument, 5, 0, Options::maxIndentStep, &number)) {
        return RefuseOption(options, argument);
      }
      options.format.indentStep = static_cast<std::uint8_t>(number);
      if (number == 0) options.format.structureBlocks = false;
      return true;
    case 'F':
      return CaseValue(argument, &options.keywords.functionCase) || RefuseOption(options, argument);
    case 'H':
      if (argument.size() != 2) return RefuseOption(options, argument);
      return EndWith(options, MessageKind::Usage);
    case 'K':
      if (argument.size() != 2) return RefuseOption(options, argument);
      options.format.keepCompact = true;
      return true;
    case 'O':
      if (!ColonValue(argument, 4, std::string_view::npos, &value))
        return RefuseOption(options, argument);
      options.keywords.ownWordsFile = value;
      return true;
    case 'P':
      return CaseValue(argument, &options.keywords.procedureCase) ||
             RefuseOption(options, argument);
    case 'R':
      return CaseValue(argument, &options.keywords.reservedCase) || RefuseOption(options, argument);
    case 'S':
      // The length so far is the upper bound: a later -s may only lower the length.
      if (!NumberInRange(argument, 6, Options::minLineLength, options.lineLengthLimit, &number)) {
        return RefuseOption(options, argument);
      }
      options.format.lineLength = static_cast<std::uint8_t>(number);
      options.lineLengthLimit = options.format.lineLength;
      return true;
    case 'T':
      return CaseValue(argument, &options.keywords.typeCase) || RefuseOption(options, argument);
    case 'V':
      return CaseValue(argument, &options.keywords.variableCase) || RefuseOption(options, argument);
    case 'W':
      if (argument.size() != 2) return RefuseOption(options, argument);
      options.format.convertKeywords = false;
      options.keywords.convertKeywords = false;
      return true;
    case 'Y':
      if (!NumberInRange(argument, 6, 1, 255, &number)) return RefuseOption(options, argument);
      options.format.commentColumn = static_cast<std::uint16_t>(number);
      options.format.commentColumnSet = true;
      return true;
    default:
      return RefuseOption(options, argument);
  }
}

// The -y column must lie within the line length, whatever came first.
bool CheckTheSettingsAsAWhole(Options& options) {
  if (options.format.commentColumnSet && options.format.lineLength < options.format.commentColumn) {
    return RefuseOption(options, "-y:" + std::to_string(options.format.commentColumn));
  }
  return true;
}

}  // namespace

bool ParsePascalInteger(std::string_view text, int* value) {
  bool negative = false;
  // The sign comes before the '$': "-$1F" is -31, while "$-1F" fails at the '-'.
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (!text.empty() && text[0] == '$') {
    base = 16;
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  int number = 0;
  for (char c : text) {
    int digit;
    char upper = AsciiUpper(c);
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && upper >= 'A' && upper <= 'F') {
      digit = upper - 'A' + 10;
    } else {
      return false;
    }
    number = number * base + digit;
    // Tested after every digit, so number is at most 1048576 before the next step, and 1048576 *
    // 16 + 15 still fits an int. A failure leaves *value untouched.
    if (number > kNumberLimit) return false;
  }
  *value = negative ? -number : number;
  return true;
}

bool ProcessOption(std::string_view argument, Options& options, FileSystem& files) {
  // Only '-' starts an option: every other argument names a source, whatever its first byte
  // (a name may begin with any byte the file system allows).
  if (argument.empty()) return RefuseOption(options, argument);
  if (argument.starts_with("--")) return ApplyLongOption(argument, options);
  if (argument[0] == '-') return ApplyOption(argument, options, files);
  return AddSource(argument, options);
}

void ReadCommandLine(const std::vector<std::string>& arguments, Options& options,
                     FileSystem& files) {
  KeepStandardOutputIfAnyArgumentAsks(arguments, options);
  if (arguments.empty()) {
    EndWith(options, MessageKind::UsageForMissingSource);
    return;
  }
  if (arguments[0] == "?") {
    EndWith(options, MessageKind::Usage);
    return;
  }
  options.sources.clear();
  bool onlySources = false;
  for (const std::string& argument : arguments) {
    bool goOn = true;
    if (onlySources) {
      goOn = !argument.empty() ? AddSource(argument, options) : RefuseOption(options, argument);
    } else if (argument == "--") {
      onlySources = true;
    } else if (argument == "-") {
      // Standard input is the one source of a filter run; an option file cannot name it.
      if (options.standardInput || !options.sources.empty()) {
        goOn = RefuseOption(options, argument);
      } else {
        options.standardInput = true;
        KeepStandardOutputForTheResult(options);
      }
    } else {
      goOn = ProcessOption(argument, options, files);
    }
    if (!goOn) return;
  }
  if (!options.shown.empty()) return;
  if (options.sources.empty() && !options.standardInput) {
    EndWith(options, MessageKind::UsageForMissingSource);
    return;
  }
  if (!options.stdinFilePath.empty() && !options.standardInput) {
    RefuseOption(options, "--stdin-filepath=" + options.stdinFilePath);  // names no text
    return;
  }
  CheckTheSettingsAsAWhole(options);
}

bool ApplyCommandLineOver(const std::vector<std::string>& arguments, Options& options,
                          FileSystem& files) {
  options.lineLengthLimit = 255;
  for (const std::string& argument : arguments) {
    if (argument == "--") break;
    if (argument.size() < 2 || argument[0] != '-') continue;
    if (!ProcessOption(argument, options, files)) return false;
  }
  return CheckTheSettingsAsAWhole(options);
}

bool IsRunOption(std::string_view argument) {
  if (argument == "-") return true;
  if (argument.size() >= 2 && argument[0] == '-' && argument[1] != '-') {
    const char letter = AsciiUpper(argument[1]);
    return letter == 'A' || letter == 'B' || letter == 'C' || letter == 'H';
  }
  for (std::string_view run : {"--check", "--diff", "--quiet", "--no-backup", "--no-config",
                               "--help", "--version", "--"}) {
    if (argument == run) return true;
  }
  return argument.starts_with("--jobs") || argument.starts_with("--stdin-filepath");
}

}  // namespace kempt
