#include "formatter/line_writer.h"

#include <algorithm>
#include <string_view>

#include "formatter/lexical_rules.h"

namespace kempt {
namespace {

bool IsSolid(char c) {
  return c != ' ' && c != '\r' && c != '\n';
}

/// The last solid byte of the last `count` bytes before `end`; 0 when there is none.
char LastSolidBefore(const char* end, std::size_t count) {
  for (const char* at = end; at != end - count; --at) {
    if (IsSolid(at[-1])) return at[-1];
  }
  return 0;
}

}  // namespace

void LineWriter::BindSink(ByteSink& sink) {
  lineText.Reset(kOutputFlushSize + 512, kOutputFlushSize);
  recentText.Clear();
  columnOffset_ = 0;
  lineIndent_ = 0;
  newLineDue_ = false;
  sink_ = &sink;
  outFlushed_ = 0;
  dropped_ = 0;
  writeError_ = 0;
  lineCommentOpens_ = false;
}

void LineWriter::PutPrefix(PieceStart start, char next) {
  // The piece is already in the output buffer; the prefix goes in front of it.
  std::size_t blanks = 0;
  if (!newLineDue_) {
    blanks = CommentColumnBlanksAfterCode(start, next);
  } else if (commentColumnSet_ && OpensComment(start, next)) {
    blanks = commentColumn_ > 1 ? commentColumn_ - 1 : 0;
  } else {
    blanks = lineIndent_;
  }
  commentColumnShift_ = static_cast<std::uint8_t>(blanks - (newLineDue_ ? lineIndent_ : 0));
  lineCommentOpens_ = false;
  if (newLineDue_ || blanks > 0) lineText.PutInFront(newLineDue_, blanks);
}

std::size_t LineWriter::CommentColumnBlanksAfterCode(PieceStart start, char next) const {
  if (!commentColumnSet_ || !OpensComment(start, next)) return 0;
  std::size_t blanks = commentColumn_ > 1 ? commentColumn_ - 1 : 0;
  // After code the blanks go in once: a comment that already has as many in front of it
  // got them from an earlier pass or run, and stays where it is.
  return BlanksBefore(blanks) == blanks ? 0 : blanks;
}

std::size_t LineWriter::BlanksBefore(std::size_t most) const {
  static_assert(RecentText::kKept >= 255, "the buffer keeps a whole line's blanks");
  std::size_t readable = std::min(most, lineText.Written());
  std::size_t count = 0;
  while (count < readable && lineText.start_[-1 - static_cast<std::ptrdiff_t>(count)] == ' ') {
    ++count;
  }
  return count;
}

bool LineWriter::OpensComment(PieceStart start, char next) const {
  if (start == PieceStart::InLiteral || lineText.empty()) return false;
  char second = lineText.size() > 1 ? lineText[1] : next;
  switch (lineText[0]) {
    case '{':
      return true;
    case '(':
      return second == '*';
    case '/':
      return (start == PieceStart::Code || lineCommentOpens_) && OpensLineComment(second);
    default:
      return false;
  }
}

std::uint8_t LineWriter::MovedIndent(WrapBreak wrap, PieceStart start, char next) const {
  if (wrap != WrapBreak::InCode || !commentColumnSet_ || !OpensComment(start, next)) {
    return lineIndent_;
  }
  // The option's check keeps the column within the line length.
  auto column = static_cast<std::uint8_t>(commentColumn_ > 1 ? commentColumn_ - 1 : 0);
  return std::max(lineIndent_, column);
}

std::uint8_t LineWriter::ColumnAfterBreak(WrapBreak wrap, std::uint8_t indent) const {
  // The piece keeps the indentation of its line, whatever it begins with; "+'" continues
  // a parted string in front of it, and the quote that ends a string stays behind.
  std::size_t inFront = wrap == WrapBreak::AfterClosingQuote ? 1 : 0;
  std::size_t continuing = wrap == WrapBreak::InString ? continuingColumns_ : 0;
  return static_cast<std::uint8_t>(indent + continuing + lineText.size() - inFront);
}

bool LineWriter::CommitMovedPiece(WrapBreak wrap, std::uint8_t indent) {
  // A string the break parts is closed in front of it and continued behind it.
  std::size_t inFront = wrap == WrapBreak::AfterClosingQuote ? 1 : 0;  // of lineText
  std::string_view closing = wrap == WrapBreak::InString ? "'" : "";
  std::string_view continuing = wrap == WrapBreak::InString ? "+'" : "";
  if (wrap == WrapBreak::InCode) {
    lineText.PutInFront(true, indent);  // most breaks: nothing else to put
  } else {
    char* gap = lineText.OpenGap(inFront, closing.size() + 2 + indent + continuing.size());
    gap = std::copy(closing.begin(), closing.end(), gap);
    *gap++ = '\r';
    *gap++ = '\n';
    gap = std::fill_n(gap, indent, ' ');
    std::copy(continuing.begin(), continuing.end(), gap);
  }
  recentText.Append(lineText.size());
  lineText.Commit();
  return lineText.WrittenFull();
}

bool LineWriter::FlushToSink(bool mayWrite) {
  bool written = true;
  std::size_t kept = lineText.Written();
  if (mayWrite && writeError_ == 0 && kept > outFlushed_) {
    Status error = 0;
    if (!sink_->Write(lineText.data_.get() + outFlushed_, kept - outFlushed_, &error)) {
      writeError_ = error != 0 ? error : kDiskWriteError;
      written = false;
    }
  }
  // The tail stays for the rules that look back at what was written.
  if (kept > RecentText::kKept) recentText.BeforeDrop();
  lineText.DropWrittenBefore(RecentText::kKept);
  dropped_ += kept - lineText.Written();
  outFlushed_ = lineText.Written();
  return written;
}

std::string LineWriter::RecentTextKept() const {
  std::string kept;
  for (std::size_t back = std::min(recentText.size(), lineText.Written()); back > 0; --back) {
    kept += RecentBack(back - 1);
  }
  return kept;
}

char RecentText::LastSolid() const {
  std::size_t window = size();
  std::size_t kept = written_->Written();
  char last = LastSolidBefore(written_->start_, std::min(window, kept));
  if (last != 0 || window <= kept) return last;
  return solidBeforeKept_;
}

void RecentText::BeforeDrop() {
  std::size_t window = size();
  // A window within the kept bytes needs nothing kept aside.
  if (window <= kKept) return;
  solidBeforeKept_ = LastSolidBefore(written_->start_, window);
}

}  // namespace kempt
