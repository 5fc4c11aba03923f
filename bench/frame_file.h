#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/frame.h"

namespace bench {

// Frames as raw bytes, for handing a recording to another process: per frame the 2 000
// cells (character, attribute), then cursor row, column and visibility.
bool write_frames(const std::string& path, const std::vector<console::Frame>& frames);
std::optional<std::vector<console::Frame>> read_frames(const std::string& path);

}  // namespace bench

namespace bench {

// What the replaying program writes after each frame it has drawn (and once after its own
// start-up), so that the bytes of each frame can be told apart. A device control string:
// no terminal would show it.
inline constexpr const char* frame_marker = "\x1bP=kavrin-frame\x1b\\";

}  // namespace bench
