// libFuzzer entry point: any finding is printed and aborts, so that libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

#include "check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (auto problem = fuzz_checks::check_program({data, size})) {
    std::fprintf(stderr, "program: %s\n", problem->c_str());
    std::abort();
  }
  return 0;
}
