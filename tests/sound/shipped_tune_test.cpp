// The tune that ships beside the game loads, plays through, and is short.
#include <gtest/gtest.h>

#include "sound/sound.h"
#include "store/fact_file.h"
#include "support/headless.h"

namespace {

TEST(ShippedTune, LoadsAndPlaysEveryPhraseInTenToTwentySeconds) {
  testing_support::Headless h;
  const auto error = store::load_facts(h.facts, KAVRIN_DATA_DIR "/tiletune.dmz");
  ASSERT_FALSE(error) << error->to_string();
  ASSERT_EQ(h.facts.count<store::Factor>(), 1u);
  ASSERT_EQ(h.facts.count<store::Octave>(), 1u);
  const auto phrases = h.facts.all<store::Notes>();
  ASSERT_FALSE(phrases.empty());
  // Phrases are checked one by one because play_tune returns true even when a phrase fails, so a
  // broken phrase would otherwise go unnoticed.
  for (const store::Notes& phrase : phrases) EXPECT_TRUE(sound::play_notes(h.ctx, phrase.list));

  h.device.clear_tones();
  // The phrases above already used up device time; only the difference, in hundredths of a second,
  // is the tune's length.
  const auto before = h.device.elapsed_cs();
  EXPECT_TRUE(sound::play_tune(h.ctx));
  const auto length = h.device.elapsed_cs() - before;
  EXPECT_GE(length, 1000u);
  EXPECT_LE(length, 2000u);
}

}  // namespace
