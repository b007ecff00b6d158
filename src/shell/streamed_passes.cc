#include "shell/streamed_passes.h"

#include <new>
#include <string>

#include "proof/token_proof.h"
#include "shell/kept_tail.h"
#include "shell/line_ends.h"

namespace kempt {
namespace {

// Runs a pass from the file `inputName` (open as `source`) to `output`, keeping the text
// after the input's end-of-file mark (kept_tail.h).
Status RunOnePass(int passNumber, FilePasses& passes, const PassRunner& runPass, FileSystem& files,
                  const std::string& inputName, ByteSource& source, OutputFile& output,
                  bool lfLineEnds) {
  try {
    KeptTail tail(source, output);
    Status status = RunPassThrough(tail, passNumber, passes, runPass, lfLineEnds);
    if (status == 0) status = tail.Finish(files, inputName);
    return status;
  } catch (const std::bad_alloc&) {
    return kHeapOverflow;
  }
}

// Copies the file `inputName` to `output` with LF line ends, as the last pass writes its
// text under --eol=lf: for pass 1's text, put in place when a later pass is refused.
Status CopyWithLfLineEnds(FileSystem& files, const std::string& inputName, OutputFile& output) {
  Status status = 0;
  std::unique_ptr<InputFile> input = files.OpenForReading(inputName, &status);
  if (status != 0) return status;
  try {
    KeptTail tail(*input, output);
    if ((status = CopyWithLfLineEndsBeforeMark(tail)) != 0) return status;
    if ((status = tail.Finish(files, inputName)) != 0) return status;
  } catch (const std::bad_alloc&) {
    return kHeapOverflow;
  }
  return input->Close();
}

// Compares a pass's input with what it wrote, both read again from their files. When the
// input's name no longer names the file `read`, another program has replaced it meanwhile
// (*replaced) and nothing is compared.
Status ProvePass(FileSystem& files, const std::string& inputName, const FileInfo& read,
                 const std::string& outputName, int passNumber, ProofResult* proof,
                 bool* replaced) {
  Status status = 0;
  std::unique_ptr<InputFile> before = files.OpenForReading(inputName, &status);
  if (status != 0) return status;
  if (!SameFile(before->Info(), read)) {
    *replaced = true;
    return 0;
  }
  std::unique_ptr<InputFile> after = files.OpenForReading(outputName, &status);
  if (status != 0) return status;
  try {
    *proof = ProveSameProgram(*before, *after, ProofRulesFor(passNumber));
  } catch (const std::bad_alloc&) {
    return kHeapOverflow;
  }
  if (proof->status != 0) return proof->status;
  if ((status = after->Close()) != 0) return status;
  return before->Close();
}

}  // namespace

Status FormatAsStream(FileInProgress& file, std::unique_ptr<InputFile> input,
                      const FormatOptions& options, const KeywordDictionary& dictionary,
                      EolMode eol, const PassRunner& runPass) {
  FileSystem& files = file.files;
  Temporaries& temporaries = file.temporaries;
  FileReport* report = &file.report;
  const std::string& path = file.path;
  const FileInfo& original = file.original;
  Status status = 0;

  bool lfLineEnds = false;
  if ((status = WritesLf(eol, files, path, &lfLineEnds)) != 0) return status;

  FilePasses passes(options, dictionary);  // one for all the passes
  // Each pass reads the previous pass's temporary file; only the last one is put in place.
  std::string previous;  // the temporary file `input` reads, none in pass 1
  std::string& temporary = file.temporary;
  std::string onePass;  // pass 1's output, kept until the last pass is proved
  std::int64_t onePassSize = 0;
  int passCount = PassCount(options);
  for (int passNumber = 1; passNumber <= passCount; ++passNumber) {
    std::unique_ptr<OutputFile> output;
    if ((status = file.CreateTemporary(&output, &temporary)) != 0) return status;

    const bool lastPass = passNumber == passCount;
    const std::string& inputPath = previous.empty() ? path : previous;
    if ((status = RunOnePass(passNumber, passes, runPass, files, inputPath, *input, *output,
                             lastPass && lfLineEnds)) != 0) {
      return status;
    }
    if ((status = output->Close()) != 0) return status;
    report->size = output->Size();

    // Here the pass's output is complete and closed, and nothing has been renamed yet.
    ProofResult proof;
    bool replaced = false;
    status = ProvePass(files, inputPath, passNumber == 1 ? original : input->Info(), temporary,
                       passNumber, &proof, &replaced);
    if (status != 0) return status;
    if (replaced) {
      report->outcome = FileOutcome::ReplacedMeanwhile;
      return 0;
    }
    if (!proof.same) {
      report->refusal = {passNumber, proof.line};
      if (passNumber == 1) return 0;  // the temporary files go, the file stays as it was
      temporary = onePass;            // a later pass: the text of pass 1 is put in place
      report->size = onePassSize;
      if (lfLineEnds) {
        // Written before the line ends were turned, as only the last pass turns them.
        std::unique_ptr<OutputFile> converted;
        if ((status = file.CreateTemporary(&converted, &temporary)) != 0) return status;
        if ((status = CopyWithLfLineEnds(files, onePass, *converted)) != 0) return status;
        if ((status = converted->Close()) != 0) return status;
        report->size = converted->Size();
      }
      break;
    }
    if (passNumber == 1) {
      onePass = temporary;
      onePassSize = report->size;
    }

    if ((status = input->Close()) != 0) return status;
    if (previous != onePass && !previous.empty() && (status = temporaries.Remove(previous)) != 0) {
      return status;
    }
    if (passNumber < passCount) {
      input = files.OpenForReading(temporary, &status);
      if (status != 0) return status;
      previous = temporary;
    }
  }

  // Pass 1's output is no longer needed once the last pass is proved.
  if (onePass != temporary && !onePass.empty() && (status = temporaries.Remove(onePass)) != 0) {
    return status;
  }
  return 0;
}

}  // namespace kempt
