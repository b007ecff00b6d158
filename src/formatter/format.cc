#include "formatter/format.h"

#include "formatter/format_pass.h"
#include "formatter/formatter_state.h"
#include "formatter/wrap_pass.h"

namespace kempt {

int PassCount(const FormatOptions& options) {
  return options.lineLength == 255 ? 1 : 3;
}

std::uint16_t RunPass(int passNumber, FormatterState& state, ByteSource& source, ByteSink& sink) {
  state.Bind(source, sink);
  // The first pass notes for the wrap pass how the last one indents the lines it starts.
  if (passNumber == 1) {
    state.breakIndents.Start(PassCount(state.options) > 1);
  } else {
    state.breakIndents.StopNoting();
  }
  if (PassWraps(passNumber)) {
    WrapPass(state);
  } else {
    FormatPass(state);
  }
  return state.Flush();
}

std::uint16_t RunPass(int passNumber, ByteSource& source, ByteSink& sink,
                      const FormatOptions& options, const KeywordDictionary& dictionary) {
  FormatterState state(options, dictionary);
  return RunPass(passNumber, state, source, sink);
}

FilePasses::FilePasses(const FormatOptions& options, const KeywordDictionary& dictionary)
    : state_(std::make_unique<FormatterState>(options, dictionary)) {}

FilePasses::~FilePasses() = default;

Dialect FilePasses::dialect() const {
  return state_->options.dialect;
}

std::uint16_t RunPass(int passNumber, FilePasses& passes, ByteSource& source, ByteSink& sink) {
  return RunPass(passNumber, *passes.state_, source, sink);
}

std::string FormatText(std::string_view text, const FormatOptions& options,
                       const KeywordDictionary& dictionary) {
  // The first pass reads the text where it is; each later one the output of the one before.
  std::string current;
  std::string_view input = text;
  FormatterState state(options, dictionary);
  for (int pass = 1; pass <= PassCount(options); ++pass) {
    MemorySource source(input);
    MemorySink sink;
    sink.Reserve(input.size() + input.size() / 2);  // formatting adds about a third
    RunPass(pass, state, source, sink);
    current = sink.TakeText();
    input = current;
  }
  return current;
}

}  // namespace kempt
