/*
 * Runs the sound dialogue on scripted answers and checks it by the tones played, the Duration
 * facts left and the text on the screen. On each pass the dialogue plays a sweep with the first
 * stored duration, shows that value and reads an answer. A usable number replaces the value and
 * starts another pass; Enter alone, Esc or an answer that is not a number in range ends it. The
 * constructor of SoundSetup stores the starting facts, so they are in place before the first
 * sweep.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/pc_keys.h"
#include "setup/sound_setup.h"
#include "support/headless.h"

namespace {

using testing_support::Headless;

// Pitch of the sweep's final tone. It occurs once in a sweep, so picking out these tones gives one
// entry for each pass.
constexpr int sweep_last_frequency = 4110;

// Returns the values in stored order; the first is the one that the next sweep uses.
std::vector<int> durations(const store::FactStore& facts) {
  std::vector<int> out;
  for (const auto& f : facts.all<store::Duration>()) out.push_back(f.hundredths);
  return out;
}

// The setting each sweep was played with: its last tone lasts exactly D.
std::vector<int> settings_heard(const console::HeadlessDevice& device) {
  std::vector<int> out;
  for (const auto& tone : device.tones()) {
    // The cast reads the tone's length back as a signed setting. A sweep that played -1 unchanged
    // would show up here as -1, not as the 0 the table expects.
    if (tone.frequency == sweep_last_frequency)
      out.push_back(static_cast<std::int16_t>(tone.duration));
  }
  return out;
}

// Fills the text to the screen's width, so that comparing a row also proves nothing is left over
// to the right of it.
std::string padded(std::string_view text) {
  std::string line(text);
  line.resize(console::screen_cols, ' ');
  return line;
}

// The menu leaves the whole-screen background window current.
struct SoundSetup : Headless {
  // The keys go to the device at once, while the facts are added in the order given. Without a
  // list there is a single setting of 5.
  explicit SoundSetup(std::string_view keys, std::vector<std::int16_t> settings = {5})
      : Headless(keys) {
    console.open_window(32, {0x1E, 0}, "", {0, 0, 25, 80});
    for (std::int16_t d : settings) facts.add_fact(store::Duration{d});
  }
};

// `heard` has one entry per sweep and `after` lists the facts in stored order. For "3\r20\r\r"
// from 5, the sweeps are 5, 3 and 20, and 20 alone remains.
struct Case {
  std::string_view name;
  std::vector<std::int16_t> before;
  std::string keys;
  std::vector<int> heard;
  std::vector<int> after;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SoundSetupAnswers : public ::testing::TestWithParam<Case> {};

TEST_P(SoundSetupAnswers, ReplaceTheSettingUntilItIsLeftUnchanged) {
  const Case& c = GetParam();
  SoundSetup h(c.keys, c.before);
  setup::sound_setup(h.ctx);
  EXPECT_EQ(settings_heard(h.device), c.heard);
  EXPECT_EQ(durations(h.facts), c.after);
  // Nothing may be left unread. The rows that end on a rejected answer, such as "12a\r", carry no
  // second Enter, so another pass would run out of keys and throw.
  EXPECT_EQ(h.device.keys_left(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogue, SoundSetupAnswers,
    ::testing::Values(
        Case{"EnterAlone", {5}, "\r", {5}, {5}},
        Case{"ZeroSilencesTheNextSweep", {5}, "0\r\r", {5, 0}, {0}},
        Case{"BlanksAroundTheNumber", {5}, " 12 \r\r", {5, 12}, {12}},
        Case{"TrailingLetter", {5}, "12a\r", {5}, {5}}, Case{"PlusSign", {5}, "+12\r", {5}, {5}},
        Case{"BlankAfterMinus", {5}, "- 12\r", {5}, {5}},
        Case{"OutOfRange", {5}, "40000\r", {5}, {5}},
        // A negative setting is kept as typed; the sweep plays it as 0, "no sound".
        Case{"MinusOne", {5}, "-1\r\r", {5, 0}, {-1}},
        Case{"MostNegative", {5}, "-32768\r\r", {5, 0}, {-32768}},
        Case{"SameValueKeptOnce", {5}, "5\r\r", {5, 5}, {5}},
        // The 7 that was stored between the two 5s is first now, so it is what plays next.
        Case{"EveryFactOfTheShownValueGoes", {5, 7, 5}, "9\r\r", {5, 7}, {7, 9}},
        Case{"SeveralPassesLeaveTheLast", {5}, "3\r20\r\r", {5, 3, 20}, {20}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(SoundSetup, ShowsTheTextsAndTheAnswerFromRowEight) {
  // The first answer sets 0 and starts a second pass; 42 is typed without Enter, so the script
  // ends with the answer still on the screen.
  SoundSetup h(std::string("0\r") + "42");
  EXPECT_THROW(setup::sound_setup(h.ctx), console::ScriptExhausted);
  const console::Frame& screen = h.console.screen();
  const std::vector<std::string> rows{
      "  If that didn't sound all right on your computer, you can experiment",
      "  with changing the Sound Duration Setting to a different value.",
      "  A setting of zero is equivalent to 'no sound'.",
      "",
      "  The current setting is 0.  Enter new value to try, or key",
      "  'Enter' alone to leave unchanged:  42",
  };
  // Compares all rows, blank ones included, which shows that the first pass's text was cleared
  // before the second was written.
  for (int row = 0; row < console::screen_rows; ++row) {
    const bool text_row = row >= 8 && row < 8 + static_cast<int>(rows.size());
    EXPECT_EQ(screen.text(row), padded(text_row ? rows[row - 8] : "")) << "row " << row;
  }
  EXPECT_EQ(screen.cursor_row, 13);
  EXPECT_EQ(screen.cursor_col, static_cast<int>(rows.back().size()));
}

// Typed -1 used to hold the program in one tone for over five hours.
TEST(SoundSetup, ANegativeSettingIsShownAsTypedAndItsSweepTakesNoTime) {
  // After -1 is accepted, the second pass plays its sweep, prints its text and then finds no key,
  // which keeps that text on the screen.
  SoundSetup h("-1\r");
  EXPECT_THROW(setup::sound_setup(h.ctx), console::ScriptExhausted);
  EXPECT_EQ(h.console.screen().text(12),
            padded("  The current setting is -1.  Enter new value to try, or key"));
  // A sweep has two tones of five times the setting and 27 of the setting itself, 37 units in all.
  // With 5 that is 50 + 135 = 185 hundredths, so the second sweep added nothing.
  EXPECT_EQ(h.device.elapsed_cs(), 37u * 5) << "only the first sweep, with 5, takes time";
  EXPECT_EQ(durations(h.facts), std::vector<int>{-1});
}

TEST(SoundSetup, EnterAloneLeavesTheScreenCleared) {
  SoundSetup h("\r");
  setup::sound_setup(h.ctx);
  const console::Frame& screen = h.console.screen();
  for (int row = 0; row < console::screen_rows; ++row) {
    for (int col = 0; col < console::screen_cols; ++col) {
      // The attribute is compared along with the blank, so clearing in a colour other than the
      // window's would fail.
      ASSERT_EQ(screen.at(row, col), (console::Cell{' ', 0x1E})) << row << "," << col;
    }
  }
}

TEST(SoundSetup, EscWhileTypingLeavesTheScreenAsItWas) {
  // Esc discards the 77 already typed: the fact stays 5 and no second sweep is heard. Unlike Enter
  // alone, it leaves the text standing.
  SoundSetup h(std::string("77") + std::string(console::pc_keys::esc));
  setup::sound_setup(h.ctx);
  EXPECT_EQ(h.console.screen().text(8), padded("  If that didn't sound all right on your "
                                               "computer, you can experiment"));
  EXPECT_EQ(h.console.screen().text(12),
            padded("  The current setting is 5.  Enter new value to try, or key"));
  EXPECT_EQ(durations(h.facts), std::vector<int>{5});
  EXPECT_EQ(settings_heard(h.device), std::vector<int>{5});
}

}  // namespace
