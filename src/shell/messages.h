// The messages of the program, and the one operation that prints them and stops.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_status.h"

namespace kempt {

enum class MessageKind : std::uint16_t {
  PendingError = 0,  // whatever lastIoError or dosError holds; nothing if neither
  Usage = 1,         // the usage text, asked for with -h or "?"
  BadOption = 2,
  BadInput = 3,                // a selected file has an excluded extension
  NotAllowedInOptionFile = 4,  // -a, -b or -c inside an option file
  UsageForMissingSource = 5,   // the usage text, because no source was named: a failure
  Help = 6,                    // --help: the usage text and the long options
};

/// The two error words: the status of a file operation, and the DOS-style error of the
/// directory search and the dictionary build. Only a dosError above 0 counts.
extern Status lastIoError;
extern std::int16_t dosError;

/// The whole text ReportAndStop and StopWithMessage print for `kind` with the given error words: an
/// empty line and the message, every line ended; empty when the call would report nothing.
std::string ReportText(MessageKind kind, Status ioError, std::int16_t dosErrorWord);

/// 0 for the usage text asked for, 2 for a command line that cannot be used, 1 for every
/// other failure.
int ExitStatusFor(MessageKind kind);

/// Prints the message for `kind` and ends the program. Returns, having printed
/// nothing, only for PendingError with neither error word set, so a check is one unconditional call
/// after each step that may have failed.
void ReportAndStop(MessageKind kind);

/// Prints the message for `kind` and ends the program, always: the call for a stop that is
/// certain (a refused option, the usage text, an excluded file). The usage text asked for
/// goes to standard output, every other message to the message stream (console.h).
[[noreturn]] void StopWithMessage(MessageKind kind);

/// A status that is to be reported by the next CheckIoResult, such as a read failure in an
/// option file, which only ends the reading of that file. The first one pending stays.
void LeaveIoStatusPending(Status status);

/// Takes `status`, the outcome of the latest file operation, or the pending one if there is
/// one, into lastIoError, and reports it when it is not 0.
void CheckIoResult(Status status);

}  // namespace kempt
