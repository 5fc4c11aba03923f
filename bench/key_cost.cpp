// A headless session of one kind of key, every frame rendered to terminal bytes as the
// terminal device would, so that callgrind can count what the keys cost. Tones take no time.
// Usage: bench_key_cost tile|menu|palette|entry COUNT
// run.sh runs it under callgrind with two counts: the difference over the extra keys is the
// cost of one key, start-up and the way there cancelling out.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frame_bytes.h"
#include "game_script.h"
#include "vt/renderer.h"

namespace {

// Presents as the terminal device does: the bytes of what changed since the frame shown
// before, into a buffer that stands for the terminal.
class RenderingDevice final : public console::Device {
 public:
  explicit RenderingDevice(std::vector<bench::Step> steps) : keys_(std::move(steps)) {}

  void present(const console::Frame& frame) override {
    const std::string bytes =
        vt::render_frame(shown_valid_ ? &shown_ : nullptr, frame, target_, state_);
    written_ += bytes.size();
    shown_ = frame;
    shown_valid_ = true;
  }
  console::KeyEvent read_key() override { return keys_.read_key(); }
  bool key_waiting() override { return keys_.key_waiting(); }
  void play_tone(std::uint16_t, int) override {}

  std::size_t written() const { return written_; }

 private:
  bench::RecordingDevice keys_;  // only its keys are used; it records nothing it is not given
  vt::RenderTarget target_ = bench::xterm_target(vt::ColorMode::truecolor);
  vt::RenderState state_;
  console::Frame shown_{};
  bool shown_valid_ = false;
  std::size_t written_ = 0;
};

bool measured_of(const char* name, bench::Measured& measured) {
  if (std::strcmp(name, "tile") == 0)
    measured = bench::Measured::tile_moves;
  else if (std::strcmp(name, "menu") == 0)
    measured = bench::Measured::menu_bar_moves;
  else if (std::strcmp(name, "palette") == 0)
    measured = bench::Measured::palette_steps;
  else if (std::strcmp(name, "entry") == 0)
    measured = bench::Measured::puzzle_entries;
  else
    return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Measured measured{};
  if (argc != 3 || !measured_of(argv[1], measured)) {
    std::fprintf(stderr, "usage: %s tile|menu|palette|entry COUNT\n", argv[0]);
    return 2;
  }
  RenderingDevice device(bench::session_of(measured, std::atoi(argv[2])));
  bench::play_session(device);
  std::printf("%zu bytes rendered\n", device.written());
}
