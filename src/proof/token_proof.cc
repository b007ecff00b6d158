/*
 * Decides whether two texts hold the same program by walking the canonical streams of two lexers
 * side by side. Prove() compares the length both current chunks share, refills a side once it is
 * used up, and stops at the first difference. Only when both streams end together does SameTails()
 * compare what follows the end-of-file marks. A read failure on either side overrides a match.
 */
#include "proof/token_proof.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/text_bytes.h"

namespace kempt {
namespace {

constexpr std::size_t kTailBlock = 16 * 1024;

// Offset of the first byte where `a` and `b` differ, both at least `size` long.
std::size_t FirstMismatch(const char* a, const char* b, std::size_t size) {
  if (std::memcmp(a, b, size) == 0) return size;
  // Halves that compare equal are passed over whole.
  std::size_t from = 0;
  // The failed compare above proves that a difference lies in [from, size), and each step keeps it
  // there, so the byte scan below stops without a bound check. With 200 bytes and the first
  // difference at 130, `from` moves to 100, `size` drops to 150, and the scan ends at 130.
  while (size - from > 64) {
    std::size_t half = (size - from) / 2;
    if (std::memcmp(a + from, b + from, half) == 0) {
      from += half;
    } else {
      size = from + half;
    }
  }
  while (a[from] == b[from]) ++from;
  return from;
}

// The texts after the end-of-file marks: the same bytes, or nothing to keep on either side.
bool SameTails(PascalLexer& before, PascalLexer& after) {
  std::unique_ptr<char[]> a(new char[kTailBlock]);
  std::unique_ptr<char[]> b(new char[kTailBlock]);
  std::size_t aSize = 0;
  std::size_t bSize = 0;
  std::size_t aPos = 0;
  std::size_t bPos = 0;
  bool equal = true;
  bool keptBefore = false;
  bool keptAfter = false;
  while (true) {
    if (aPos == aSize) {
      aSize = before.ReadTail(a.get(), kTailBlock);
      aPos = 0;
      keptBefore = keptBefore || HoldsKeptText(a.get(), aSize);
    }
    if (bPos == bSize) {
      bSize = after.ReadTail(b.get(), kTailBlock);
      bPos = 0;
      keptAfter = keptAfter || HoldsKeptText(b.get(), bSize);
    }
    if (aSize == 0 && bSize == 0) break;
    // One tail is shorter, so the bytes differ, but the longer one is still read to its end: text
    // to keep may come in a later block.
    if (aSize == 0 || bSize == 0) {
      equal = false;
      if (aSize != 0) aPos = aSize;
      if (bSize != 0) bPos = bSize;
      continue;
    }
    std::size_t n = std::min(aSize - aPos, bSize - bPos);
    if (equal && FirstMismatch(a.get() + aPos, b.get() + bPos, n) != n) equal = false;
    aPos += n;
    bPos += n;
  }
  // A lone 0x1A thus matches a 0x1A followed by a line end, though their bytes differ.
  return equal || (!keptBefore && !keptAfter);
}

}  // namespace

bool HoldsKeptText(const char* text, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    char c = text[i];
    if (c != kEndOfFileMark && c != ' ' && c != '\t' && c != '\r' && c != '\n') return true;
  }
  return false;
}

namespace {

ProofResult Prove(PascalLexer& a, PascalLexer& b) {
  std::string_view restA = a.Fill();
  std::string_view restB = b.Fill();
  std::uint64_t offsetA = a.chunkOffset();
  ProofResult result;
  while (!restA.empty() && !restB.empty()) {
    std::size_t n = std::min(restA.size(), restB.size());
    std::size_t mismatch = FirstMismatch(restA.data(), restB.data(), n);
    if (mismatch != n) {
      result.same = false;
      result.offset = offsetA + mismatch;
      result.line = a.LineAt(result.offset);
      break;
    }
    restA.remove_prefix(n);
    restB.remove_prefix(n);
    offsetA += n;
    if (restA.empty()) {
      restA = a.Fill();
      offsetA = a.chunkOffset();
    }
    if (restB.empty()) restB = b.Fill();
  }
  if (result.same && (!restA.empty() || !restB.empty())) {
    // One stream ended before the other.
    result.same = false;
    // LineAt() accepts this offset either way: it is the next uncompared byte in the chunk of `a`,
    // or the end of its stream.
    result.offset = offsetA;
    result.line = a.LineAt(offsetA);
  }
  if (result.same && !SameTails(a, b)) {
    result.same = false;
    result.offset = offsetA;
    result.line = a.LineAt(offsetA);
  }
  // Asked for after the tails are read, so that a failure there counts too. If both sides failed,
  // the status of `a` is reported.
  result.status = a.status() != 0 ? a.status() : b.status();
  if (result.status != 0) result.same = false;
  return result;
}

}  // namespace

ProofResult ProveSameProgram(ByteSource& before, ByteSource& after, const TokenRules& rules) {
  PascalLexer a(before, rules);
  PascalLexer b(after, rules);
  return Prove(a, b);
}

ProofResult ProveSameProgram(std::string_view before, std::string_view after,
                             const TokenRules& rules) {
  PascalLexer a(before, rules);
  PascalLexer b(after, rules);
  return Prove(a, b);
}

}  // namespace kempt
