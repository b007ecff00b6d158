#include "shell/streamed_passes.h"

#include <cstring>
#include <new>
#include <string>

#include "proof/token_proof.h"
#include "shell/kept_tail.h"
#include "shell/line_ends.h"

namespace kempt {
namespace {

constexpr std::size_t kBlock = 64 * 1024;

// Runs a pass from the file `inputName` (open as `source`) to `output`, keeping the text
// after the input's end-of-file mark (kept_tail.h).
Status RunOnePass(int passNumber, FilePasses& passes, const PassRunner& runPass, FileSystem& files,
                  const std::string& inputName, ByteSource& source, OutputFile& output) {
  try {
    KeptTail tail(source, output);
    Status status = RunPassThrough(tail, passNumber, passes, runPass);
    if (status == 0) status = tail.Finish(files, inputName);
    return status;
  } catch (const std::bad_alloc&) {
    return kHeapOverflow;
  }
}

// Copies the file `inputName`, a pass's output, to `output` as Unix text.
Status CopyAsUnixText(FileSystem& files, const std::string& inputName, OutputFile& output) {
  Status status = 0;
  std::unique_ptr<InputFile> input = files.OpenForReading(inputName, &status);
  if (status != 0) return status;
  try {
    KeptTail tail(*input, output);
    if ((status = CopyAsUnixText(tail)) != 0) return status;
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
                 const std::string& outputName, int passNumber, Dialect dialect, ProofResult* proof,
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
    *proof = ProveSameProgram(*before, *after, ProofRulesFor(passNumber, dialect));
  } catch (const std::bad_alloc&) {
    return kHeapOverflow;
  }
  if (proof->status != 0) return proof->status;
  if ((status = after->Close()) != 0) return status;
  return before->Close();
}

// Passes a source through to pass 1 and notes whether it holds a CR: the pass and its kept
// tail (which reads what the pass left) read all of it.
class CarriageReturnWatch : public ByteSource {
 public:
  explicit CarriageReturnWatch(ByteSource& source) : source_(source) {}

  std::size_t Read(char* buffer, std::size_t capacity, Status* error) override {
    std::size_t got = source_.Read(buffer, capacity, error);
    if (!holdsCr_) holdsCr_ = std::memchr(buffer, '\r', got) != nullptr;
    return got;
  }

  bool holdsCr() const { return holdsCr_; }

 private:
  ByteSource& source_;
  bool holdsCr_ = false;
};

// Whether the files `a` and `b` hold the same bytes.
Status SameBytes(FileSystem& files, const std::string& a, const std::string& b, bool* same) {
  Status status = 0;
  std::unique_ptr<InputFile> first = files.OpenForReading(a, &status);
  if (status != 0) return status;
  std::unique_ptr<InputFile> second = files.OpenForReading(b, &status);
  if (status != 0) return status;
  std::unique_ptr<char[]> blocks(new char[2 * kBlock]);
  char* const one = blocks.get();
  char* const other = one + kBlock;
  *same = true;
  for (;;) {
    std::size_t got = first->Read(one, kBlock, &status);
    if (status != 0) return status;
    // The same count from the other file, however its reads fall; at the end of the first,
    // one byte, to see that the other ends too.
    const std::size_t wanted = got == 0 ? 1 : got;
    std::size_t matched = 0;
    while (matched < wanted) {
      std::size_t more = second->Read(other + matched, wanted - matched, &status);
      if (status != 0) return status;
      if (more == 0) break;
      matched += more;
    }
    if (matched != got || std::memcmp(one, other, got) != 0) {
      *same = false;
      break;
    }
    if (got == 0) break;
  }
  if ((status = second->Close()) != 0) return status;
  return first->Close();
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

  bool unixText = false;                   // known once pass 1 has read the source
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

    const std::string& inputPath = previous.empty() ? path : previous;
    CarriageReturnWatch watched(*input);
    if ((status = RunOnePass(passNumber, passes, runPass, files, inputPath, watched, *output)) !=
        0) {
      return status;
    }
    if (passNumber == 1) unixText = WritesUnixText(eol, watched.holdsCr());
    if ((status = output->Close()) != 0) return status;
    report->size = output->Size();

    // Here the pass's output is complete and closed, and nothing has been renamed yet.
    ProofResult proof;
    bool replaced = false;
    status = ProvePass(files, inputPath, passNumber == 1 ? original : input->Info(), temporary,
                       passNumber, passes.dialect(), &proof, &replaced);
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

  if (unixText) {
    std::string converted;
    std::unique_ptr<OutputFile> output;
    if ((status = file.CreateTemporary(&output, &converted)) != 0) return status;
    if ((status = CopyAsUnixText(files, temporary, *output)) != 0) return status;
    if ((status = output->Close()) != 0) return status;
    report->size = output->Size();
    if ((status = temporaries.Remove(temporary)) != 0) return status;
    temporary = converted;
  }

  // A text that comes out as it went in is not put in place.
  bool same = false;
  if (report->size == original.size && (status = SameBytes(files, temporary, path, &same)) != 0) {
    return status;
  }
  if (same) {
    report->outcome = FileOutcome::Unchanged;
    if ((status = temporaries.Remove(temporary)) != 0) return status;
    temporary.clear();
  }
  return 0;
}

}  // namespace kempt
