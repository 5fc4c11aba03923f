#pragma once
// The game that the benchmarks on a pseudo-terminal run: the one named first on the command
// line, else the build's own.
#include <cstdio>
#include <filesystem>
#include <string>

namespace bench {

// Its absolute path, since it runs in a directory of its own; empty, said on standard error,
// when there is no such file.
inline std::string game_binary(int argc, char** argv) {
#ifdef KAVRIN_BENCH_BINARY
  std::string binary = KAVRIN_BENCH_BINARY;
#else
  std::string binary = "kavrin";
#endif
  if (argc > 1) binary = argv[1];
  binary = std::filesystem::absolute(binary).string();
  if (std::filesystem::exists(binary)) return binary;
  std::fprintf(stderr, "no program at %s\n", binary.c_str());
  return "";
}

}  // namespace bench
