/*
 * Serves bytes from a string view and collects them in a string; neither end can fail here, so the
 * error argument stays unused.
 */
#include "platform/byte_stream.h"

#include <algorithm>
#include <cstring>

namespace kempt {

std::size_t MemorySource::Read(char* buffer, std::size_t capacity, Status*) {
  std::size_t count = std::min(capacity, text_.size() - position_);
  if (count > 0) std::memcpy(buffer, text_.data() + position_, count);
  position_ += count;
  return count;
}

bool MemorySink::Write(const char* data, std::size_t size, Status*) {
  text_.append(data, size);
  return true;
}

}  // namespace kempt
