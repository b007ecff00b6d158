// An engine with a fault, for tests: one pass writes a changed text, as an engine that
// dropped, moved or inserted a character would. The change is made between the engine and
// the proof, so the proof must catch it whether the passes run in memory or through files.
#pragma once

#include <functional>
#include <string>

#include "shell/proved_passes.h"

namespace kempt::testing {

class CorruptingEngine {
 public:
  using Change = std::function<std::string(std::string)>;

  /// Pass `victim` (counted from 1) writes `change` of the whole text the engine wrote.
  CorruptingEngine(int victim, Change change) : victim_(victim), change_(std::move(change)) {}

  /// The engine to give the pipeline; valid while this object lives.
  PassRunner Runner();

  /// Whether the victim pass ran and was changed.
  bool changed() const { return changed_; }

 private:
  int victim_;
  Change change_;
  bool changed_ = false;
};

}  // namespace kempt::testing
