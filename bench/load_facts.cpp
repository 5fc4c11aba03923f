// Loads a generated tune file of `notes` lines and prints how fast, at two sizes, to show
// that loading time grows in step with the file.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "store/fact_file.h"

namespace {

namespace fs = std::filesystem;

// Phrases of 1 to 16 (length, pitch) pairs, like a hand-written tune.
std::string tune_text(int lines) {
  std::mt19937 engine(7);
  std::uniform_int_distribution<int> pairs(1, 16), length(1, 80), pitch(0, 2000);
  std::string text;
  for (int i = 0; i < lines; ++i) {
    text += "notes([";
    for (int p = pairs(engine); p > 0; --p) {
      text += std::to_string(length(engine)) + "," + std::to_string(pitch(engine));
      if (p > 1) text += ',';
    }
    text += "])\n";
  }
  return text;
}

struct Run {
  double bytes = 0;
  double facts = 0;
  double seconds = 0;
};

// The best of a few loads, so a stray pause does not count.
Run measure(const fs::path& file, int lines) {
  std::ofstream(file, std::ios::binary) << tune_text(lines);
  Run best{static_cast<double>(fs::file_size(file)), 0, 1e30};
  for (int round = 0; round < 5; ++round) {
    store::FactStore facts;
    auto start = std::chrono::steady_clock::now();
    auto error = store::load_facts(facts, file);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (error) {
      std::fprintf(stderr, "%s\n", error->to_string().c_str());
      std::exit(1);
    }
    best.facts = static_cast<double>(facts.count<store::Notes>());
    if (took.count() < best.seconds) best.seconds = took.count();
  }
  return best;
}

void print(const char* name, const Run& run) {
  std::printf("%-8s %10.0f facts %8.2f MB  %8.3f s  %8.1f MB/s  %12.0f facts/s\n", name, run.facts,
              run.bytes / 1e6, run.seconds, run.bytes / 1e6 / run.seconds, run.facts / run.seconds);
}

}  // namespace

int main() {
  fs::path dir = fs::temp_directory_path() / ("kavrin-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  Run small = measure(dir / "tiletune.dmz", 100'000);
  Run large = measure(dir / "tiletune.dmz", 1'000'000);
  fs::remove_all(dir);

  print("100k", small);
  print("1M", large);
  double per_byte_ratio = (large.seconds / large.bytes) / (small.seconds / small.bytes);
  std::printf("time per byte, 1M / 100k: %.2f (1.00 is linear)\n", per_byte_ratio);
  return 0;
}
