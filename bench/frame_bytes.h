#pragma once

#include <map>
#include <string>
#include <vector>

#include "recorded_session.h"
#include "vt/renderer.h"

namespace bench {

// Bytes per frame of a recording, however they were produced.
using FrameBytes = std::vector<std::size_t>;

// How the terminal device drives an 80 × 25 xterm in this colour mode and charset: erasing
// in the background colour, without sync brackets (xterm says it has none).
vt::RenderTarget xterm_target(vt::ColorMode mode, vt::Charset charset = vt::Charset::utf8);

// What our renderer writes for each frame, as the terminal device drives it: the changes
// since the frame before, the pen carried from frame to frame. And a full redraw of the
// same frame.
std::vector<std::string> diff_output(const Recording& recording, const vt::RenderTarget& target);
FrameBytes diff_bytes(const Recording& recording, const vt::RenderTarget& target);
FrameBytes full_redraw_bytes(const Recording& recording, const vt::RenderTarget& target);

// Appends `repeats` steps that each change the background of a screen of blanks, a frame each.
void add_blank_screen_steps(Recording& recording, int repeats);
inline constexpr std::string_view blank_screen_step = "a blank screen, new background";

// Bytes per step of each kind: the bytes of the frames answering that kind's steps, over
// the number of such steps.
std::map<std::string, double> bytes_per_step(const Recording& recording, const FrameBytes& bytes);

}  // namespace bench
