// Text after an end-of-file mark. A text ends at its first 0x1A, and the passes format only
// what stands before it; when the source holds more than marks, blanks and line ends after
// that 0x1A (two files joined into one, a note), that rest is written back unchanged after
// the formatted text, in place of the 0x1A bytes the pass puts at its end.
#pragma once

#include <memory>
#include <string_view>

#include "platform/byte_stream.h"
#include "platform/file_system.h"

namespace kempt {

/// Stands between a pass and its files: the pass reads through source() and writes
/// through sink(); Finish, after the pass, writes the 0x1A bytes the pass ended with, or in
/// their place the input's text from its first 0x1A on when it holds more than marks,
/// blanks, tabs and line ends (read again from the file `inputName`, or taken from the
/// input in memory).
class KeptTail {
 public:
  KeptTail(ByteSource& input, ByteSink& output);
  ~KeptTail();
  KeptTail(const KeptTail&) = delete;
  KeptTail& operator=(const KeptTail&) = delete;

  ByteSource& source();
  ByteSink& sink();

  /// Returns 0 or the status of the read or write that failed.
  Status Finish(FileSystem& files, std::string_view inputName);

  /// Finish for an input held whole in memory: the text kept is taken from `input`.
  Status Finish(std::string_view input);

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace kempt
