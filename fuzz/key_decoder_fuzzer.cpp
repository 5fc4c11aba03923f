// libFuzzer entry point: any finding is printed and aborts, so that libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

#include "check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (auto problem = fuzz_checks::check_key_decoder({data, size})) {
    std::fprintf(stderr, "key_decoder: %s\n", problem->c_str());
    std::abort();
  }
  return 0;
}
