#include "formatter/formatter_state.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kempt {
namespace {

constexpr std::size_t kInputBufferSize = 64 * 1024;
constexpr std::size_t kInputPadding = 15;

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
  char* gap = start_ + offset;
  MoveBytes(gap + count, gap, end_ - gap);
  end_ += count;
  return gap;
}

void PieceText::DropWrittenBefore(std::size_t kept) {
  std::size_t written = Written();
  if (written <= kept) return;
  std::size_t dropped = written - kept;
  std::memmove(data_.get(), data_.get() + dropped, end_ - data_.get() - dropped);
  start_ -= dropped;
  end_ -= dropped;
}

FormatterState::FormatterState(const FormatOptions& formatOptions, const KeywordDictionary& dict)
    : options(formatOptions), dictionary(dict) {}

void FormatterState::Bind(ByteSource& source, ByteSink& sink) {
  // The buffers are made by the first pass and kept by every later one.
  // Behind the 0x1A that ends the read bytes, the buffer has room for the reads of
  // CountBlanks and FindQuotedScanStop, which the passes make from any byte before it.
  if (!inBuffer_) inBuffer_.reset(new char[kInputBufferSize + 1 + kInputPadding]);
  lineText.Reset(kOutputFlushSize + 512, kOutputFlushSize);

  wordText.clear();
  charBeforeWord = 0;
  recentText.Clear();
  currentChar = 0;
  previousChar = 0;
  column = 0;
  lineIndent = 0;
  newLineDue = false;
  blocks.blockDepth = 0;
  lexState = LexState::Code;
  caseDepth = 0;
  parenDepth = 0;
  asmDepth = 0;
  tokenBefore = TokenBefore::Other;
  ioError = 0;

  source_ = &source;
  sink_ = &sink;
  inPosition_ = 0;
  inEnd_ = 0;
  MarkEnd();
  sourceExhausted_ = false;
  readFromSource_ = false;
  outFlushed_ = 0;
}

void FormatterState::ReadAtStop() {
  if (inPosition_ < inEnd_ || Refill()) {
    currentChar = inBuffer_[inPosition_++];
    readFromSource_ = true;
    if (currentChar == kEndOfFileMark) EndTextHere();
  } else {
    currentChar = kEndOfFileMark;
    readFromSource_ = false;
  }
}

bool FormatterState::TakePlainCodeByBytes() {
  while (IsPlainCode(currentChar)) {
    if (AtEnd()) return false;
    if (currentChar != ' ' && DigitStartsNumber(previousChar)) {
      tokenBefore = TokenBefore::Number;
    }
    TakeChar(lineText);
  }
  return true;
}

void FormatterState::MarkEnd() {
  inBuffer_[inEnd_] = kEndOfFileMark;
  // The scans that read past the 0x1A find bytes with a value there, not what the memory
  // held before the first read.
  std::memset(inBuffer_.get() + inEnd_ + 1, 0, kInputPadding);
}

bool FormatterState::Refill() {
  if (sourceExhausted_ || ioError != 0) return false;
  Status error = 0;
  std::size_t count = source_->Read(inBuffer_.get(), kInputBufferSize, &error);
  if (count == 0) {
    sourceExhausted_ = true;
    if (error != 0 && ioError == 0) ioError = error;
    return false;
  }
  inPosition_ = 0;
  inEnd_ = count;
  MarkEnd();
  return true;
}

bool FormatterState::EndsAtStart() {
  if (!AtEnd()) return false;
  if (CurrentCharFromSource()) {
    lineText.clear();  // WritePiece adds the look-ahead character at the end
    newLineDue = false;
    WritePiece();
  }
  return true;
}

[[gnu::always_inline]] inline bool FormatterState::SkipLineEndInBuffer() {
  // The line end is the look-ahead, so nothing of it or of the blanks after it has been
  // read: they are scanned where they lie.
  const char* buffer = inBuffer_.get();
  std::size_t from = inPosition_;
  std::size_t at = from;
  if (currentChar == '\r' && buffer[at] == '\n') ++at;
  std::size_t blanks = CountBlanks(buffer + at);
  at += blanks;
  std::uint8_t indent = static_cast<std::uint8_t>(blanks);  // wraps at 256 as a sum of ones
  while (buffer[at] == ' ' || buffer[at] == '\t') {
    indent = static_cast<std::uint8_t>(indent + (buffer[at] == '\t' ? kTabWidth : 1));
    ++at;
  }
  // The 0x1A at the buffer's end or in the text: a refill or the end of the text decides.
  char next = buffer[at];
  if (next == kEndOfFileMark) return false;
  previousChar = at > from ? buffer[at - 1] : currentChar;
  currentChar = next;
  inPosition_ = at + 1;
  lineIndent = indent;
  return true;
}

