/*
 * Formats a source text in memory and reads a file whole into a string. Formatting works in stages
 * on one output string: the passes fill it, the step for the selected lines may then change it,
 * and a refusal of pass 1 puts the source back. Each stage runs only while the status is 0, and a
 * failed allocation becomes a status too.
 */
#include "shell/memory_pipeline.h"

#include <memory>
#include <new>

#include "shell/line_ends.h"
#include "shell/proved_passes.h"

namespace kempt {

Status FormatInMemory(std::string_view source, const FormatOptions& options,
                      const KeywordDictionary& dictionary, EolMode eol, std::string* formatted,
                      Refusal* refusal, const std::vector<LineRange>& lines) {
  try {
    FilePasses passes(options, dictionary);
    Status status = RunProvedPasses(PassCount(options), passes, {}, WritesUnixTextFor(eol, source),
                                    source, formatted, refusal);
    if (status == 0) {
      status = KeepLinesAsWritten(source, lines,
                                  ProofRulesForAllPasses(PassCount(options), passes.dialect()),
                                  formatted, refusal);
    }
    // Pass 1 refused: left as it was, not even the line ends change.
    if (status == 0 && refusal->pass == 1) *formatted = std::string(source);
    return status;
  } catch (const std::bad_alloc&) {
    return kHeapOverflow;
  }
}

Status ReadWholeFile(FileSystem& files, std::string_view name, std::string* text,
                     const std::function<void(std::int64_t size)>& opened) {
  Status status = 0;
  std::unique_ptr<InputFile> file = files.OpenForReading(name, &status);
  if (status != 0) return status;
  if (opened) opened(file->Info().size);
  text->clear();
  try {
    text->reserve(static_cast<std::size_t>(file->Info().size) + 1);
    char buffer[64 * 1024];
    // The size only reserves room: reading goes on until a count of 0. That ends the loop whatever
    // the cause, so the status is checked afterwards.
    while (std::size_t count = file->Read(buffer, sizeof buffer, &status)) {
      text->append(buffer, count);
    }
  } catch (const std::bad_alloc&) {
    return kHeapOverflow;
  }
  if (status != 0) return status;
  return file->Close();
}

}  // namespace kempt
