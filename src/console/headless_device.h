#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/device.h"

namespace console {

// The key script ran out: in a test that is a failure, never a hang.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("the key script ran out") {}
};

struct Tone {
  std::uint16_t duration = 0;  // hundredths of a second
  int frequency = 0;
  friend bool operator==(const Tone&, const Tone&) = default;
};

// A device for tests: keys come from a script of PC key characters (pc_keys.h), tones are
// recorded, frames are kept, and time advances only by the tones played.
class HeadlessDevice final : public Device {
 public:
  HeadlessDevice() = default;
  explicit HeadlessDevice(std::string_view keys) { push_keys(keys); }

  void push_keys(std::string_view keys);
  std::size_t keys_left() const { return keys_.size() - next_key_; }

  const std::vector<Tone>& tones() const { return tones_; }
  void clear_tones() { tones_.clear(); }
  // Time spent in tones, in hundredths of a second.
  std::uint64_t elapsed_cs() const { return elapsed_cs_; }

  std::size_t frames_presented() const { return frames_presented_; }
  const Frame& last_frame() const { return last_frame_; }

  void present(const Frame& frame) override;
  int read_key_char() override;
  bool key_waiting() override;
  void play_tone(std::uint16_t duration_cs, int frequency) override;

 private:
  std::string keys_;
  std::size_t next_key_ = 0;
  std::vector<Tone> tones_;
  std::uint64_t elapsed_cs_ = 0;
  std::size_t frames_presented_ = 0;
  Frame last_frame_{};
};

}  // namespace console