[[gnu::always_inline]] inline void FormatterState::IndentLine() {
  // Entries opened since the last line start form the top of the stack: once a broken
  // entry is met, all below it are broken too.
  for (int i = blocks.blockDepth; i > 0 && !blocks.entries[i].lineBroken; --i) {
    blocks.entries[i].lineBroken = true;
  }
  if (blocks.blockDepth > 0) {
    const BlockEntry& top = blocks.Top();
    if (top.closer == Closer::Then || top.closer == Closer::Do || top.closer == Closer::UntilMark) {
      lineIndent = top.alignColumn;
    } else {
      lineIndent = static_cast<std::uint8_t>(options.indentStep + top.indent);
    }
  }
  lineIndent = std::min<std::uint8_t>(lineIndent, options.lineLength / 2);
  column = lineIndent;
}

void FormatterState::StartLine() {
  newLineDue = true;
  if (SkipLineEndInBuffer()) {
    IndentLine();
  } else {
    ReadLineEnd();
  }
}

[[gnu::noinline]] void FormatterState::ReadLineEnd() {
  lineIndent = 0;
  if (currentChar == '\r') ReadChar();
  if (currentChar == '\n') ReadChar();
  SkipLeadingBlanks();
  IndentLine();
}

void FormatterState::PutPrefix(PieceStart start) {
  // The piece is already in the output buffer; the prefix goes in front of it.
  std::size_t blanks = 0;
  if (options.commentColumnSet && start == PieceStart::Anywhere && OpensComment()) {
    blanks = options.commentColumn > 1 ? options.commentColumn - 1 : 0;
  } else if (newLineDue) {
    blanks = lineIndent;
  }
  if (newLineDue || blanks > 0) lineText.PutInFront(newLineDue, blanks);
}

bool FormatterState::OpensComment() const {
  return !lineText.empty() &&
         (lineText[0] == '{' ||
          (lineText[0] == '(' && (lineText.size() > 1 ? lineText[1] == '*' : currentChar == '*')));
}

void FormatterState::WriteMovedPiece(WrapBreak wrap, bool last) {
  // A string the break parts is closed in front of it and continued behind it. The piece
  // keeps the indentation of its line, whatever it begins with.
  std::size_t inFront = wrap == WrapBreak::AfterClosingQuote ? 1 : 0;  // of lineText
  std::string_view closing = wrap == WrapBreak::InString ? "'" : "";
  std::string_view continuing = wrap == WrapBreak::InString ? "+'" : "";
  column = static_cast<std::uint8_t>(lineIndent + continuing.size() + lineText.size() - inFront);
  if (last && AtEnd()) lineText += currentChar;

  if (wrap == WrapBreak::InCode) {
    lineText.PutInFront(true, lineIndent);  // most breaks: nothing else to put
  } else {
    char* gap = lineText.OpenGap(inFront, closing.size() + 2 + lineIndent + continuing.size());
    gap = std::copy(closing.begin(), closing.end(), gap);
    *gap++ = '\r';
    *gap++ = '\n';
    gap = std::fill_n(gap, lineIndent, ' ');
    std::copy(continuing.begin(), continuing.end(), gap);
  }
  recentText.Append(lineText.size());
  lineText.Commit();
  if (lineText.WrittenFull()) Flush();
}

std::uint16_t FormatterState::Flush() {
  std::size_t written = lineText.Written();
  if (ioError == 0 && written > outFlushed_) {
    Status error = 0;
    if (!sink_->Write(lineText.data_.get() + outFlushed_, written - outFlushed_, &error)) {
      ioError = error != 0 ? error : kDiskWriteError;
      EndTextHere();  // the pass winds down: every read yields 0x1A from here on
    }
  }
  // The tail stays for the rules that look back at what was written.
  if (written > RecentText::kKept) recentText.BeforeDrop();
  lineText.DropWrittenBefore(RecentText::kKept);
  outFlushed_ = lineText.Written();
  return ioError;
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

std::string FormatterState::RecentTextKept() const {
  std::string kept;
  for (std::size_t back = std::min(recentText.size(), lineText.Written()); back > 0; --back) {
    kept += RecentBack(back - 1);
  }
  return kept;
}

}  // namespace kempt
