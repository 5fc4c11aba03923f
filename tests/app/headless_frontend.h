#pragma once

#include <sstream>
#include <string>
#include <string_view>

#include "app/program.h"
#include "console/headless_device.h"

namespace app_testing {

// What happens when the key script runs out: a test failure, or the keyboard going away
// (end of input, hang-up) as a real terminal reports it.
enum class ScriptEnd { fails_the_test, closes_input };

// Keys from a script; records whether the program opened and gave back its "terminal".
class HeadlessFrontend final : public app::Frontend, private console::Device {
 public:
  HeadlessFrontend(const console::KeyScript& keys, ScriptEnd end, const std::ostringstream& errors)
      : inner_(keys), end_(end), errors_(errors) {}

  console::Device* open(std::string& error) override {
    ++opens;
    if (!refusal.empty()) {
      error = refusal;
      return nullptr;
    }
    return this;
  }
  void restore() override {
    ++restores;
    errors_at_restore = errors_.str();
  }

  const console::Frame& last_frame() const { return inner_.last_frame(); }
  std::size_t keys_left() const { return inner_.keys_left(); }
  const std::vector<console::Tone>& tones() const { return inner_.tones(); }

  std::string refusal;  // set to make open fail with this reason
  int opens = 0;
  int restores = 0;
  std::string errors_at_restore;  // what had been reported when the terminal was given back

 private:
  void present(const console::Frame& frame) override { inner_.present(frame); }
  console::KeyEvent read_key() override {
    if (end_ == ScriptEnd::closes_input && inner_.keys_left() == 0) throw console::InputClosed();
    return inner_.read_key();
  }
  bool key_waiting() override { return inner_.key_waiting(); }
  void play_tone(std::uint16_t duration_cs, int frequency) override {
    inner_.play_tone(duration_cs, frequency);
  }

  console::HeadlessDevice inner_;
  ScriptEnd end_;
  const std::ostringstream& errors_;
};

}  // namespace app_testing
