/*
 * Turns a recorded session into terminal output sizes, so that sending only changes can be
 * compared with redrawing everything. Both measurements walk the recorded frames in order and
 * yield one entry per frame, so an entry's index is also its frame's index. The averaging relies
 * on that to look up, through the recording's answers, which step a frame belongs to.
 */
#include "frame_bytes.h"

#include "vt/renderer.h"

namespace bench {

vt::RenderTarget xterm_target(vt::ColorMode mode, vt::Charset charset) {
  vt::RenderTarget target;
  target.mode = mode;
  target.charset = charset;
  target.background_erase = true;
  target.sync_updates = false;  // xterm 379 answers DECRQM ?2026 with "not recognised"
  target.terminal_rows = console::screen_rows;
  target.terminal_cols = console::screen_cols;
  return target;
}

std::vector<std::string> diff_output(const Recording& recording, const vt::RenderTarget& target) {
  std::vector<std::string> out;
  vt::RenderState state;
  const console::Frame* previous = nullptr;
  for (const console::Frame& frame : recording.frames) {
    out.push_back(vt::render_frame(previous, frame, target, state));
    // Points into the recording, which stays unchanged here, so no frame is copied.
    previous = &frame;
  }
  return out;
}

FrameBytes diff_bytes(const Recording& recording, const vt::RenderTarget& target) {
  FrameBytes bytes;
  for (const std::string& frame : diff_output(recording, target)) bytes.push_back(frame.size());
  return bytes;
}

FrameBytes full_redraw_bytes(const Recording& recording, const vt::RenderTarget& target) {
  FrameBytes bytes;
  for (const console::Frame& frame : recording.frames) {
    bytes.push_back(vt::render_frame(nullptr, frame, target).size());
  }
  return bytes;
}

void add_blank_screen_steps(Recording& recording, int repeats) {
  for (int i = 0; i < repeats; ++i) {
    // Taken before the push below, so the size is the new step's own index: with 5 steps present,
    // it is 5.
    recording.answers.push_back(static_cast<int>(recording.steps.size()));
    recording.steps.push_back({std::string(blank_screen_step), ""});
    console::Frame frame;
    const auto attr = static_cast<std::uint8_t>(i % 2 == 0 ? 0x17 : 0x47);
    for (console::Cell& cell : frame.cells) cell = {' ', attr};
    recording.frames.push_back(frame);
  }
}

std::map<std::string, double> bytes_per_step(const Recording& recording, const FrameBytes& bytes) {
  std::map<std::string, double> total;
  std::map<std::string, int> steps;
  for (const Step& step : recording.steps) ++steps[step.kind];
  for (std::size_t i = 0; i < bytes.size() && i < recording.answers.size(); ++i) {
    const int step = recording.answers[i];
    // Must come before the lookup below, as start-up frames belong to no step.
    if (step == Recording::start_up) continue;
    total[recording.steps[static_cast<std::size_t>(step)].kind] += static_cast<double>(bytes[i]);
  }
  // Steps without a frame still count in the divisor: 300 bytes over 3 steps give 100, even if
  // only two drew.
  for (auto& [kind, sum] : total) sum /= steps[kind];
  return total;
}

}  // namespace bench
