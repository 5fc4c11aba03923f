// The click, the chirp and the sweep, heard through the recording device.
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "common/random.h"
#include "sound/sound.h"
#include "support/headless.h"

namespace {

using console::Tone;

TEST(Click, IsTwoFixedTicks) {
  testing_support::Headless h;
  // A click that used the setting would come out with a length of 0 instead of the fixed 4.
  h.facts.add_fact(store::Duration{0});  // the click does not follow the duration setting
  EXPECT_TRUE(sound::sound_effect(h.ctx, sound::Effect::click));
  EXPECT_EQ(h.device.tones(), (std::vector<Tone>{{4, 880}, {4, 660}}));
  EXPECT_EQ(h.random.draws(), 0u);
}

// 257 is included because its low byte is 1; a kind cut down to eight bits would turn into a
// different value. A refused kind must not use up a random number either.
TEST(SoundEffect, UnknownKindsPlayNothingAndFail) {
  for (const int kind : {0, 3, -1, 257}) {
    testing_support::Headless h;
    EXPECT_FALSE(sound::sound_effect(h.ctx, static_cast<sound::Effect>(kind))) << kind;
    EXPECT_TRUE(h.device.tones().empty()) << kind;
    EXPECT_EQ(h.random.draws(), 0u) << kind;
  }
}

// A pitch is the random number times 1000, rounded to the nearest whole, and sounds if it is above
// 40. So 0.9996 becomes 1000, while 0.02 and 0.04 become 20 and 40 and leave the list empty.
TEST(Chirp, TwoTicksAtRandomPitchesWithLowOnesSilent) {
  struct Case {
    double r1, r2;
    std::vector<Tone> heard;
  };
  const Case cases[] = {
      {0.5, 0.25, {{4, 500}, {4, 250}}},
      {0.0404, 0.0405, {{4, 41}}},  // 40 is silent, 40.5 rounds up to 41
      {0.0, 0.9996, {{4, 1000}}},
      {0.02, 0.04, {}},
  };
  for (const Case& c : cases) {
    testing_support::Headless h;
    // The scripted numbers have to be in place before the effect runs, as it draws them during the
    // call.
    h.random = common::ScriptedRandom{{c.r1, c.r2}};
    EXPECT_TRUE(sound::sound_effect(h.ctx, sound::Effect::chirp));
    EXPECT_EQ(h.device.tones(), c.heard) << c.r1 << ", " << c.r2;
    // Two numbers are drawn even when one or both ticks stay silent, so silence does not shift the
    // random sequence for later users.
    EXPECT_EQ(h.random.draws(), 2u);
  }
}

// Notes how many tones had sounded at each draw.
class DrawWatcher final : public common::Random {
 public:
  // Holds a reference to the device, which must therefore outlive the watcher.
  explicit DrawWatcher(const console::HeadlessDevice& device) : device_(device) {}
  double random_real() override {
    tones_at_draw.push_back(device_.tones().size());
    // 0.5 gives a pitch of 500, well above the silent range, so both ticks are sure to be
    // recorded.
    return 0.5;
  }
  std::vector<std::size_t> tones_at_draw;

 private:
  const console::HeadlessDevice& device_;
};

// Two zeros mean that no tone had sounded at either draw. Drawing the second pitch after the first
// tick would record 0 and 1.
TEST(Chirp, DrawsBothPitchesBeforeTheFirstTone) {
  testing_support::Headless h;
  DrawWatcher watcher{h.device};
  // Built by hand so that the watcher takes the place of the random source, while console and
  // facts stay those of the headless set.
  context::Context ctx{h.console, h.facts, watcher};
  sound::sound_effect(ctx, sound::Effect::chirp);
  EXPECT_EQ(watcher.tones_at_draw, (std::vector<std::size_t>{0, 0}));
  EXPECT_EQ(h.device.tones().size(), 2u);
}

// Builds the expected sweep: two long opening tones, then 27 short rising ones. The long length is
// passed separately because five times the step is cut to 16 bits before it is played.
std::vector<Tone> sweep(std::uint16_t long_part, std::uint16_t step) {
  std::vector<Tone> tones{{long_part, 500}, {long_part, 370}};
  for (const int f :
       {500,  570,  660,  750,  840,  930,  1020, 1110, 1200, 1300, 1400, 1510, 1625, 1740,
        1860, 1995, 2135, 2250, 2400, 2550, 2710, 2945, 3180, 3425, 3685, 3965, 4110}) {
    tones.push_back({step, f});
  }
  return tones;
}

TEST(Sweep, FollowsTheFirstDurationFact) {
  struct Case {
    std::vector<std::int16_t> durations;
    std::vector<Tone> heard;
  };
  const Case cases[] = {
      {{5}, sweep(25, 5)},
      {{5, 9}, sweep(25, 5)},
      {{1}, sweep(5, 1)},
      // 5 × 7000 keeps its low 16 bits: -30536, read by the loudspeaker as 35000.
      {{7000}, sweep(35000, 7000)},
      // A negative setting plays as 0, "no sound": read as unsigned it would last for hours.
      {{-1}, sweep(0, 0)},
      {{-32768, 5}, sweep(0, 0)},
  };
  for (const Case& c : cases) {
    testing_support::Headless h;
    // Facts are added in order, so {5, 9} must sound exactly like {5}, and {-32768, 5} must not
    // fall through to the 5.
    for (const auto d : c.durations) h.facts.add_fact(store::Duration{d});
    EXPECT_TRUE(sound::play_sweep(h.ctx));
    EXPECT_EQ(h.device.tones(), c.heard) << c.durations[0];
  }
}

// A setting of zero still counts as success, in contrast to having no setting at all, which the
// next test expects to fail.
TEST(Sweep, DurationZeroTakesNoTime) {
  testing_support::Headless h;
  h.facts.add_fact(store::Duration{0});
  EXPECT_TRUE(sound::play_sweep(h.ctx));
  EXPECT_EQ(h.device.elapsed_cs(), 0u);
}

TEST(Sweep, WithoutADurationFactPlaysNothingAndFails) {
  testing_support::Headless h;
  EXPECT_FALSE(sound::play_sweep(h.ctx));
  EXPECT_TRUE(h.device.tones().empty());
}

}  // namespace
