#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/device.h"
#include "console/pointer_press.h"

namespace console {

// What a test types and taps, in order: PC key characters (pc_keys.h) and pointer presses.
// Text converts to a script, so that "w" + press_at(7, 31) + "m" reads as it is played.
class KeyScript {
 public:
  KeyScript() = default;
  KeyScript(std::string_view keys) {
    for (const char c : keys) codes_.push_back(static_cast<unsigned char>(c));
  }
  KeyScript(const char* keys) : KeyScript(std::string_view(keys)) {}
  KeyScript(const std::string& keys) : KeyScript(std::string_view(keys)) {}

  KeyScript& operator+=(const KeyScript& more) {
    codes_.insert(codes_.end(), more.codes_.begin(), more.codes_.end());
    return *this;
  }
  friend KeyScript operator+(KeyScript a, const KeyScript& b) { return a += b; }

  static KeyScript press(const PointerPress& at) {
    KeyScript script;
    script.codes_.push_back(pointer_code(at));
    return script;
  }
  // The key characters and pointer_codes, in order.
  const std::vector<int>& codes() const { return codes_; }

 private:
  std::vector<int> codes_;
};

// A press of the primary button on the screen cell (row, col).
inline KeyScript press_at(int row, int col) { return KeyScript::press({row, col}); }

// The key script ran out: in a test that is a failure, never a hang.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("the key script ran out") {}
};

struct Tone {
  std::uint16_t duration = 0;  // hundredths of a second
  int frequency = 0;
  friend bool operator==(const Tone&, const Tone&) = default;
};

// A device for tests: keys and presses come from a script, tones are recorded, frames are
// kept, and time advances only by the tones played.
class HeadlessDevice final : public Device {
 public:
  HeadlessDevice() = default;
  explicit HeadlessDevice(const KeyScript& keys) { push_keys(keys); }

  void push_keys(const KeyScript& keys);
  std::size_t keys_left() const { return keys_.size() - next_key_; }

  const std::vector<Tone>& tones() const { return tones_; }
  void clear_tones() { tones_.clear(); }
  // Time spent in tones, in hundredths of a second.
  std::uint64_t elapsed_cs() const { return elapsed_cs_; }

  std::size_t frames_presented() const { return frames_presented_; }
  const Frame& last_frame() const { return last_frame_; }

  void present(const Frame& frame) override;
  KeyEvent read_key() override;
  bool key_waiting() override;
  void play_tone(std::uint16_t duration_cs, int frequency) override;

 private:
  std::vector<int> keys_;
  std::size_t next_key_ = 0;
  std::vector<Tone> tones_;
  std::uint64_t elapsed_cs_ = 0;
  std::size_t frames_presented_ = 0;
  Frame last_frame_{};
};

}  // namespace console
