/*
 * Replays a key script by advancing an index over it, and records frames and tones without
 * waiting.
 */
#include "console/headless_device.h"

namespace console {

void HeadlessDevice::push_keys(const KeyScript& keys) {
  keys_.insert(keys_.end(), keys.codes().begin(), keys.codes().end());
}

void HeadlessDevice::present(const Frame& frame) {
  last_frame_ = frame;
  ++frames_presented_;
}

KeyEvent HeadlessDevice::read_key() {
  // Runs twice for an extended key, so a script ending in a lone 0 throws on the second call.
  return key_event_from([this] {
    if (next_key_ >= keys_.size()) throw ScriptExhausted();
    return keys_[next_key_++];
  });
}

bool HeadlessDevice::key_waiting() { return next_key_ < keys_.size(); }

void HeadlessDevice::play_tone(std::uint16_t duration_cs, int frequency) {
  tones_.push_back({duration_cs, frequency});
  elapsed_cs_ += duration_cs;
}

}  // namespace console
