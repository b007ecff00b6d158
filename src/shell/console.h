// The console: standard output for the banner, the reports and the results, and the stream
// messages go to. Failures to write are not checked, as nothing could report them.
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

/// Messages go to standard output unless this was called; then to standard error.
void SendMessagesToStandardError();
void WriteMessage(std::string_view text);

}  // namespace kempt
