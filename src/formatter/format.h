// The formatting engine: options in, bytes in, bytes out. Knows nothing of files or the
// command line; the shell binds it to files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "keywords/dictionary.h"
#include "platform/byte_stream.h"
#include "platform/dialect.h"

namespace kempt {

/// The settings one file is formatted with.
struct FormatOptions {
  bool convertKeywords = true;    // write known words in their display form
  bool structureBlocks = true;    // indent by the block structure
  bool keepCompact = false;       // insert no blanks around symbols (-k)
  bool commentColumnSet = false;  // -y was given
  std::uint16_t commentColumn = 1;
  std::uint8_t indentStep = 2;     // 0 to 10
  std::uint8_t lineLength = 255;   // 40 to 255; below 255 lines are wrapped
  Dialect dialect = Dialect::bp7;  // the language the text is read as
};

/// 1 with the full line length, otherwise 3: format, wrap, format.
int PassCount(const FormatOptions& options);

/// Whether pass `passNumber` (1-based) wraps long lines; every other pass formats.
inline bool PassWraps(int passNumber) {
  return passNumber == 2;
}

struct FormatterState;

/// Runs pass `passNumber` (1-based) of a file: passes 1 and 3 format, pass 2 wraps.
/// Reads all of `source` and writes the pass's whole output to `sink`. Returns 0, or the
/// status number of the read or write failure that ended the pass (the output is then
/// incomplete and must be thrown away). `state` (formatter/formatter_state.h) is kept by
/// the caller for all the passes of a file, so that its buffers are made once.
std::uint16_t RunPass(int passNumber, FormatterState& state, ByteSource& source, ByteSink& sink);

/// The engine's working state for the passes of one file, opaque outside the engine: made
/// once per file, so that its buffers are made once for all of the file's passes.
class FilePasses {
 public:
  FilePasses(const FormatOptions& options, const KeywordDictionary& dictionary);
  ~FilePasses();
  FilePasses(const FilePasses&) = delete;
  FilePasses& operator=(const FilePasses&) = delete;

  /// The dialect the file is read as, which the proof must read it as too.
  Dialect dialect() const;

 private:
  friend std::uint16_t RunPass(int passNumber, FilePasses& passes, ByteSource& source,
                               ByteSink& sink);
  std::unique_ptr<FormatterState> state_;
};

/// RunPass with the state of `passes`.
std::uint16_t RunPass(int passNumber, FilePasses& passes, ByteSource& source, ByteSink& sink);

/// Runs one pass with a state of its own.
std::uint16_t RunPass(int passNumber, ByteSource& source, ByteSink& sink,
                      const FormatOptions& options, const KeywordDictionary& dictionary);

/// Formats a text in memory with all the passes its options ask for.
std::string FormatText(std::string_view text, const FormatOptions& options,
                       const KeywordDictionary& dictionary);

/// The dialect a file is written in, from its text and its name: its own {$mode} directive
/// (in code, in any {$ifdef} branch; {$modeswitch} alone gives fpc), else the name's
/// extension (.pp and .lpr fpc, .dpr and .dpk delphi), else forms that no Borland Pascal
/// program holds (try statements, class types and members, properties, initialization
/// sections, generics, ...: objfpc, or delphi for Name<T> generics without specialize; a
/// // comment alone: fpc), else Borland Pascal. Nothing after the final `end.` counts.
Dialect ChooseDialect(std::string_view text, std::string_view fileName);

}  // namespace kempt
