#include "frame_bytes.h"

#include "vt/renderer.h"

namespace bench {

std::vector<std::string> diff_output(const Recording& recording, vt::ColorMode mode) {
  std::vector<std::string> out;
  const vt::RenderTarget target{mode, 0, 0};
  vt::RenderState state;
  const console::Frame* previous = nullptr;
  for (const console::Frame& frame : recording.frames) {
    out.push_back(vt::render_frame(previous, frame, target, state));
    previous = &frame;
  }
  return out;
}

FrameBytes diff_bytes(const Recording& recording, vt::ColorMode mode) {
  FrameBytes bytes;
  for (const std::string& frame : diff_output(recording, mode)) bytes.push_back(frame.size());
  return bytes;
}

FrameBytes full_redraw_bytes(const Recording& recording, vt::ColorMode mode) {
  FrameBytes bytes;
  const vt::RenderTarget target{mode, 0, 0};
  for (const console::Frame& frame : recording.frames) {
    bytes.push_back(vt::render_frame(nullptr, frame, target).size());
  }
  return bytes;
}

std::map<std::string, double> bytes_per_step(const Recording& recording, const FrameBytes& bytes) {
  std::map<std::string, double> total;
  std::map<std::string, int> steps;
  for (const Step& step : recording.steps) ++steps[step.kind];
  for (std::size_t i = 0; i < bytes.size() && i < recording.answers.size(); ++i) {
    const int step = recording.answers[i];
    if (step == Recording::start_up) continue;
    total[recording.steps[static_cast<std::size_t>(step)].kind] += static_cast<double>(bytes[i]);
  }
  for (auto& [kind, sum] : total) sum /= steps[kind];
  return total;
}

}  // namespace bench
