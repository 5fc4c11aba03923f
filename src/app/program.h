#pragma once

#include <filesystem>

#include "common/context.h"

namespace app {

// Placeholder: the shell's entry point, shared by main and the tests.
int run_program(common::Context& ctx, const std::filesystem::path& dir);

}  // namespace app
