// The console: standard output for the banner, the reports and the results, and the stream
// messages go to: standard output too, unless it is kept for the result of a filter, where
// an editor or a script takes every byte of it for the text. Failures to write are not
// checked, as nothing could report them.
#pragma once

#include <string>
#include <string_view>

namespace kempt {

/// Sets the banner that goes out in front of the first text written to standard output.
void SetBanner(std::string_view banner);

/// The banner is left off if it has not been written yet (--quiet and the modes whose
/// standard output holds only their result).
void LeaveOffBanner();

/// Writes the banner if it is still waiting; for a run that ends having written nothing.
void WritePendingBanner();

/// Standard output, behind the banner; lines ended with LF.
void WriteConsole(std::string_view text);
void WriteConsoleLine(std::string_view line);

/// Reads all of standard input into *text; false when reading fails.
bool ReadStandardInput(std::string* text);

/// Keeps standard output for the result of the run ("-", --check, --diff): the banner is
/// left off, and messages and answers go to standard error.
void KeepStandardOutputForTheResult();

/// A note beside the run (a file passed over): always on standard error, whatever the mode.
void WriteNote(std::string_view text);

/// Everything that is not the result: the messages, and what the command line asks to be
/// shown (the usage text, the about text, the listings, the version). On standard output,
/// behind the banner, or on standard error when standard output is kept for the result.
void WriteMessage(std::string_view text);

}  // namespace kempt
