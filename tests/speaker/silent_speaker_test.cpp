#include "console/speaker/silent_speaker.h"

#include <gtest/gtest.h>

#include <numeric>

#include "speaker/fake_clock.h"

namespace {

using namespace std::chrono_literals;
using speaker_test::FakeClock;

// The sweep's durations for a duration setting d: two long tones, then 27 of d.
std::vector<std::uint16_t> sweep(std::uint16_t d) {
  std::vector<std::uint16_t> durations(29, d);
  durations[0] = durations[1] = static_cast<std::uint16_t>(5 * d);
  return durations;
}

TEST(SilentSpeaker, SleepsUntilStartPlusDuration) {
  FakeClock clock;
  const auto speaker = console::make_silent_speaker(clock);
  const auto start = clock.peek();
  speaker->play_tone(25, 500);
  ASSERT_EQ(clock.sleeps.size(), 1u);
  EXPECT_EQ(clock.sleeps[0], start + 250ms);
}

// Each tone of a run is timed from the end of the one before, so the time the program takes
// between calls does not add up over the sweep.
TEST(SilentSpeaker, SweepSpanHasNoDrift) {
  struct Case {
    std::uint16_t setting;
    std::chrono::milliseconds span;
  };
  for (const Case c : {Case{5, 1850ms}, Case{1, 370ms}, Case{0, 0ms}}) {
    FakeClock clock(300us);
    const auto speaker = console::make_silent_speaker(clock);
    const auto durations = sweep(c.setting);
    const auto start = clock.peek() + 300us;  // the first call looks at the clock once
    for (const std::uint16_t d : durations) speaker->play_tone(d, 1000);
    ASSERT_EQ(clock.sleeps.size(), durations.size());
    auto due = start;
    for (std::size_t i = 0; i < durations.size(); ++i) {
      due += std::chrono::milliseconds(10 * durations[i]);
      EXPECT_EQ(clock.sleeps[i], due) << "setting " << c.setting << ", tone " << i;
    }
    EXPECT_EQ(clock.sleeps.back() - start, c.span) << "setting " << c.setting;
  }
}

// After a pause (the player thinking) a tone is timed from when it is asked for.
TEST(SilentSpeaker, ToneAfterAPauseStartsWhenAskedFor) {
  FakeClock clock;
  const auto speaker = console::make_silent_speaker(clock);
  speaker->play_tone(4, 880);
  clock.pass(2s);
  const auto asked = clock.peek();
  speaker->play_tone(4, 660);
  ASSERT_EQ(clock.sleeps.size(), 2u);
  EXPECT_EQ(clock.sleeps[1], asked + 40ms);
}

TEST(SilentSpeaker, NoToneTakesNoTime) {
  FakeClock clock;
  const auto speaker = console::make_silent_speaker(clock);
  const auto start = clock.peek();
  for (const int frequency : {40, 0, -500}) speaker->play_tone(100, frequency);
  speaker->play_tone(0, 440);
  EXPECT_EQ(clock.peek(), start);
}

TEST(SilentSpeaker, ZeroDurationDoesNotShiftTheRun) {
  FakeClock clock(100us);
  const auto speaker = console::make_silent_speaker(clock);
  const auto start = clock.peek() + 100us;
  speaker->play_tone(25, 500);
  speaker->play_tone(0, 440);
  speaker->play_tone(25, 370);
  EXPECT_EQ(clock.sleeps.back(), start + 500ms);
}

}  // namespace
