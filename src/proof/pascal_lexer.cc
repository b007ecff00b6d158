// PascalLexer hands every call to the lexer's workings (lexer_core.h).
#include "proof/pascal_lexer.h"

#include "proof/lexer_core.h"

namespace kempt {

bool IsPascalReservedWord(std::string_view upper) {
  return proof::IsReservedWord(upper);
}

// The core gets the address of `source`, not a copy, and Fill() and ReadTail() go on reading
// through it, so the source has to outlive the lexer just as a text in memory does.
PascalLexer::PascalLexer(ByteSource& source, const TokenRules& rules)
    : core_(std::make_unique<proof::LexerCore>(&source, std::string_view(), rules)) {}

PascalLexer::PascalLexer(std::string_view text, const TokenRules& rules)
    : core_(std::make_unique<proof::LexerCore>(nullptr, text, rules)) {}

// Defined here and not in the header, which only forward-declares LexerCore: the unique_ptr needs
// the complete type to delete the core.
PascalLexer::~PascalLexer() = default;

std::string_view PascalLexer::Fill() {
  return core_->Fill();
}

std::uint32_t PascalLexer::LineAt(std::uint64_t offset) const {
  return core_->LineAt(offset);
}

std::size_t PascalLexer::ReadTail(char* buffer, std::size_t capacity) {
  return core_->ReadTail(buffer, capacity);
}

std::uint64_t PascalLexer::chunkOffset() const {
  return core_->chunkOffset();
}

std::uint16_t PascalLexer::status() const {
  return core_->status();
}

void PascalLexer::LogTokens(std::vector<TokenStart>* log) {
  core_->LogTokens(log);
}

const std::string& PascalLexer::note() const {
  return core_->note();
}

}  // namespace kempt
