#include <optional>
#include <string>

#include "console/console.h"
#include "console/console_state.h"

namespace console {

std::optional<std::string> Console::read_line() { return std::nullopt; }

}  // namespace console
