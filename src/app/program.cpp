// Placeholder until the shell lands.
#include "app/program.h"

namespace app {
int run_program(common::Context&, const std::filesystem::path&) { return 0; }
}  // namespace app
