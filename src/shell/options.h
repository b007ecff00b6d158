// The settings of a run, from the command line and from option files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "keywords/dictionary.h"
#include "platform/file_system.h"

namespace kempt {

struct Options {
  static constexpr std::uint8_t minLineLength = 40;
  static constexpr std::uint8_t maxIndentStep = 10;

  bool convertKeywords = true;    // -w turns it off
  bool structureBlocks = true;    // -d:0 turns it off for good
  bool keepCompact = false;       // -k
  std::uint8_t indentStep = 2;    // -d:n, 0 to maxIndentStep
  std::uint8_t lineLength = 255;  // -s:m, minLineLength to 255; a later -s may only lower it
  bool commentColumnSet = false;  // -y:z was given
  std::uint16_t commentColumn = 1;
  bool stopAfterOptions = false;  // -a or -b has done the whole job
  std::string ownWordsFile;       // -o:file
  std::string optionFileName;     // -c:file, the option file being read
  CaseMode functionCase = CaseMode::AsListed;
  CaseMode procedureCase = CaseMode::AsListed;
  CaseMode reservedCase = CaseMode::AsListed;
  CaseMode typeCase = CaseMode::AsListed;
  CaseMode variableCase = CaseMode::AsListed;
  std::string sourceSpec;  // the one argument that is not an option
};

/// Applies every argument in order, then checks the settings as a whole. Stops the program
/// with the usage text when there are no arguments, the first is "?", -h is met or no
/// source is named (unless -a or -b has stopped the run), and with "Bad option!" for any
/// refused argument.
void ReadCommandLine(const std::vector<std::string>& arguments, Options& options,
                     FileSystem& files);

/// Applies one argument: an option, or the source specification. Option files are read
/// through `files`.
void ProcessOption(std::string_view argument, Options& options, FileSystem& files);

/// Reads a whole number written as a Pascal integer literal: an optional sign, then decimal
/// digits or '$' and hexadecimal digits. False for anything else, an empty number included.
bool ParsePascalInteger(std::string_view text, int* value);

}  // namespace kempt
