/*
 * Runs each pass as usual except the victim, whose output is collected in memory, changed as a
 * whole and then written on.
 */
#include "support/corrupting_engine.h"

#include "formatter/format.h"

namespace kempt::testing {

PassRunner CorruptingEngine::Runner() {
  return [this](int passNumber, FilePasses& state, ByteSource& source, ByteSink& sink) {
    if (passNumber != victim_) return RunPass(passNumber, state, source, sink);
    MemorySink written;
    Status status = RunPass(passNumber, state, source, written);
    // A failed victim pass returns before anything reaches the real sink.
    if (status != 0) return status;
    std::string changed = change_(written.TakeText());
    changed_ = true;
    return sink.Write(changed.data(), changed.size(), &status) ? Status{0} : status;
  };
}

}  // namespace kempt::testing
