// Byte sources and sinks: what the formatter reads from and writes to.
//
// Failures are numbers, never exceptions: a source or sink that fails stores a Status in
// *error (kDiskReadError for a read failure, kDiskWriteError for a write failure, or
// whatever the file layer reports) and the caller takes it at its next check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_status.h"

namespace kempt {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// Reads up to `capacity` bytes into `buffer` and returns how many were read;
  /// 0 at the end of the input. On failure returns 0 and sets `*error`.
  virtual std::size_t Read(char* buffer, std::size_t capacity, Status* error) = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  /// Writes all `size` bytes, or sets `*error` and returns false.
  virtual bool Write(const char* data, std::size_t size, Status* error) = 0;
};

/// Reads from a byte string in memory; the string must outlive the source.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view text) : text_(text) {}
  std::size_t Read(char* buffer, std::size_t capacity, Status* error) override;

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

/// Appends everything written to a string.
class MemorySink : public ByteSink {
 public:
  bool Write(const char* data, std::size_t size, Status* error) override;
  void Reserve(std::size_t size) { text_.reserve(size); }
  const std::string& text() const { return text_; }
  std::string TakeText() { return std::move(text_); }

 private:
  std::string text_;
};

}  // namespace kempt
