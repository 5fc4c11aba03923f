#include "speaker/silent_speaker.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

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

// What a tone costs the program, worked out here on its own: a tick (1 to 4) 3 ms.
std::chrono::microseconds time_taken(std::uint16_t d) {
  if (d == 0) return 0ms;
  return d < 5 ? 3ms : std::chrono::milliseconds(10 * d);
}

TEST(SilentSpeaker, SleepsUntilStartPlusDuration) {
  FakeClock clock;
  const auto speaker = speaker::make_silent_speaker(clock);
  const auto start = clock.peek();
  speaker->play_tone(25, 500);
  ASSERT_EQ(clock.sleeps.size(), 1u);
  EXPECT_EQ(clock.sleeps[0], start + 250ms);
}

// A tone below five hundredths is only a tick: it takes the tick's own 3 ms, not its nominal
// duration, so a click of two ticks costs the player 6 ms.
TEST(SilentSpeaker, TicksTakeOnlyTheirOwnFewMilliseconds) {
  struct Case {
    std::vector<std::uint16_t> durations;
    std::vector<std::chrono::microseconds> ends;  // after the first call's start
  };
  const Case cases[] = {
      {{1}, {3ms}},
      {{4}, {3ms}},
      {{4, 4}, {3ms, 6ms}},            // the click
      {{5}, {50ms}},                   // the shortest full tone keeps its length
      {{4, 5, 3}, {3ms, 53ms, 56ms}},  // ticks and tones in one run
  };
  for (const Case& c : cases) {
    FakeClock clock;
    const auto speaker = speaker::make_silent_speaker(clock);
    const auto start = clock.peek();
    for (const std::uint16_t d : c.durations) speaker->play_tone(d, 880);
    ASSERT_EQ(clock.sleeps.size(), c.ends.size());
    for (std::size_t i = 0; i < c.ends.size(); ++i) {
      EXPECT_EQ(clock.sleeps[i] - start, c.ends[i])
          << testing::PrintToString(c.durations) << ", tone " << i;
    }
  }
}

// Each tone of a run is timed from the end of the one before, so the time the program takes
// between calls does not add up over the sweep.
TEST(SilentSpeaker, SweepSpanHasNoDrift) {
  struct Case {
    std::uint16_t setting;
    std::chrono::milliseconds span;
  };
  // At setting 1 the 27 short tones are ticks of 3 ms after the two tones of 5 hundredths.
  for (const Case c : {Case{5, 1850ms}, Case{1, 181ms}, Case{0, 0ms}}) {
    FakeClock clock(300us);
    const auto speaker = speaker::make_silent_speaker(clock);
    const auto durations = sweep(c.setting);
    const auto start = clock.peek() + 300us;  // the first call looks at the clock once
    for (const std::uint16_t d : durations) speaker->play_tone(d, 1000);
    ASSERT_EQ(clock.sleeps.size(), durations.size());
    auto due = start;
    for (std::size_t i = 0; i < durations.size(); ++i) {
      due += time_taken(durations[i]);
      EXPECT_EQ(clock.sleeps[i], due) << "setting " << c.setting << ", tone " << i;
    }
    EXPECT_EQ(clock.sleeps.back() - start, c.span) << "setting " << c.setting;
  }
}

// After a pause (the player thinking) a tone is timed from when it is asked for.
TEST(SilentSpeaker, ToneAfterAPauseStartsWhenAskedFor) {
  FakeClock clock;
  const auto speaker = speaker::make_silent_speaker(clock);
  speaker->play_tone(5, 880);
  clock.pass(2s);
  const auto asked = clock.peek();
  speaker->play_tone(5, 660);
  ASSERT_EQ(clock.sleeps.size(), 2u);
  EXPECT_EQ(clock.sleeps[1], asked + 50ms);
}

TEST(SilentSpeaker, NoToneTakesNoTime) {
  FakeClock clock;
  const auto speaker = speaker::make_silent_speaker(clock);
  const auto start = clock.peek();
  for (const int frequency : {40, 0, -500}) speaker->play_tone(100, frequency);
  speaker->play_tone(0, 440);
  EXPECT_EQ(clock.peek(), start);
}

TEST(SilentSpeaker, ZeroDurationDoesNotShiftTheRun) {
  FakeClock clock(100us);
  const auto speaker = speaker::make_silent_speaker(clock);
  const auto start = clock.peek() + 100us;
  speaker->play_tone(25, 500);
  speaker->play_tone(0, 440);
  speaker->play_tone(25, 370);
  EXPECT_EQ(clock.sleeps.back(), start + 500ms);
}

}  // namespace
