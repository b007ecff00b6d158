#include "shell/proved_passes.h"

#include <new>
#include <optional>
#include <utility>

#include "shell/line_ends.h"

namespace kempt {
namespace {

// Whether pass output `output` changes nothing that is written for its input `input`: the
// two are the same bytes, or under Unix text the output's Unix text is the input (a Unix
// text formatted before, which the passes give back in CR LF). Then the output needs no
// proof: the text written from it is its input. Sets *written to `output` as Unix text
// when it was worked out for this (a last pass writes it).
bool WritesTheSame(std::string_view input, const std::string& output, bool unixText,
                   std::optional<std::string>* written) {
  if (output == input) return true;
  if (!unixText) return false;
  *written = AsUnixText(output);
  return **written == input;
}

}  // namespace

TokenRules ProofRulesFor(int passNumber, Dialect dialect) {
  return TokenRules{.wrapAllowances = PassWraps(passNumber), .dialect = dialect};
}

TokenRules ProofRulesForAllPasses(int passCount, Dialect dialect) {
  bool wraps = false;
  for (int pass = 1; pass <= passCount; ++pass) wraps |= PassWraps(pass);
  return TokenRules{.wrapAllowances = wraps, .dialect = dialect};
}

Status RunPassThrough(KeptTail& tail, int passNumber, FilePasses& passes,
                      const PassRunner& runPass) {
  return runPass ? runPass(passNumber, passes, tail.source(), tail.sink())
                 : RunPass(passNumber, passes, tail.source(), tail.sink());
}

Status RunPassInMemory(int passNumber, FilePasses& passes, const PassRunner& runPass,
                       std::string_view input, std::string* output) {
  MemorySource source(input);
  MemorySink sink;
  // Room for the output in one allocation: pass 1 makes a text about a third longer
  // (indentation, blanks around operators); the passes after it, over a formatted text, add
  // little. A text that outgrows its room only costs a copy.
  sink.Reserve(input.size() + (passNumber == 1 ? input.size() / 2 : input.size() / 8) + 64);
  KeptTail tail(source, sink);
  Status status = RunPassThrough(tail, passNumber, passes, runPass);
  if (status == 0) status = tail.Finish(input);
  *output = sink.TakeText();
  return status;
}

Status RunProvedPasses(int passCount, FilePasses& passes, const PassRunner& runPass, bool unixText,
                       std::string_view source, std::string* text, Refusal* refusal) {
  *refusal = Refusal{};
  try {
    // Each text is given up as soon as no later step needs it: a wrapped text once the pass
    // after it is proved.
    std::string onePass;   // pass 1's output, for a later pass that is refused
    std::string previous;  // the input of pass 3
    std::string output;
    std::optional<std::string> written;  // the last pass's output as Unix text
    std::string_view input = source;
    for (int passNumber = 1; passNumber <= passCount; ++passNumber) {
      const bool lastPass = passNumber == passCount;
      Status status = RunPassInMemory(passNumber, passes, runPass, input, &output);
      if (status != 0) return status;
      written.reset();
      if (!WritesTheSame(input, output, unixText, &written)) {
        ProofResult proof =
            ProveSameProgram(input, output, ProofRulesFor(passNumber, passes.dialect()));
        if (proof.status != 0) return proof.status;
        if (!proof.same) {
          *refusal = {passNumber, proof.line};
          text->clear();
          if (passNumber > 1) *text = unixText ? AsUnixText(onePass) : std::move(onePass);
          return 0;
        }
      }
      if (lastPass) break;
      if (passNumber == 1) {
        onePass = std::move(output);
        input = onePass;
      } else {
        previous = std::move(output);
        input = previous;
      }
      output = std::string();
    }
    if (!unixText) {
      *text = std::move(output);
    } else {
      *text = written ? std::move(*written) : AsUnixText(output);
    }
    return 0;
  } catch (const std::bad_alloc&) {
    return kHeapOverflow;
  }
}

}  // namespace kempt
