#pragma once

#include <optional>
#include <string>
#include <vector>

namespace bench {

// What bench_ncurses_replay wrote on a raw pseudo-terminal for each frame of FRAME_FILE, drawn
// at `depth` (truecolor, 256 or 16) with the terminal type and locale given; nothing when it
// could not be run. `before` receives what it wrote before the first frame (its start-up).
std::optional<std::vector<std::string>> ncurses_output(const std::string& frame_file,
                                                       const char* depth, const char* term,
                                                       const char* locale, std::size_t frames,
                                                       std::string* before = nullptr);

}  // namespace bench
