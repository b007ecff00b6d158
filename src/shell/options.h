// The settings of a run, from the command line and from option files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formatter/format.h"
#include "keywords/dictionary.h"
#include "platform/file_system.h"

namespace kempt {

struct Options {
  static constexpr std::uint8_t minLineLength = 40;
  static constexpr std::uint8_t maxIndentStep = 10;

  FormatOptions format;           // -d, -k, -s, -y and -w
  DictionaryOptions keywords;     // -f, -o, -p, -r, -t, -v and -w (which clears both records)
  bool stopAfterOptions = false;  // -a or -b has done the whole job
  std::string optionFileName;     // -c:file, the option file being read
  std::string sourceSpec;         // the one argument that is not an option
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
