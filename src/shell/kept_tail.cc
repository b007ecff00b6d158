/*
 * Wraps a pass's input and output so that text after the input's first 0x1A can be restored once
 * the pass is done. The source wrapper looks at each block going to the pass and records the
 * mark's offset and whether kept text follows; the sink wrapper forwards output but withholds
 * trailing 0x1A bytes. Finish has to come after the pass's last read and write: it drains the
 * unread input, then either releases the withheld marks or copies the input from its first mark
 * on.
 */
#include "shell/kept_tail.h"

#include <cstring>
#include <memory>

#include "platform/text_bytes.h"
#include "proof/token_proof.h"

namespace kempt {
namespace {

constexpr std::size_t kBlock = 16 * 1024;
constexpr std::uint64_t kNoMark = ~std::uint64_t{0};

// Passes the input through to the pass and notes where its first 0x1A stands and whether
// anything worth keeping follows it.
class TailWatchingSource : public ByteSource {
 public:
  explicit TailWatchingSource(ByteSource& input) : input_(input) {}

  std::size_t Read(char* buffer, std::size_t capacity, Status* error) override {
    std::size_t got = input_.Read(buffer, capacity, error);
    Watch(buffer, got);
    return got;
  }

  /// Reads what the pass left unread, to learn whether the tail is worth keeping.
  Status Drain() {
    std::unique_ptr<char[]> block(new char[kBlock]);
    Status error = 0;
    while (std::size_t got = input_.Read(block.get(), kBlock, &error)) Watch(block.get(), got);
    return error;
  }

  std::uint64_t firstMark() const { return firstMark_; }
  bool keepsText() const { return keepsText_; }

 private:
  void Watch(const char* data, std::size_t size) {
    if (firstMark_ == kNoMark) {
      const void* mark = std::memchr(data, kEndOfFileMark, size);
      if (mark != nullptr) {
        std::size_t at = static_cast<std::size_t>(static_cast<const char*>(mark) - data);
        // offset_ counts the bytes of earlier reads, so a mark at index 10 after 16384 bytes gives
        // 16394, a position in the whole input.
        firstMark_ = offset_ + at;
        keepsText_ = HoldsKeptText(data + at, size - at);
      }
    } else if (!keepsText_) {
      // Once the mark is found, each later block is judged by itself, until one holds kept text;
      // the answer then stays true.
      keepsText_ = HoldsKeptText(data, size);
    }
    offset_ += size;
  }

  ByteSource& input_;
  std::uint64_t offset_ = 0;
  std::uint64_t firstMark_ = kNoMark;
  bool keepsText_ = false;
};

// Passes the output through, holding back the 0x1A bytes at its end until it is known
// whether they are written.
class MarkHoldingSink : public ByteSink {
 public:
  explicit MarkHoldingSink(ByteSink& output) : output_(output) {}

  bool Write(const char* data, std::size_t size, Status* error) override {
    std::size_t body = size;
    while (body > 0 && data[body - 1] == kEndOfFileMark) --body;
    if (body > 0) {
      // Marks held from earlier writes turn out to stand before more text, so they go out first to
      // keep the byte order.
      if (!WriteHeld(error) || !output_.Write(data, body, error)) return false;
    }
    // A block of marks alone adds its whole size here and writes nothing; "a" followed by two
    // marks writes one byte and holds two.
    held_ += size - body;
    return true;
  }

  bool WriteHeld(Status* error) {
    static constexpr char kMarks[16] = {
        kEndOfFileMark, kEndOfFileMark, kEndOfFileMark, kEndOfFileMark,
        kEndOfFileMark, kEndOfFileMark, kEndOfFileMark, kEndOfFileMark,
        kEndOfFileMark, kEndOfFileMark, kEndOfFileMark, kEndOfFileMark,
        kEndOfFileMark, kEndOfFileMark, kEndOfFileMark, kEndOfFileMark};
    while (held_ > 0) {
      // Goes out in pieces of at most 16: 20 held marks become writes of 16 and 4.
      std::size_t count = held_ < sizeof kMarks ? held_ : sizeof kMarks;
      if (!output_.Write(kMarks, count, error)) return false;
      held_ -= count;
    }
    return true;
  }

 private:
  ByteSink& output_;
  std::size_t held_ = 0;
};

// Copies the file `name` from byte `from` on to `output`.
Status CopyFrom(FileSystem& files, std::string_view name, std::uint64_t from, ByteSink& output) {
  Status status = 0;
  std::unique_ptr<InputFile> input = files.OpenForReading(name, &status);
  if (status != 0) return status;
  std::unique_ptr<char[]> block(new char[kBlock]);
  std::uint64_t offset = 0;
  while (std::size_t got = input->Read(block.get(), kBlock, &status)) {
    // With `from` 20000 and full blocks of 16384, the first block is skipped whole, the second
    // from its byte 3616 on is written, and later ones have no skip.
    std::uint64_t skip = offset < from ? std::min<std::uint64_t>(from - offset, got) : 0;
    offset += got;
    if (skip < got && !output.Write(block.get() + skip, got - skip, &status)) return status;
  }
  if (status != 0) return status;
  return input->Close();
}

}  // namespace

struct KeptTail::Parts {
  Parts(ByteSource& input, ByteSink& output) : source(input), sink(output), output(output) {}
  TailWatchingSource source;
  MarkHoldingSink sink;
  // Kept text goes straight here, past the sink, which would hold back any marks at its end.
  ByteSink& output;
};

KeptTail::KeptTail(ByteSource& input, ByteSink& output)
    : parts_(std::make_unique<Parts>(input, output)) {}

// Defined here because unique_ptr needs the complete Parts to delete it.
KeptTail::~KeptTail() = default;

ByteSource& KeptTail::source() {
  return parts_->source;
}

ByteSink& KeptTail::sink() {
  return parts_->sink;
}

Status KeptTail::Finish(FileSystem& files, std::string_view inputName) {
  // The pass may stop reading early, so keepsText() is final only after this.
  Status status = parts_->source.Drain();
  if (status != 0) return status;
  if (!parts_->source.keepsText()) return parts_->sink.WriteHeld(&status) ? 0 : status;
  return CopyFrom(files, inputName, parts_->source.firstMark(), parts_->output);
}

Status KeptTail::Finish(std::string_view input) {
  Status status = parts_->source.Drain();
  if (status != 0) return status;
  if (!parts_->source.keepsText()) return parts_->sink.WriteHeld(&status) ? 0 : status;
  // keepsText() is true only once a mark was found, so firstMark() is a real offset here, not
  // kNoMark.
  std::string_view kept = input.substr(parts_->source.firstMark());
  return parts_->output.Write(kept.data(), kept.size(), &status) ? 0 : status;
}

}  // namespace kempt
