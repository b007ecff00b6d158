#include "shell/memory_pipeline.h"

#include <memory>
#include <new>

#include "shell/line_ends.h"

namespace kempt {

Status FormatInMemory(std::string_view source, const FormatOptions& options,
                      const KeywordDictionary& dictionary, EolMode eol, std::string* formatted) {
  try {
    std::string current(source);
    for (int passNumber = 1; passNumber <= PassCount(options); ++passNumber) {
      MemorySource input(current);
      MemorySink output;
      output.Reserve(current.size() + current.size() / 2);
      if (Status status = RunPass(passNumber, input, output, options, dictionary)) return status;
      // Each pass's output is what the next pass reads, as on disk; a check of the pass's
      // meaning belongs here, between `current` and output.text().
      current = output.TakeText();
    }
    *formatted = WritesLf(eol, source) ? WithLfLineEnds(current) : std::move(current);
    return 0;
  } catch (const std::bad_alloc&) {
    return kHeapOverflow;
  }
}

Status ReadWholeFile(FileSystem& files, std::string_view name, std::string* text) {
  Status status = 0;
  std::unique_ptr<InputFile> file = files.OpenForReading(name, &status);
  if (status != 0) return status;
  text->clear();
  try {
    char buffer[64 * 1024];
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
