// Byte sources and sinks that fail or hand out little at a time, for the error paths and
// the buffer edges of whatever reads and writes bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "platform/byte_stream.h"
#include "platform/file_status.h"

namespace kempt::testing {

/// Serves its whole text in the first read, then fails every further read with
/// `failure`, like a disk error in the middle of a file. The text must outlive the source.
class FailingSource : public ByteSource {
 public:
  explicit FailingSource(std::string_view text, Status failure = kDiskReadError)
      : text_(text), failure_(failure) {}
  std::size_t Read(char* buffer, std::size_t capacity, Status* error) override;

 private:
  std::string_view text_;
  Status failure_;
  bool served_ = false;
};

/// Fails every write with `failure`, like a full disk.
class FailingSink : public ByteSink {
 public:
  explicit FailingSink(Status failure = kDiskWriteError) : failure_(failure) {}
  bool Write(const char* data, std::size_t size, Status* error) override;

 private:
  Status failure_;
};

/// Hands out its text at most `chunk` bytes per read; at the end reports `failure`
/// (0: none) with the read that returns nothing.
class ChunkedSource : public ByteSource {
 public:
  ChunkedSource(std::string text, std::size_t chunk, Status failure = 0)
      : text_(std::move(text)), chunk_(chunk), failure_(failure) {}
  std::size_t Read(char* buffer, std::size_t capacity, Status* error) override;

 private:
  std::string text_;
  std::size_t chunk_;
  std::size_t position_ = 0;
  Status failure_;
};

}  // namespace kempt::testing
