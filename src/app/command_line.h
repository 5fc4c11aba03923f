#pragma once

#include <span>
#include <string_view>

namespace app {

enum class Command { play, help, version };

// --help and --version are answered; the game itself takes no arguments, so any others are
// ignored.
Command parse_command_line(std::span<const char* const> args);

// --no-mouse: the terminal is not asked to report the mouse, which then stays the terminal's.
bool mouse_off_asked(std::span<const char* const> args);

std::string_view help_text();
std::string_view version_text();

}  // namespace app
