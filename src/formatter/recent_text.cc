/*
 * Keeps a text's tail in a ring indexed by the count of bytes written, and its last solid byte
 * apart, which may outlive its ring slot.
 */
#include "formatter/recent_text.h"

#include <algorithm>

namespace kempt {
namespace {

bool IsSolid(char c) {
  return c != '\r' && c != '\n' && c != ' ';
}

}  // namespace

void RecentText::Clear() {
  written_ = 0;
  window_ = 0;
  lastSolid_ = 0;
  lastSolidEnd_ = 0;
}

// Needs at least kKept bytes, or the tail's start wraps below zero.
void RecentText::TakeLong(std::string_view bytes) {
  for (std::size_t i = bytes.size(); i > 0; --i) {
    if (IsSolid(bytes[i - 1])) {
      lastSolid_ = bytes[i - 1];
      lastSolidEnd_ = written_ + i;
      break;
    }
  }
  std::string_view tail = bytes.substr(bytes.size() - kKept);
  // Skipped bytes count too, keeping slots aligned: after 300 bytes from empty, byte 44 sits in
  // slot 44.
  written_ += bytes.size() - kKept;
  for (char c : tail) ring_[written_++ % kKept] = c;
}

char RecentText::LastSolid() const {
  // The end is one past the byte, so 0 means none; with 100 written and a window of 50, end 51
  // counts, 50 doesn't.
  if (lastSolidEnd_ == 0 || written_ - lastSolidEnd_ >= window_) return 0;
  return lastSolid_;
}

std::string RecentText::Kept() const {
  std::string kept;
  for (std::size_t back = std::min({window_, kKept, written_}); back > 0; --back) {
    kept += Back(back - 1);
  }
  return kept;
}

}  // namespace kempt
