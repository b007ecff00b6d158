/*
 * Turns the argument list into an Options record, carrying out each argument as soon as it is
 * read. ReadCommandLine hands ordinary arguments to ProcessOption, which sends each on as a long
 * option, a one-letter option or a source; -c feeds the words of a file through the same
 * ProcessOption at that point in the order. A refused argument ends the program through
 * RefuseOption, so the helpers that check a value return only when it is usable. The line length
 * and the comment column, which depend on each other, are compared once, after the last argument.
 */
#include "shell/options.h"

#include <memory>

#include "keywords/listings.h"
#include "keywords/next_word.h"
#include "keywords/text_lines.h"
#include "platform/ascii_case.h"
#include "platform/dos_names.h"
#include "shell/console.h"
#include "shell/exit_cleanup.h"
#include "shell/messages.h"

namespace kempt {
namespace {

// Fixed text: the counts are not taken from the keyword tables, so a change to those has to be
// repeated here by hand.
constexpr const char* kAboutText =
    "Use it only on your own risk!\n"
    "\n"
    "KEMPT 1.01 recognizes following builtin keywords:\n"
    "  739 functions\n"
    "  197 procedures\n"
    "   62 reserved words\n"
    "   94 types\n"
    "  409 variables and constants\n";

// A value that still fits when the number is taken whole; the checked ranges are far below.
constexpr int kNumberLimit = 1 << 20;

// '/' and '\' begin a path from the root, '.' a relative path ("./x", "../x") or a hidden
// name.
bool MayStartArgument(char c) {
  return c == '!' || c == '*' || c == '-' || (c >= '0' && c <= '9') || c == '?' ||
         (c >= 'A' && c <= 'Z') || c == '[' || c == ']' || c == '_' || (c >= 'a' && c <= 'z') ||
         c == '/' || c == '\\' || c == '.';
}

[[noreturn]] void RefuseOption() {
  StopWithMessage(MessageKind::BadOption);
}

// The value of a colon option whose whole length lies within [minLength, maxLength].
std::string_view ColonValue(std::string_view argument, std::size_t minLength,
                            std::size_t maxLength) {
  // The lengths include the three characters of "-x:", so 4 to 5 admits a value of one or two
  // characters. The size is tested first because argument[2] exists only from length 3 on, and the
  // minimum of 4 that the callers pass rules out an empty value.
  if (argument.size() < minLength || argument.size() > maxLength || argument[2] != ':') {
    RefuseOption();
  }
  return argument.substr(3);
}

int NumberInRange(std::string_view value, int low, int high) {
  int number = 0;
  if (!ParsePascalInteger(value, &number) || number < low || number > high) RefuseOption();
  return number;
}

CaseMode CaseValue(std::string_view argument) {
  std::string_view value = ColonValue(argument, 4, 4);
  switch (AsciiUpper(value[0])) {
    case 'U':
      return CaseMode::Upper;
    case 'L':
      return CaseMode::Lower;
    default:
      RefuseOption();
  }
}

void RequireLength(std::string_view argument, std::size_t length) {
  if (argument.size() != length) RefuseOption();
}

void ReadOptionFile(Options& options, FileSystem& files) {
  Status status = 0;
  std::unique_ptr<InputFile> file = files.OpenForReading(HostPath(options.optionFileName), &status);
  CheckIoResult(status);
  TextLineReader reader(*file);
  std::string line;
  while (reader.ReadLine(line)) {
    std::string_view rest = line;
    for (std::string_view word = NextWord(rest, SplitMode::ForOptions); !word.empty();
         word = NextWord(rest, SplitMode::ForOptions)) {
      if (word.size() >= 2 && word[0] == '-') {
        char letter = AsciiUpper(word[1]);
        // Refused before ProcessOption sees it, so ReadOptionFile is never entered from within
        // itself. Whatever follows the letter is not looked at; "--check" passes because its
        // second character is '-'.
        if (letter == 'A' || letter == 'B' || letter == 'C') {
          StopWithMessage(MessageKind::NotAllowedInOptionFile);
        }
      }
      ProcessOption(word, options, files);
    }
  }
  // A failed read ends this file like its end would; the failure is reported later.
  if (reader.error() != 0) LeaveIoStatusPending(reader.error());
  file->Close();
}

// The modes whose standard output holds only their result: no banner, no report lines,
// messages on standard error.
void KeepStandardOutputForTheResult(Options& options) {
  // Counts from this argument on: a bad argument ahead of --check is reported before messages are
  // redirected.
  options.quiet = true;
  LeaveOffBanner();
  SendMessagesToStandardError();
}

// --jobs=N: a plain decimal number from 1 on.
int JobCount(std::string_view digits) {
  // Six digits keep count at 999999 or less, so the loop cannot overflow an int.
  if (digits.empty() || digits.size() > 6) RefuseOption();
  int count = 0;
  for (char digit : digits) {
    if (digit < '0' || digit > '9') RefuseOption();
    count = count * 10 + (digit - '0');
  }
  // Zero is refused, "000" too, because jobs == 0 stands for every core.
  if (count == 0) RefuseOption();
  return count;
}

void ApplyLongOption(std::string_view argument, Options& options) {
  // Long names are compared whole and with their case, unlike the option letters: "--Check" is
  // refused. So is a bare "--" from an option file, whose name is empty here.
  std::string_view name = argument.substr(2);
  if (name == "check" || name == "diff") {
    options.mode = name == "check" ? RunMode::Check : RunMode::Diff;
    KeepStandardOutputForTheResult(options);
  } else if (name == "quiet") {
    options.quiet = true;
    LeaveOffBanner();
  } else if (name == "no-backup") {
    options.noBackup = true;
  } else if (name == "eol=crlf") {
    options.eol = EolMode::Crlf;
  } else if (name == "eol=lf") {
    options.eol = EolMode::Lf;
  } else if (name == "eol=keep") {
    options.eol = EolMode::Keep;
  } else if (name.starts_with("jobs=")) {
    options.jobs = JobCount(name.substr(5));
  } else if (name == "help") {
    StopWithMessage(MessageKind::Help);
  } else if (name == "version") {
    LeaveOffBanner();
    WriteConsoleLine("kempt 1.01");
    StopProgram(0);
  } else {
    RefuseOption();
  }
}

void AddSource(std::string_view argument, Options& options) {
  // Covers sources named after "-"; ReadCommandLine refuses the opposite order itself.
  if (options.standardInput) RefuseOption();
  options.sources.emplace_back(argument);
}

void ApplyOption(std::string_view argument, Options& options, FileSystem& files) {
  if (argument.size() < 2) RefuseOption();
  switch (AsciiUpper(argument[1])) {
    case 'A':
      RequireLength(argument, 2);
      WriteConsoleLine("");
      WriteConsole(kAboutText);
      // Only a mark: the arguments that follow are still applied, and a bad one among them is
      // still refused.
      options.stopAfterOptions = true;
      return;
    case 'B': {
      std::string_view value = ColonValue(argument, 4, 4);
      const KeywordTable* table = ListingTableForLetter(value[0]);
      if (table == nullptr) RefuseOption();
      WriteConsole(ListKeywords(*table));
      WriteConsoleLine("");
      options.stopAfterOptions = true;
      return;
    }
    case 'C':
      options.optionFileName = ColonValue(argument, 4, std::string_view::npos);
      // The file is applied in place, so an argument after -c can override what it set.
      ReadOptionFile(options, files);
      return;
    case 'D': {
      int step = NumberInRange(ColonValue(argument, 4, 5), 0, Options::maxIndentStep);
      options.format.indentStep = static_cast<std::uint8_t>(step);
      if (step == 0) options.format.structureBlocks = false;
      return;
    }
    case 'F':
      options.keywords.functionCase = CaseValue(argument);
      return;
    case 'H':
      RequireLength(argument, 2);
      // Does not return, so control never runs on into case 'K'.
      StopWithMessage(MessageKind::Usage);
    case 'K':
      RequireLength(argument, 2);
      options.format.keepCompact = true;
      return;
    case 'O':
      options.keywords.ownWordsFile = ColonValue(argument, 4, std::string_view::npos);
      return;
    case 'P':
      options.keywords.procedureCase = CaseValue(argument);
      return;
    case 'R':
      options.keywords.reservedCase = CaseValue(argument);
      return;
    // Once -s:80 is taken, -s:60 is accepted and -s:90 refused.
    case 'S':
      // The length so far is the upper bound: a later -s may only lower the length.
      options.format.lineLength = static_cast<std::uint8_t>(NumberInRange(
          ColonValue(argument, 4, 6), Options::minLineLength, options.format.lineLength));
      return;
    case 'T':
      options.keywords.typeCase = CaseValue(argument);
      return;
    case 'V':
      options.keywords.variableCase = CaseValue(argument);
      return;
    case 'W':
      RequireLength(argument, 2);
      options.format.convertKeywords = false;
      options.keywords.convertKeywords = false;
      return;
    case 'Y':
      // Whether the column fits the line is left to ReadCommandLine, as a later -s may still
      // shorten the line.
      options.format.commentColumn =
          static_cast<std::uint16_t>(NumberInRange(ColonValue(argument, 4, 6), 1, 255));
      options.format.commentColumnSet = true;
      return;
    default:
      RefuseOption();
  }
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

void ProcessOption(std::string_view argument, Options& options, FileSystem& files) {
  if (argument.empty() || !MayStartArgument(argument[0])) RefuseOption();
  if (argument.starts_with("--")) {
    ApplyLongOption(argument, options);
  } else if (argument[0] == '-') {
    ApplyOption(argument, options, files);
  } else {
    AddSource(argument, options);
  }
}

void ReadCommandLine(const std::vector<std::string>& arguments, Options& options,
                     FileSystem& files) {
  if (arguments.empty()) StopWithMessage(MessageKind::UsageForMissingSource);
  // Only as the first argument; a later "?" passes MayStartArgument and becomes a source.
  if (arguments[0] == "?") StopWithMessage(MessageKind::Usage);
  options.sources.clear();
  bool onlySources = false;
  for (const std::string& argument : arguments) {
    if (onlySources) {
      // ProcessOption is bypassed, so names beginning with '-' or with a character
      // MayStartArgument refuses get through; only an empty one is stopped.
      if (argument.empty()) RefuseOption();
      AddSource(argument, options);
    } else if (argument == "--") {
      onlySources = true;
    } else if (argument == "-") {
      // Standard input is the one source of a filter run; an option file cannot name it.
      if (options.standardInput || !options.sources.empty()) RefuseOption();
      options.standardInput = true;
      KeepStandardOutputForTheResult(options);
    } else {
      ProcessOption(argument, options, files);
    }
  }
  // Leaves before the checks below, so -a or -b needs no source.
  if (options.stopAfterOptions) return;
  if (options.sources.empty() && !options.standardInput) {
    StopWithMessage(MessageKind::UsageForMissingSource);
  }
  // -s and -y may come in either order, so they are compared only now: -y:100 with -s:80 is
  // refused, -y:80 with -s:80 passes.
  if (options.format.commentColumnSet && options.format.lineLength < options.format.commentColumn) {
    RefuseOption();
  }
}

}  // namespace kempt
