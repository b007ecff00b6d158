#include "shell/memory_pipeline.h"

#include <memory>
#include <new>

#include "proof/token_proof.h"
#include "shell/line_ends.h"

namespace kempt {
namespace {

constexpr char kEndMark = 0x1A;

// Where the text after the first end-of-file mark of `text` begins, when it holds more
// than marks, blanks, tabs and line ends; npos when there is nothing to keep.
std::size_t KeptTailAt(std::string_view text) {
  std::size_t mark = text.find(kEndMark);
  if (mark == std::string_view::npos) return mark;
  return HoldsKeptText(text.data() + mark, text.size() - mark) ? mark : std::string_view::npos;
}

// What a pass that read `input` and wrote `output` leaves in its file: the output, or,
// when the input keeps a text after its end-of-file mark, the output without the marks at
// its end followed by that text, as KeptTail writes it.
std::string WithKeptTail(std::string_view input, std::string output) {
  std::size_t tail = KeptTailAt(input);
  if (tail == std::string_view::npos) return output;
  std::size_t body = output.find_last_not_of(kEndMark);
  output.resize(body == std::string::npos ? 0 : body + 1);
  output.append(input.substr(tail));
  return output;
}

// `text` with LF line ends as the last pass writes it under --eol=lf: a kept tail after the
// end-of-file mark stays as it is.
std::string WithLfLineEndsBeforeTail(std::string_view text) {
  std::size_t tail = KeptTailAt(text);
  if (tail == std::string_view::npos) return WithLfLineEnds(text);
  return WithLfLineEnds(text.substr(0, tail)) + std::string(text.substr(tail));
}

}  // namespace

Status FormatInMemory(std::string_view source, const FormatOptions& options,
                      const KeywordDictionary& dictionary, EolMode eol, std::string* formatted,
                      Refusal* refusal) {
  *refusal = Refusal{};
  try {
    std::string current(source);
    std::string onePass;  // kept for a later pass that is refused
    for (int passNumber = 1; passNumber <= PassCount(options); ++passNumber) {
      MemorySource input(current);
      MemorySink output;
      output.Reserve(current.size() + current.size() / 2);
      if (Status status = RunPass(passNumber, input, output, options, dictionary)) return status;
      std::string written = WithKeptTail(current, output.TakeText());

      MemorySource before(current);
      MemorySource after(written);
      ProofResult proof =
          ProveSameProgram(before, after, TokenRules{.wrapAllowances = passNumber == 2});
      if (proof.status != 0) return proof.status;
      if (!proof.same) {
        *refusal = {passNumber, proof.line};
        if (passNumber == 1) {
          // Left as it was: not even the line ends change.
          *formatted = std::string(source);
          return 0;
        }
        current = std::move(onePass);
        break;
      }
      current = std::move(written);
      if (passNumber == 1 && PassCount(options) > 1) onePass = current;
    }
    *formatted = WritesLf(eol, source) ? WithLfLineEndsBeforeTail(current) : std::move(current);
    return 0;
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
