// Phrases and the tune: rests, odd phrases, missing multipliers, wrapping, and the key check.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/pc_keys.h"
#include "sound/sound.h"
#include "support/headless.h"

namespace {

using console::Tone;
using Phrase = std::vector<std::int16_t>;

// A phrase is a flat list of length and pitch pairs: {10, 220, 4, 330} with factor 5 and octave 2
// sounds as {50, 440} and {20, 660}. An empty `factor` or `octave` means that no such fact is
// stored, which is different from storing a zero.
struct TuneCase {
  const char* what;
  std::optional<std::int16_t> factor;
  std::optional<std::int16_t> octave;
  std::vector<Phrase> phrases;
  console::KeyScript keys;  // waiting from the start
  std::vector<Tone> heard;
  std::size_t keys_left;
};

void PrintTo(const TuneCase& c, std::ostream* os) { *os << c.what; }

class Tune : public testing::TestWithParam<TuneCase> {};

// play_tune returns true in all of these cases, even when a phrase fails, so the difference shows
// in the tones and in the keys left over.
TEST_P(Tune, PlaysWhatThePhrasesHold) {
  const TuneCase& c = GetParam();
  testing_support::Headless h{c.keys};
  if (c.factor) h.facts.add_fact(store::Factor{*c.factor});
  if (c.octave) h.facts.add_fact(store::Octave{*c.octave});
  // Phrases are played in the order they are stored here.
  for (const Phrase& phrase : c.phrases) h.facts.add_fact(store::Notes{phrase});

  EXPECT_TRUE(sound::play_tune(h.ctx));
  EXPECT_EQ(h.device.tones(), c.heard);
  // Tells whether the keyboard was looked at. A phrase that fails skips the check and leaves `q`
  // in the queue; one that completes takes a waiting key whole and ends the tune.
  EXPECT_EQ(h.device.keys_left(), c.keys_left);
}

// A std::string and not a string view, so that the table can append "z" to it with `+`.
const std::string arrow{console::pc_keys::up};

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Phrases, Tune,
    testing::Values(
        TuneCase{"no tune at all", 5, 1, {}, "", {}, 0},
        TuneCase{"lengths times factor, pitches times octave", 5, 2, {{10, 220, 4, 330}}, "",
                 {{50, 440}, {20, 660}}, 0},
        TuneCase{"phrases in stored order", 5, 1, {{10, 440}, {4, 330}, {2, 262}}, "",
                 {{50, 440}, {20, 330}, {10, 262}}, 0},
        TuneCase{"a rest sounds nothing", 5, 1, {{10, 0, 10, 440, 30000, 0}}, "", {{50, 440}}, 0},
        TuneCase{"5 x 7000 wraps to 35000 hundredths", 5, 1, {{7000, 440}}, "", {{35000, 440}}, 0},
        TuneCase{"a pitch that wraps negative is silent", 1, 100, {{10, 440, 10, 4}}, "",
                 {{10, 400}}, 0},
        TuneCase{"a key after the first phrase ends the tune", 5, 1, {{10, 440}, {4, 330}}, "q",
                 {{50, 440}}, 0},
        TuneCase{"an extended key is taken whole, and only it", 5, 1, {{10, 440}, {4, 330}},
                 arrow + "z", {{50, 440}}, 1},
        TuneCase{"a pointer press ends it as a key does, and only it is taken", 5, 1,
                 {{10, 440}, {4, 330}}, console::press_at(12, 40) + "z", {{50, 440}}, 1},
        TuneCase{"an odd phrase plays its pairs and skips the key check", 5, 1,
                 {{10, 440, 20}, {4, 330}, {2, 262}}, "q", {{50, 440}, {20, 330}}, 0},
        TuneCase{"the empty phrase completes and the keyboard is looked at", 5, 1, {{}, {4, 330}},
                 "q", {}, 0},
        TuneCase{"without a factor nothing sounds and no key is taken", std::nullopt, 1,
                 {{10, 440}, {10, 0}}, "q", {}, 1},
        TuneCase{"without an octave the leading rests play, then the phrase fails", 5, std::nullopt,
                 {{10, 0, 10, 440}}, "q", {}, 1},
        TuneCase{"without an octave a phrase of rests completes", 5, std::nullopt,
                 {{10, 0}, {10, 440}}, "q", {}, 0}));
// clang-format on

TEST(PlayNotes, ReportsWhetherThePhraseCompleted) {
  // The phrases build on one another's facts. With no octave stored, a rest completes but a pitch
  // fails without sounding; {10, 0, 3} fails because the last length has no pitch. Once the octave
  // is added the same {10, 440} succeeds, which accounts for the single tone at the end.
  testing_support::Headless h;
  h.facts.add_fact(store::Factor{5});
  EXPECT_TRUE(sound::play_notes(h.ctx, {}));
  EXPECT_TRUE(sound::play_notes(h.ctx, {10, 0}));
  EXPECT_FALSE(sound::play_notes(h.ctx, {10, 0, 3}));
  EXPECT_FALSE(sound::play_notes(h.ctx, {10, 440}));  // no octave
  h.facts.add_fact(store::Octave{1});
  EXPECT_TRUE(sound::play_notes(h.ctx, {10, 440}));
  EXPECT_EQ(h.device.tones(), (std::vector<Tone>{{50, 440}}));
}

// With the first facts, 10 × 5 is 50 and 220 × 2 is 440. Had the later ones been used, the tone
// would be {70, 660}.
TEST(PlayNotes, TakesTheFirstFactorAndOctave) {
  testing_support::Headless h;
  h.facts.add_fact(store::Factor{5});
  h.facts.add_fact(store::Factor{7});
  h.facts.add_fact(store::Octave{2});
  h.facts.add_fact(store::Octave{3});
  EXPECT_TRUE(sound::play_notes(h.ctx, {10, 220}));
  EXPECT_EQ(h.device.tones(), (std::vector<Tone>{{50, 440}}));
}

// The check is that each call returns at all. Zero and negative starts are the edge cases, since a
// countdown that waits to meet zero exactly would start at or below its goal.
TEST(CountDown, EndsFromAnyStartIncludingNegativeOnes) {
  for (const std::int16_t n : {0, 1, 100, 32767, -1, -32768}) sound::count_down(n);
  // Records a success explicitly, as there is no value to compare.
  SUCCEED();
}

}  // namespace
