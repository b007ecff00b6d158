/*
 * Moves bytes within one buffer that holds written text up to start_ and the piece up to end_.
 * Every pointer is rebased when the bytes move.
 */
#include "formatter/piece_text.h"

#include <algorithm>
#include <cstring>

namespace kempt {

void PieceText::Reset(std::size_t capacity, std::size_t full) {
  if (!data_) {
    data_.reset(new char[capacity]);
    limit_ = data_.get() + capacity;
    full_ = data_.get() + full;
  }
  start_ = data_.get();
  end_ = start_;
}

void PieceText::Grow(std::size_t count) {
  // full_ keeps its distance from the start, so growth doesn't shift the WrittenFull threshold.
  // With 90 of 100 bytes used, Grow(20) makes 200 and Grow(150) makes 240.
  char* old = data_.get();
  std::size_t used = end_ - old;
  std::size_t capacity = std::max(2 * static_cast<std::size_t>(limit_ - old), used + count);
  std::unique_ptr<char[]> grown(new char[capacity]);
  std::memcpy(grown.get(), old, used);
  char* data = grown.get();
  limit_ = data + capacity;
  full_ = data + (full_ - old);
  start_ = data + (start_ - old);
  end_ = data + used;
  data_ = std::move(grown);
}

char* PieceText::OpenGap(std::size_t offset, std::size_t count) {
  if (static_cast<std::size_t>(limit_ - end_) < count) Grow(count);
  // Taken after Grow, which may have replaced the buffer.
  char* gap = start_ + offset;
  MoveBytes(gap + count, gap, end_ - gap);
  end_ += count;
  return gap;
}

void PieceText::DropWrittenBefore(std::size_t kept) {
  std::size_t written = Written();
  if (written <= kept) return;
  std::size_t dropped = written - kept;
  // With 1000 written and 256 kept, 744 bytes go; the ranges may overlap, hence memmove.
  std::memmove(data_.get(), data_.get() + dropped, end_ - data_.get() - dropped);
  start_ -= dropped;
  end_ -= dropped;
}

}  // namespace kempt
