/*
 * Test streams that serve text held in memory or refuse outright, signalling failure through a
 * zero or false return plus a status in the caller's variable.
 */
#include "support/stream_doubles.h"

#include <algorithm>

namespace kempt::testing {

std::size_t FailingSource::Read(char* buffer, std::size_t capacity, Status* error) {
  if (served_) {
    *error = failure_;
    return 0;
  }
  served_ = true;
  std::size_t count = std::min(capacity, text_.size());
  text_.copy(buffer, count);
  return count;
}

bool FailingSink::Write(const char*, std::size_t, Status* error) {
  *error = failure_;
  return false;
}

std::size_t ChunkedSource::Read(char* buffer, std::size_t capacity, Status* error) {
  std::size_t count = std::min({capacity, chunk_, text_.size() - position_});
  // A plain end leaves *error untouched, so callers should initialise it.
  if (count == 0 && failure_ != 0) *error = failure_;
  text_.copy(buffer, count, position_);
  position_ += count;
  return count;
}

}  // namespace kempt::testing
