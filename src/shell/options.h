// The settings of a run, from the command line and from option files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formatter/format.h"
#include "keywords/dictionary.h"
#include "keywords/keyword_tables.h"
#include "platform/file_system.h"
#include "shell/kept_lines.h"
#include "shell/messages.h"

namespace kempt {

/// What a run does with the files it selects.
enum class RunMode : std::uint8_t {
  InPlace,  // rewrite each file, keeping a backup
  Check,    // --check: list the files formatting would change
  Diff,     // --diff: show how formatting would change them
};

/// The convention of the text a run writes (line_ends.h).
enum class EolMode : std::uint8_t {
  Crlf,  // DOS text for every source: CR LF, with the passes' 0x1A bytes at the end
  Lf,    // Unix text for every source: LF, no 0x1A added, no blank before a line end
  Keep,  // the default: Unix text for a source without a CR, DOS text for any other
};

/// A command line that ends the program before any file is read, and how: with `message`
/// (for MessageKind::PendingError, `ioError`, the status of an option file that could not
/// be opened), or with the version (no message). The arguments after the one that ended it
/// are not read.
struct EarlyEnd {
  bool ends = false;
  bool version = false;
  MessageKind message = MessageKind::PendingError;
  Status ioError = 0;
  std::string subject;  // what the message is about: the argument refused, the file not read
};

struct Options {
  static constexpr std::uint8_t minLineLength = 40;
  static constexpr std::uint8_t maxIndentStep = 10;

  FormatOptions format;        // -d, -k, -s, -y, -w and --dialect
  DictionaryOptions keywords;  // -f, -o, -p, -r, -t, -v and -w (which clears both records)
  // -a (nullptr) and -b (its table), in the order given: shown before the run does anything
  // else, and then they have done the whole job.
  std::vector<const KeywordTable*> shown;
  bool bannerWithShown = true;       // no --quiet, --check, --diff or "-" before the first of them
  std::string optionFileName;        // -c:file, the option file being read
  std::vector<std::string> sources;  // the arguments that are not options, in order
  bool standardInput = false;        // "-": a filter from standard input to standard output
  RunMode mode = RunMode::InPlace;   // --check, --diff; the later one counts
  bool quiet = false;                // --quiet, implied by --check, --diff and "-"
  bool noBackup = false;             // --no-backup
  EolMode eol = EolMode::Keep;       // --eol=crlf|lf|keep
  int jobs = 0;                      // --jobs=N: files formatted at once; 0 for every core
  std::vector<LineRange> lines;      // --lines=FIRST:LAST, in the order given: none for all
  // --dialect=auto, the default: each file is read in the dialect its own text and name
  // show. Any other --dialect sets format.dialect for every file instead.
  bool dialectPerFile = true;
  EarlyEnd end;  // set when the command line ends the program early

  // The project options and the name of standard input's text.
  bool noConfig = false;      // --no-config: no .kempt file is read
  std::string stdinFilePath;  // --stdin-filepath=PATH: the name of the text of "-"
  // The upper bound of -s: a later -s may only lower the length, within one source of
  // options; the command line's first -s may raise what a .kempt set.
  std::uint8_t lineLengthLimit = 255;

  // "-", --check or --diff anywhere on the command line before a "--" (or --check and
  // --diff in an option file): standard output holds only the result, so nothing else may
  // go there, whatever stands before them.
  bool resultOnly = false;
};

/// Applies every argument in order, then checks the settings as a whole; prints nothing.
/// The program is to end early (Options::end) with the usage text when there are no
/// arguments, the first is "?", -h is met or no source is named (unless -a or -b has done
/// the job), with "Bad option!" for any refused argument, and with the version for
/// --version. "-" makes standard input the one source; after an argument "--" every
/// argument is a source. Neither has that meaning inside an option file. "-", --check and
/// --diff set Options::resultOnly before the first argument is applied.
void ReadCommandLine(const std::vector<std::string>& arguments, Options& options,
                     FileSystem& files);

/// Applies one argument: an option ("-x", "--long") or one more source. Option files are read
/// through `files`. False when the argument ends the program early (Options::end).
bool ProcessOption(std::string_view argument, Options& options, FileSystem& files);

/// Applies the options of `arguments`, a command line that ReadCommandLine has accepted, to
/// `options`, which holds a project's options (.kempt) already: its sources, "-" and every
/// argument after "--" are passed over, and the command line's first -s may raise the
/// length the project set. False when the two together cannot be used (Options::end).
bool ApplyCommandLineOver(const std::vector<std::string>& arguments, Options& options,
                          FileSystem& files);

/// The long options a project's option file may not hold, as well as -a, -b, -c and -h:
/// what they do is the caller's to say (where the output goes, backups, threads, the
/// option files read), not the project's.
bool IsRunOption(std::string_view argument);

/// Reads a whole number written as a Pascal integer literal: an optional sign, then decimal
/// digits or '$' and hexadecimal digits. False for anything else, an empty number included.
bool ParsePascalInteger(std::string_view text, int* value);

}  // namespace kempt
