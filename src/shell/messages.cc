/*
 * Turns failures and requests for help into a text and an exit status, and ends the program with
 * them. The stop functions all go through one path: the text is built first, then written, then
 * the program stops with the status for its kind. The checking ones return when the text comes out
 * empty, which is how a status of 0 passes through. A status can also be parked with its subject
 * in two file-wide variables; the next call that takes a result gets it instead of its own and
 * frees the place.
 */
#include "shell/messages.h"

#include "shell/console.h"
#include "shell/exit_cleanup.h"

namespace kempt {

namespace {

// 0 means that nothing is pending. The subject counts only while this is not 0: taking the status
// does not clear it, and the next status parked overwrites it.
Status pendingIoStatus = 0;
std::string pendingSubject;

// Must end with a line end, because the help text appends the long options directly to it.
constexpr const char* kUsageText =
    "Usage: KEMPT [options] source[.PAS]\n"
    "options:\n"
    "-a       : about KEMPT\n"
    "-b:<f|p|r|t|v> : (one of them) show builtin\n"
    "           functions or procedures or reserved words or types or variables\n"
    "-c:file  : get options from a file, separators are <CrLf(EoLn), ,EoF>\n"
    "           all options are allowed except -a, -b:<f|p|r|t|v> and -c:file\n"
    "-d:n     : n=depth of loops, default=2, max=10, n=0 => no structuring loops\n"
    "-f:<u|l> : builtin functions in upper or lower case, default is mixed case\n"
    "-k       : keep source compact\n"
    "-o:file  : file=collection of own words, length of words 1-26 character(s)\n"
    "           contents of line from # ignored, builtin words will be overwritten\n"
    "-p:<u|l> : builtin procedures in upper or lower case, default is mixed case\n"
    "-r:<u|l> : reserved words in upper or lower case, default is mixed case\n"
    "-s:m     : m=length of line in the source, default(max)=255, min=40\n"
    "-t:<u|l> : builtin types in upper or lower case, default is mixed case\n"
    "-v:<u|l> : builtin variables, constants in upper or lower case, def. is mixed\n"
    "-w       : no converting builtin keywords\n"
    "-y:z     : z=position of lines beginning with { or (*, default is structured\n";

constexpr const char* kLongOptionsText =
    "long options:\n"
    "--check     : change nothing, list the files formatting would change, exit 1 if any\n"
    "--diff      : change nothing, show those changes as a unified diff, exit 1 if any\n"
    "--quiet     : no banner and no report lines\n"
    "--no-backup : write no .BAK file, leave an existing one alone\n"
    "--eol=<crlf|lf|keep> : the text written, default keep: Unix text for a source without\n"
    "           CR (LF line ends, no Ctrl-Z added, no blank or tab before a line end,\n"
    "           one LF at the end), DOS text for any other (CR LF, Ctrl-Z at the end);\n"
    "           crlf: DOS text for every source, lf: Unix text for every source\n"
    "--jobs=N    : files formatted at once, default one per core; the output, the order\n"
    "           and the files left are those of --jobs=1\n"
    "--dialect=<auto|bp7|tp|fpc|objfpc|delphi> : the language the sources are read in,\n"
    "           default auto: each file's own, from its {$mode}, its extension (.pp\n"
    "           fpc, .dpr delphi) or its forms (try, class, property, //), else bp7\n"
    "--lines=FIRST:LAST : only lines FIRST to LAST (from 1) may change; may be repeated;\n"
    "           every other line keeps its bytes, and the result is proved as a whole\n"
    "--no-config : read no .kempt project file\n"
    "--stdin-filepath=PATH : the name of the text of -: its project options, its\n"
    "           dialect (by the extension), messages and diff headers go by it\n"
    "{kempt: off} ... {kempt: on} : the lines from one comment to the other are left as\n"
    "           written; the code after them is indented by the blocks they hold\n"
    "--help      : this text\n"
    "--version   : the version\n"
    "sources: several may be given; a directory stands for its .PAS, .PP and .INC files,\n"
    "           all its folders included; - reads standard input and writes standard\n"
    "           output; after -- every argument is a source; a file that formatting\n"
    "           leaves as it is is not written, and its backup stays as it was; a\n"
    "           file named twice (by a link too) is formatted once; a read-only file\n"
    "           is left as it was\n"
    "projects: a file .kempt in a source's folder or the nearest one above holds\n"
    "           options (-d -f -k -o -p -r -s -t -v -w -y --eol= --dialect=) that apply\n"
    "           before the command line's, and --exclude=PATTERN lines: files passed\n"
    "           over (* ? within a name, ** any depth, from the .kempt's folder)\n";

// A status without a case here still gets a text, with its number, so a status other than 0 can
// never look like success to StopOnError.
std::string IoErrorText(Status number) {
  switch (number) {
    case kFileNotFound:
      return "File not found";
    case kPathNotFound:
      return "Path not found";
    case kAccessDenied:
      return "File access denied";
    case kDiskReadError:
      return "Disk read error";
    case kDiskWriteError:
      return "Disk write error";
    case kWriteProtected:
      return "Disk is write-protected";
    case kDriveNotReady:
      return "Drive not ready";
    case kHeapOverflow:
      return "Heap overflow error";
    default:
      return "IO Error Code " + std::to_string(number);
  }
}

// Not interchangeable with IoErrorText: the access and write failures named there have no case
// here and come out as a number, while the memory shortage is named only here.
std::string DosErrorText(std::int16_t number) {
  switch (number) {
    case kFileNotFound:
      return "File not found";
    case kPathNotFound:
      return "Path not found";
    case kNotEnoughMemory:
      return "Not enough memory";
    case kDiskReadError:
      return "Disk read error";
    case kWriteProtected:
      return "Disk is write-protected";
    case kDriveNotReady:
      return "Disk not ready";
    case kHeapOverflow:
      return "Heap overflow error";
    default:
      return "DOS Error Code " + std::to_string(number);
  }
}

// Every text that is not empty starts with a line end and has another one after its first line.
// ReportText relies on both to find the place for the subject.
std::string MessageText(MessageKind kind, Status ioError, std::int16_t dosErrorWord) {
  switch (kind) {
    case MessageKind::PendingError:
      if (ioError != 0) return "\n" + IoErrorText(ioError) + "\n";
      if (dosErrorWord > 0) return "\n" + DosErrorText(dosErrorWord) + "\n";
      return "";
    case MessageKind::Usage:
    case MessageKind::UsageForMissingSource:
      return std::string("\n") + kUsageText;
    case MessageKind::Help:
      return std::string("\n") + kUsageText + kLongOptionsText;
    case MessageKind::BadOption:
      return "\nBad option!\nKEMPT -h for help\n";
    case MessageKind::BadInput:
      return "\nBad input!\nNo .BAK, .COM, .DLL, .EXE, .OBJ, .RES, .TPP, .TPU or .TPW files!\n";
    case MessageKind::NotAllowedInOptionFile:
      return "\nNot allowed option in the config file!\nKEMPT -h for help\n";
  }
  // Reached only by a value outside the enumeration, since every kind returns above.
  return "";
}

}  // namespace

std::string ReportText(MessageKind kind, Status ioError, std::int16_t dosErrorWord,
                       std::string_view subject) {
  std::string text = MessageText(kind, ioError, dosErrorWord);
  const bool usage = kind == MessageKind::Usage || kind == MessageKind::UsageForMissingSource ||
                     kind == MessageKind::Help;
  if (text.empty() || subject.empty() || usage) return text;
  // The search starts at 1 to skip the leading line end. For "\nFile not found\n" it finds the one
  // at 15, so the subject goes in at 16, here the end of the text. In the text for a bad option it
  // finds 12, and the subject lands at 13, before the hint about -h.
  const std::size_t afterFirstLine = text.find('\n', 1) + 1;
  return text.insert(afterFirstLine, "  " + std::string(subject) + "\n");
}

// Usage and UsageForMissingSource print the same text and differ only here: 0 when it was asked
// for, 2 when it stands in for a missing source.
int ExitStatusFor(MessageKind kind) {
  switch (kind) {
    case MessageKind::Usage:
    case MessageKind::Help:
      return 0;
    case MessageKind::BadOption:
    case MessageKind::NotAllowedInOptionFile:
    case MessageKind::UsageForMissingSource:
      return 2;
    case MessageKind::PendingError:
    case MessageKind::BadInput:
      return 1;
  }
  return 1;
}

namespace {

// The text has to be written first, as nothing after StopProgram runs.
[[noreturn]] void StopWithText(MessageKind kind, const std::string& text) {
  WriteMessage(text);
  StopProgram(ExitStatusFor(kind));
}

// The empty text is the test for "no error", so the rule for which of the two words counts stays
// in MessageText alone. A negative DOS-style error with a file status of 0 therefore returns to
// the caller.
void StopOnError(Status ioError, std::int16_t dosErrorWord, std::string_view subject) {
  std::string text = ReportText(MessageKind::PendingError, ioError, dosErrorWord, subject);
  if (!text.empty()) StopWithText(MessageKind::PendingError, text);
}

}  // namespace

void StopOnIoError(Status status, std::string_view subject) {
  StopOnError(status, 0, subject);
}

void StopOnDosError(std::int16_t error, std::string_view subject) {
  StopOnError(0, error, subject);
}

// Both error words are 0 here, so PendingError would print an empty text and still end the program
// with 1; errors with a status go through the two functions above.
void StopWithMessage(MessageKind kind, std::string_view subject) {
  StopWithText(kind, ReportText(kind, 0, 0, subject));
}

// With 5 pending, a later call with 3 changes neither the status nor the subject. A status of 0
// parks nothing, as 0 stands for an empty place.
void LeaveIoStatusPending(Status status, std::string_view subject) {
  if (pendingIoStatus != 0) return;
  pendingIoStatus = status;
  pendingSubject = subject;
}

// The caller's own status is dropped when one is pending, even if it is a failure as well.
// *subject is left alone when nothing was pending, so callers set it beforehand to what their own
// status is about.
Status TakeIoResult(Status status, std::string* subject) {
  if (pendingIoStatus != 0) {
    status = pendingIoStatus;
    pendingIoStatus = 0;
    if (subject != nullptr) *subject = pendingSubject;
  }
  return status;
}

void CheckIoResult(Status status, std::string_view subject) {
  // A copy, because TakeIoResult may replace it with the subject of the pending status; the
  // message then names the file that failed earlier, not the one just handled.
  std::string about(subject);
  status = TakeIoResult(status, &about);
  StopOnIoError(status, about);
}

}  // namespace kempt
