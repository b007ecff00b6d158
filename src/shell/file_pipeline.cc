#include "shell/file_pipeline.h"

#include <memory>
#include <new>

#include "formatter/formatter_state.h"
#include "platform/dos_names.h"
#include "shell/line_ends.h"

namespace kempt {
namespace {

constexpr std::string_view kTemporaryName = "KEMPT.$$$";
constexpr std::string_view kOtherTemporaryName = "KEMPT.$$1";

Status RunOnePass(int passNumber, FormatterState& state, InputFile& source, OutputFile& output,
                  bool lfLineEnds) {
  try {
    if (!lfLineEnds) return RunPass(passNumber, state, source, output);
    LfLineEnds converted(output);
    Status status = RunPass(passNumber, state, source, converted);
    if (status == 0) converted.Finish(&status);
    return status;
  } catch (const std::bad_alloc&) {
    return kHeapOverflow;
  }
}

}  // namespace

std::string BackupNameFor(std::string_view sourceName) {
  std::size_t dot = sourceName.rfind('.');
  return std::string(sourceName.substr(0, dot)) + ".BAK";
}

std::string TemporaryNameFor(std::string_view sourceName) {
  return std::string(SameNameIgnoringCase(sourceName, kTemporaryName) ? kOtherTemporaryName
                                                                      : kTemporaryName);
}

Status FormatFile(FileSystem& files, std::string_view sourceName, const FormatOptions& options,
                  const KeywordDictionary& dictionary, std::string* temporaryLeft,
                  const WriteOptions& write) {
  const std::string source(sourceName);
  const std::string backup = BackupNameFor(source);
  const std::string temporary = TemporaryNameFor(source);
  temporaryLeft->clear();

  FormatterState state(options, dictionary);  // one for all the passes
  int passCount = PassCount(options);
  for (int passNumber = 1; passNumber <= passCount; ++passNumber) {
    Status status = 0;
    std::unique_ptr<InputFile> input = files.OpenForReading(source, &status);
    if (status != 0) return status;

    files.Delete(temporary);  // a stale one, or whatever else holds the name
    std::unique_ptr<OutputFile> output =
        files.CreateExclusive(temporary, input->Permissions(), &status);
    if (status != 0) return status;
    *temporaryLeft = temporary;

    const bool lastPass = passNumber == passCount;
    if ((status = RunOnePass(passNumber, state, *input, *output, lastPass && write.lfLineEnds)) !=
        0) {
      return status;
    }
    if ((status = output->Close()) != 0) return status;
    if ((status = input->Close()) != 0) return status;

    if (passNumber == 1 && write.keepBackup) {
      files.Delete(backup);  // a missing old backup is normal
      status = files.Rename(source, backup);
    } else {
      status = files.Delete(source);  // the previous pass's output
    }
    if (status != 0) return status;
    if ((status = files.Rename(temporary, source)) != 0) return status;
    temporaryLeft->clear();
  }
  return 0;
}

}  // namespace kempt
