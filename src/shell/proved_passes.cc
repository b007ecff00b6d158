#include "shell/proved_passes.h"

#include <new>
#include <utility>

#include "shell/line_ends.h"

namespace kempt {

TokenRules ProofRulesFor(int passNumber) {
  return TokenRules{.wrapAllowances = PassWraps(passNumber)};
}

Status RunPassThrough(KeptTail& tail, int passNumber, FilePasses& passes, const PassRunner& runPass,
                      bool lfLineEnds) {
  auto run = [&](ByteSink& sink) {
    return runPass ? runPass(passNumber, passes, tail.source(), sink)
                   : RunPass(passNumber, passes, tail.source(), sink);
  };
  if (!lfLineEnds) return run(tail.sink());
  LfLineEnds converted(tail.sink());
  Status status = run(converted);
  if (status == 0) converted.Finish(&status);
  return status;
}

Status RunPassInMemory(int passNumber, FilePasses& passes, const PassRunner& runPass,
                       std::string_view input, bool lfLineEnds, std::string* output) {
  MemorySource source(input);
  MemorySink sink;
  // Room for the output in one allocation: pass 1 makes a text about a third longer
  // (indentation, blanks around operators); the passes after it, over a formatted text, add
  // little. A text that outgrows its room only costs a copy.
  sink.Reserve(input.size() + (passNumber == 1 ? input.size() / 2 : input.size() / 8) + 64);
  KeptTail tail(source, sink);
  Status status = RunPassThrough(tail, passNumber, passes, runPass, lfLineEnds);
  if (status == 0) status = tail.Finish(input);
  *output = sink.TakeText();
  return status;
}

Status RunProvedPasses(int passCount, FilePasses& passes, const PassRunner& runPass,
                       bool lfLineEnds, std::string* text, Refusal* refusal) {
  *refusal = Refusal{};
  try {
    // Each text is given up as soon as no later step needs it: the source once pass 1 is
    // proved, a wrapped text once the pass after it is.
    std::string source = std::move(*text);
    std::string onePass;   // pass 1's output, for a later pass that is refused
    std::string previous;  // the input of pass 3
    std::string output;
    std::string_view input = source;
    for (int passNumber = 1; passNumber <= passCount; ++passNumber) {
      const bool lastPass = passNumber == passCount;
      Status status =
          RunPassInMemory(passNumber, passes, runPass, input, lastPass && lfLineEnds, &output);
      if (status != 0) return status;
      // A pass that left the text as it was (a file formatted before) has nothing to prove.
      ProofResult proof;
      if (output != input) proof = ProveSameProgram(input, output, ProofRulesFor(passNumber));
      if (proof.status != 0) return proof.status;
      if (!proof.same) {
        *refusal = {passNumber, proof.line};
        text->clear();
        // Pass 1's output was written before the line ends were turned, as only the last
        // pass turns them.
        if (passNumber > 1) {
          *text = lfLineEnds ? WithLfLineEndsBeforeMark(onePass) : std::move(onePass);
        }
        return 0;
      }
      if (lastPass) break;
      if (passNumber == 1) {
        onePass = std::move(output);
        input = onePass;
        std::string().swap(source);
      } else {
        previous = std::move(output);
        input = previous;
      }
      output = std::string();
    }
    *text = std::move(output);
    return 0;
  } catch (const std::bad_alloc&) {
    return kHeapOverflow;
  }
}

}  // namespace kempt
