#include "console/speaker/alsa_speaker.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;

// The real clock, with every sleep it is asked for written down.
class RecordingClock : public console::Clock {
 public:
  time_point now() override { return console::system_clock().now(); }
  void sleep_until(time_point when) override {
    asked.push_back(when);
    console::system_clock().sleep_until(when);
  }
  std::vector<time_point> asked;
};

// Without a sound card libasound would print over the game's screen.
TEST(AlsaSpeaker, FailingToOpenPrintsNothing) {
  RecordingClock clock;
  testing::internal::CaptureStderr();
  EXPECT_EQ(console::open_alsa_speaker(clock, "no_such_kavrin_device"), nullptr);
  const auto speaker = console::open_speaker(clock);
  EXPECT_NE(speaker, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The null device takes samples as fast as they come, so the time must come from the pacing.
TEST(AlsaSpeaker, NullDeviceTakesTheTonesTime) {
  RecordingClock clock;
  const auto speaker = console::open_alsa_speaker(clock, "null");
  if (!speaker) GTEST_SKIP() << "no ALSA null device here";
  std::vector<std::uint16_t> sweep(29, 1);
  sweep[0] = sweep[1] = 5;
  const auto start = clock.now();
  for (const std::uint16_t d : sweep) {
    speaker->play_tone(d, 1000);
    EXPECT_GE(clock.now(), clock.asked.back());  // never back before the tone's end
  }
  const auto span = clock.now() - start;
  EXPECT_GE(span, 370ms);
  EXPECT_LT(span, 5s);  // loose: only that the run is not stuck
}

}  // namespace
