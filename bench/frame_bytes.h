#pragma once

#include <map>
#include <string>
#include <vector>

#include "vt/sgr_colors.h"
#include "recorded_session.h"

namespace bench {

// Bytes per frame of a recording, however they were produced.
using FrameBytes = std::vector<std::size_t>;

// What our renderer writes for each frame, as the terminal device drives it: the changes
// since the frame before, the pen carried from frame to frame. And a full redraw of the
// same frame.
std::vector<std::string> diff_output(const Recording& recording, vt::ColorMode mode);
FrameBytes diff_bytes(const Recording& recording, vt::ColorMode mode);
FrameBytes full_redraw_bytes(const Recording& recording, vt::ColorMode mode);

// Bytes per step of each kind: the bytes of the frames answering that kind's steps, over
// the number of such steps.
std::map<std::string, double> bytes_per_step(const Recording& recording, const FrameBytes& bytes);

}  // namespace bench
