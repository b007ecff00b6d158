#include "formatter/formatter_state.h"

#include <algorithm>

namespace kempt {
namespace {

constexpr std::size_t kInputBufferSize = 64 * 1024;
constexpr std::size_t kOutputFlushSize = 64 * 1024;

}  // namespace

FormatterState::FormatterState(const FormatOptions& formatOptions, const KeywordDictionary& dict)
    : options(formatOptions), dictionary(dict) {}

void FormatterState::Bind(ByteSource& source, ByteSink& sink) {
  // The buffers are made by the first pass and kept by every later one.
  if (!inBuffer_) inBuffer_.reset(new char[kInputBufferSize + 1]);
  outBuffer_.reserve(kOutputFlushSize + 512);

  wordText.clear();
  charBeforeWord = 0;
  lineText.clear();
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
  ioError = 0;

  source_ = &source;
  sink_ = &sink;
  inPosition_ = 0;
  inEnd_ = 0;
  inBuffer_[0] = kEndOfText;
  sourceExhausted_ = false;
  readFromSource_ = false;
  outBuffer_.clear();
  outFlushed_ = 0;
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
  inBuffer_[inEnd_] = kEndOfText;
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

void FormatterState::StartLine() {
  lineIndent = 0;
  newLineDue = true;
  if (currentChar == '\r') ReadChar();
  if (currentChar == '\n') ReadChar();
  SkipLeadingBlanks();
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

void FormatterState::WritePieceInPlace(PieceStart start) {
  if (AtEnd()) lineText += currentChar;

  // The prefix goes straight into the output buffer in front of lineText, so that a long
  // piece never has to be moved.
  std::size_t blanks = 0;
  bool opensComment =
      start == PieceStart::Anywhere && !lineText.empty() &&
      (lineText[0] == '{' ||
       (lineText[0] == '(' && (lineText.size() > 1 ? lineText[1] == '*' : currentChar == '*')));
  if (options.commentColumnSet && opensComment) {
    blanks = options.commentColumn > 1 ? options.commentColumn - 1 : 0;
  } else if (newLineDue) {
    blanks = lineIndent;
  }
  // The bytes stay in the buffer after a failure too, for the rules that look back; Flush
  // writes nothing more then.
  std::size_t pieceStart = outBuffer_.size();
  if (newLineDue) outBuffer_ += "\r\n";
  if (blanks > 0) outBuffer_.append(blanks, ' ');
  outBuffer_ += lineText;
  recentText.Append(std::string_view(outBuffer_).substr(pieceStart));
  if (outBuffer_.size() >= kOutputFlushSize) Flush();
}

void FormatterState::WriteMovedPiece(WrapBreak wrap) {
  // A string the break parts is closed in front of it and continued behind it. The piece
  // keeps the indentation of its line, whatever it begins with.
  std::size_t inFront = wrap == WrapBreak::AfterClosingQuote ? 1 : 0;  // of lineText
  std::string_view closing = wrap == WrapBreak::InString ? "'" : "";
  std::string_view continuing = wrap == WrapBreak::InString ? "+'" : "";
  column = static_cast<std::uint8_t>(lineIndent + continuing.size() + lineText.size() - inFront);
  if (AtEnd()) lineText += currentChar;

  std::size_t pieceStart = outBuffer_.size();
  std::string_view text(lineText);
  outBuffer_.append(text.substr(0, inFront));
  outBuffer_ += closing;
  outBuffer_ += "\r\n";
  outBuffer_.append(lineIndent, ' ');
  outBuffer_ += continuing;
  outBuffer_.append(text.substr(inFront));
  recentText.Append(std::string_view(outBuffer_).substr(pieceStart));
  if (outBuffer_.size() >= kOutputFlushSize) Flush();
}

std::uint16_t FormatterState::Flush() {
  if (ioError == 0 && outBuffer_.size() > outFlushed_) {
    Status error = 0;
    if (!sink_->Write(outBuffer_.data() + outFlushed_, outBuffer_.size() - outFlushed_, &error)) {
      ioError = error != 0 ? error : kDiskWriteError;
      EndTextHere();  // the pass winds down: every read yields 0x1A from here on
    }
  }
  // The tail stays for the rules that look back at what was written.
  if (outBuffer_.size() > RecentText::kKept) {
    outBuffer_.erase(0, outBuffer_.size() - RecentText::kKept);
  }
  outFlushed_ = outBuffer_.size();
  return ioError;
}

std::string FormatterState::RecentTextKept() const {
  std::string kept;
  for (std::size_t back = std::min(recentText.size(), outBuffer_.size()); back > 0; --back) {
    kept += RecentBack(back - 1);
  }
  return kept;
}

}  // namespace kempt
