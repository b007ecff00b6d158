// The engine in memory over a tree of real Pascal sources, read into memory once: one pass
// with the default options, the three passes of -s:80, and the pieces they are made of.
// Reports MB/s (the counter "MB": 10^6 bytes of source per second) on one core.
//
//   kempt_engine_bench [--benchmark_repetitions=N] [google benchmark flags]
//
// KEMPT_BENCH_CORPUS names another tree than the one the build found.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formatter/format.h"
#include "keywords/dictionary.h"
#include "platform/byte_stream.h"
#include "proof/token_proof.h"

namespace {

using kempt::FormatOptions;
using kempt::KeywordDictionary;

namespace fs = std::filesystem;

bool IsPascalFile(const fs::path& path) {
  std::string extension = path.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".pas" || extension == ".pp" || extension == ".inc";
}

struct Corpus {
  std::vector<std::string> files;
  std::size_t bytes = 0;
};

const Corpus& TheCorpus() {
  static const Corpus corpus = [] {
    Corpus c;
    const char* override = std::getenv("KEMPT_BENCH_CORPUS");
    std::string root = override != nullptr ? override : KEMPT_BENCH_CORPUS_DIR;
    std::vector<fs::path> paths;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
      if (it->is_regular_file(error) && IsPascalFile(it->path())) paths.push_back(it->path());
    }
    std::sort(paths.begin(), paths.end());
    for (const fs::path& path : paths) {
      std::ifstream in(path, std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      c.files.push_back(text.str());
      c.bytes += c.files.back().size();
    }
    std::fprintf(stderr, "corpus: %zu files, %zu bytes from %s\n", c.files.size(), c.bytes,
                 root.c_str());
    if (c.files.empty()) {
      std::fprintf(stderr, "no Pascal sources found; set KEMPT_BENCH_CORPUS\n");
      std::exit(2);
    }
    return c;
  }();
  return corpus;
}

const KeywordDictionary& Dictionary(bool convertKeywords) {
  auto build = [](bool convert) {
    KeywordDictionary dictionary;
    kempt::DictionaryOptions options;
    options.convertKeywords = convert;
    kempt::BuildDictionary(dictionary, options, nullptr);
    return dictionary;
  };
  static const KeywordDictionary withWords = build(true);
  static const KeywordDictionary withoutWords = build(false);
  return convertKeywords ? withWords : withoutWords;
}

// A sink that only counts, so that a pass can be timed without building its output.
class CountingSink : public kempt::ByteSink {
 public:
  bool Write(const char* data, std::size_t size, std::uint16_t*) override {
    benchmark::DoNotOptimize(data);
    bytes_ += size;
    return true;
  }
  std::size_t bytes() const { return bytes_; }

 private:
  std::size_t bytes_ = 0;
};

void ReportRate(benchmark::State& state, std::size_t bytesPerIteration) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytesPerIteration));
  state.counters["MB"] = benchmark::Counter(static_cast<double>(bytesPerIteration) / 1e6,
                                            benchmark::Counter::kIsIterationInvariantRate);
}

FormatOptions WithLineLength(int lineLength) {
  FormatOptions options;
  options.lineLength = static_cast<std::uint8_t>(lineLength);
  return options;
}

// The whole job of FormatText: all passes, each output built in memory.
void FormatAll(benchmark::State& state, const FormatOptions& options) {
  const Corpus& corpus = TheCorpus();
  const KeywordDictionary& dictionary = Dictionary(options.convertKeywords);
  std::size_t outputBytes = 0;
  for (auto _ : state) {
    outputBytes = 0;
    for (const std::string& file : corpus.files) {
      std::string formatted = kempt::FormatText(file, options, dictionary);
      outputBytes += formatted.size();
      benchmark::DoNotOptimize(formatted.data());
    }
  }
  ReportRate(state, corpus.bytes);
  state.counters["output/input"] =
      static_cast<double>(outputBytes) / static_cast<double>(corpus.bytes);
}

void BM_OnePass(benchmark::State& state) {
  FormatAll(state, FormatOptions{});
}

void BM_ThreePassesLineLength80(benchmark::State& state) {
  FormatAll(state, WithLineLength(80));
}

void BM_OnePassNoKeywordConversion(benchmark::State& state) {
  FormatOptions options;
  options.convertKeywords = false;
  FormatAll(state, options);
}

// One pass of the given number over every input, into a sink that only counts.
void RunPassOver(benchmark::State& state, int passNumber, const std::vector<std::string>& inputs,
                 std::size_t sourceBytes, const FormatOptions& options) {
  const KeywordDictionary& dictionary = Dictionary(options.convertKeywords);
  for (auto _ : state) {
    CountingSink sink;
    for (const std::string& input : inputs) {
      kempt::MemorySource source(input);
      kempt::RunPass(passNumber, source, sink, options, dictionary);
    }
    benchmark::DoNotOptimize(sink.bytes());
  }
  ReportRate(state, sourceBytes);
}

void BM_FormatPassToCountingSink(benchmark::State& state) {
  const Corpus& corpus = TheCorpus();
  RunPassOver(state, 1, corpus.files, corpus.bytes, FormatOptions{});
}

// The wrapping pass alone, over what the first pass made of the corpus; the rate is still
// counted in bytes of the original source, so the three rates add up like the passes do.
void BM_WrapPassAloneLineLength80(benchmark::State& state) {
  const Corpus& corpus = TheCorpus();
  const FormatOptions options = WithLineLength(80);
  static const std::vector<std::string> afterPass1 = [&] {
    std::vector<std::string> outputs;
    for (const std::string& file : corpus.files) {
      kempt::MemorySource source(file);
      kempt::MemorySink sink;
      kempt::RunPass(1, source, sink, options, Dictionary(true));
      outputs.push_back(sink.TakeText());
    }
    return outputs;
  }();
  RunPassOver(state, 2, afterPass1, corpus.bytes, options);
}

// The proof of the first pass: every file against what the first pass made of it, in
// memory, the rate counted in bytes of the original source like the passes.
void BM_ProofOfOnePass(benchmark::State& state) {
  const Corpus& corpus = TheCorpus();
  static const std::vector<std::string> afterPass1 = [&] {
    std::vector<std::string> outputs;
    for (const std::string& file : corpus.files) {
      kempt::MemorySource source(file);
      kempt::MemorySink sink;
      kempt::RunPass(1, source, sink, FormatOptions{}, Dictionary(true));
      outputs.push_back(sink.TakeText());
    }
    return outputs;
  }();
  for (auto _ : state) {
    std::size_t same = 0;
    for (std::size_t i = 0; i < corpus.files.size(); ++i) {
      same +=
          kempt::ProveSameProgram(corpus.files[i], afterPass1[i], kempt::TokenRules{}).same ? 1 : 0;
    }
    benchmark::DoNotOptimize(same);
  }
  ReportRate(state, corpus.bytes);
}

// The floor for any in-memory pass: copying every file once.
void BM_CopyEveryFile(benchmark::State& state) {
  const Corpus& corpus = TheCorpus();
  for (auto _ : state) {
    for (const std::string& file : corpus.files) {
      std::string copy = file;
      benchmark::DoNotOptimize(copy.data());
    }
  }
  ReportRate(state, corpus.bytes);
}

BENCHMARK(BM_OnePass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreePassesLineLength80)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnePassNoKeywordConversion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatPassToCountingSink)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrapPassAloneLineLength80)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProofOfOnePass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyEveryFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
