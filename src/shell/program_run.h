// One invocation of KEMPT, from the banner to the report of the last file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "shell/proved_passes.h"

namespace kempt {

/// Runs the program on `arguments` (without the program name) and ends it: every end,
/// normal or not, goes through StopProgram with the exit handler.
[[noreturn]] void RunProgram(const std::vector<std::string>& arguments, FileSystem& files);

/// The time of day in seconds since midnight, to the hundredth.
double TimeOfDaySeconds(FileSystem& files);

/// "  (from 5120 Bytes to 4987 Bytes in 0.4 seconds)": the seconds to the nearest tenth,
/// right-aligned in at least three characters.
std::string ReportLine(std::int64_t sizeBefore, std::int64_t sizeAfter, double seconds);

/// How the files of a run in place came out, for the closing count.
struct RunCount {
  int formatted = 0;         // written with their new text
  int alreadyFormatted = 0;  // their formatted text was their own: not written
  int notWrapped = 0;        // formatted, but their wrapping was refused
  int leftAsItWas = 0;       // refused by the proof, read-only, or replaced meanwhile
};

/// The line after the report of a run over several files: "3 files: 2 formatted, 1 left
/// as it was"; the kinds in the order of RunCount, each only when there is one.
std::string ClosingCountLine(const RunCount& count);

/// The report line of a file whose pass was refused by the proof of meaning:
/// "  (left as it was: formatting would change the program at line 12)" for pass 1,
/// "  (not wrapped: wrapping would change the program at line 12)" for a later pass.
std::string RefusalLine(const Refusal& refusal);

}  // namespace kempt
