// The messages of the program, and the one operation that prints them and stops.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_status.h"

namespace kempt {

enum class MessageKind : std::uint16_t {
  PendingError = 0,  // the error of a failed step: a file status, or a DOS-style error
  Usage = 1,         // the usage text, asked for with -h or "?"
  BadOption = 2,
  BadInput = 3,                // a selected file has an excluded extension
  NotAllowedInOptionFile = 4,  // -a, -b or -c inside an option file
  UsageForMissingSource = 5,   // the usage text, because no source was named: a failure
  Help = 6,                    // --help: the usage text and the long options
};

/// The whole text the stops below print for `kind`, with the two error words of
/// PendingError: the status of a file operation, which counts first, and the DOS-style
/// error of the directory search and the dictionary build, which counts only above 0. An
/// empty line and the message, every line ended; empty when there is nothing to report.
/// A `subject` (the source as given, the file, the option) gets a line of its own, indented
/// two blanks, right after the message's first line, which says what went wrong; the usage
/// texts have none.
std::string ReportText(MessageKind kind, Status ioError, std::int16_t dosErrorWord,
                       std::string_view subject = {});

/// 0 for the usage text asked for, 2 for a command line that cannot be used, 1 for every
/// other failure.
int ExitStatusFor(MessageKind kind);

/// Ends the program with the message of a failed file operation when `status` is not 0;
/// returns, having printed nothing, when it is: one unconditional call after each step that
/// may have failed.
void StopOnIoError(Status status, std::string_view subject = {});

/// The same for a DOS-style error, which ends the program only when it is above 0.
void StopOnDosError(std::int16_t error, std::string_view subject = {});

/// Prints the message for `kind` (not PendingError) and ends the program: the call for a
/// stop that is certain (a refused option, the usage text, an excluded file). Written as
/// every message is (console.h): on standard output unless it is kept for the result.
[[noreturn]] void StopWithMessage(MessageKind kind, std::string_view subject = {});

/// A status that is to be reported by the next CheckIoResult, such as a read failure in an
/// option file, which only ends the reading of that file, with the `subject` it is about.
/// The first one pending stays.
void LeaveIoStatusPending(Status status, std::string_view subject = {});

/// The pending status if there is one (which is then no longer pending), otherwise
/// `status`, the outcome of the latest file operation. When the pending one is taken and
/// `subject` is given, *subject becomes what it is about.
Status TakeIoResult(Status status, std::string* subject = nullptr);

/// StopOnIoError for `status`, the outcome of the latest file operation, about `subject`, or
/// for the pending one with its own subject if there is one (which is then no longer
/// pending).
void CheckIoResult(Status status, std::string_view subject = {});

}  // namespace kempt
