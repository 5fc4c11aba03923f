// The colour query at start-up: when it is asked, what its answers mean, and how they are kept
// out of the keys however they arrive.
#include "vt/color_query.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/key_spelling.h"
#include "support/shown_bytes.h"
#include "support/vterm_screen.h"
#include "vt/key_decoder.h"
#include "vt/terminal_replies.h"

namespace {

using vt::KeyDecoder;
using vt::TerminalReplies;

// Answers as real terminals gave them to the query.
const std::string xterm_status = "\x1bP1$r0;38:2::10:20:30m\x1b\\";  // xterm 379
const std::string xterm_attributes = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
const std::string multiplexer_attributes = "\x1b[?1;2c";  // tmux 3.3a, GNU screen 4.9

using testing_support::shown_bytes;

TEST(ColorQuery, AskedOnlyWhereTheEnvironmentLeavesTheDepthOpen) {
  struct Case {
    const char* term;
    const char* colorterm;
    bool settled;
  };
  // clang-format off
  const Case cases[] = {
      {"xterm", "", false},          {"xterm-256color", "", false},
      {"screen", "", false},         {"tmux-256color", "", false},
      {"", "", false},               {"xterm", "yes", false},
      {"xterm", "truecolor", true},  {"xterm-256color", "24bit", true},
      {"xterm-direct", "", true},    {"foot-direct", "", true},
      {"linux", "", true},           {"linux-16color", "", true},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(vt::color_depth_settled(c.term, c.colorterm), c.settled)
        << "TERM=" << c.term << " COLORTERM=" << c.colorterm;
  }
}

TEST(ColorQuery, OnlyAnAnswerHoldingTheColourAskedShowsTrueColour) {
  struct Case {
    const char* control_string;
    bool truecolor;
  };
  const Case cases[] = {
      {"1$r0;38:2::10:20:30m", true},  // xterm 379
      {"1$r38:2:10:20:30m", true},     // libvterm 0.1.4
      {"1$r0;38;2;10;20;30m", true},   // the same in semicolons
      {"1$r0;1;38:2::10:20:30;48:5:4m", true},
      {"1$r0;38:5:16m", false},  // xterm with directColor off: its palette
      {"1$r0m", false},          // the pen was not kept
      {"0$r", false},            // request not understood
      {"1$r0;38:2::10:20:31m", false},
      {"1$r38;2;10;20m", false},
      {"1$r38:2::10:20m", false},
      {"1$r0;38:2::10:20:30", false},  // no final m
      {"1+r524742=3130", false},       // some other answer
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vt::answer_shows_truecolor(c.control_string), c.truecolor) << c.control_string;
  }
}

// libvterm as the terminal: the query's bytes draw nothing and leave no colour behind, and
// its answers, read back, show 24-bit colour and close the wait.
TEST(ColorQuery, TerminalThatKeepsTrueColourAnswersSo) {
  testing_support::VtermScreen vt(25, 80);
  vt.feed(vt::start_query(vt::Colors::ask));
  vt.feed("x");
  EXPECT_EQ(vt.text(0, 0, 2), "x ");
  const VTermScreenCell cell = vt.cell(0, 0);
  VTermColor fg = cell.fg;
  EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&fg)) << "the pen is reset after the question";
  const std::string answers = vt.take_output();
  TerminalReplies replies;
  replies.expect();
  EXPECT_EQ(replies.feed(answers), "") << shown_bytes(answers);
  EXPECT_TRUE(replies.answers().primary_attributes());
  ASSERT_TRUE(replies.answers().pen.has_value()) << shown_bytes(answers);
  EXPECT_TRUE(vt::answer_shows_truecolor(*replies.answers().pen)) << *replies.answers().pen;
}

// What the decoder makes of the bytes the replies let through.
struct Keys {
  TerminalReplies replies;
  KeyDecoder decoder;
  Keys() { replies.expect(); }
  std::string feed(std::string_view bytes) {
    decoder.feed(replies.feed(bytes));
    return drain();
  }
  std::string esc_timeout() {
    decoder.feed(replies.esc_timeout());
    decoder.esc_timeout();
    return drain();
  }
  std::string drain() {
    std::string keys;
    while (decoder.has_key()) keys += testing_support::script_chars(decoder.next_key());
    return keys;
  }
};

struct StreamCase {
  const char* name;
  std::string bytes;
  std::string keys;
  bool status_answered;
  bool attributes;  // the device attributes came
};

const std::vector<StreamCase> streams = {
    {"xterm's answers alone", xterm_status + xterm_attributes, "", true, true},
    {"a multiplexer's answer", multiplexer_attributes, "", false, true},
    {"keys before, between and after", "a" + xterm_status + "b" + xterm_attributes + "c", "abc",
     true, true},
    {"an arrow and Alt+x among the answers",
     "\x1b[A" + xterm_status + "\x1bx" + xterm_attributes + "\x1b[B", std::string("\0H\0-\0P", 6),
     true, true},
    {"Alt+P and Alt+[ typed while waiting", "\x1bPq\x1b[x" + xterm_attributes,
     std::string("\0\x19q", 3), false, true},
    {"Esc then the answers", "\x1b" + xterm_status + xterm_attributes, "\x1b", true, true},
    {"another query's answer is no key", "\x1b[?2026;2$y" + xterm_attributes, "", false, true},
    {"after the last answer Alt+P is a key", xterm_attributes + "\x1bPq", std::string("\0\x19q", 3),
     false, true},
    {"silent terminal: keys only", "hi\x1b[C", std::string("hi\0M", 4), false, false},
};

TEST(TerminalReplies, AnswersNeverBecomeKeysAndKeysKeepTheirOrder) {
  for (const StreamCase& c : streams) {
    Keys keys;
    std::string got = keys.feed(c.bytes);
    got += keys.esc_timeout();
    EXPECT_EQ(shown_bytes(got), shown_bytes(c.keys)) << c.name;
    EXPECT_EQ(keys.replies.answers().pen.has_value(), c.status_answered) << c.name;
    EXPECT_EQ(keys.replies.answers().primary_attributes(), c.attributes) << c.name;
  }
}

// Reads may cut the stream anywhere, also inside an answer; byte by byte too.
TEST(TerminalReplies, AnswersSplitAcrossReadsAreStillTakenOut) {
  for (const StreamCase& c : streams) {
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
      Keys keys;
      std::string got = keys.feed(std::string_view(c.bytes).substr(0, cut));
      got += keys.feed(std::string_view(c.bytes).substr(cut));
      got += keys.esc_timeout();
      EXPECT_EQ(shown_bytes(got), shown_bytes(c.keys)) << c.name << ", cut at " << cut;
    }
    Keys bytewise;
    std::string got;
    for (const char b : c.bytes) got += bytewise.feed(std::string_view(&b, 1));
    got += bytewise.esc_timeout();
    EXPECT_EQ(shown_bytes(got), shown_bytes(c.keys)) << c.name << ", byte by byte";
  }
}

// The Esc wait may pass inside an answer, on a slow link: what can only be an answer waits for
// its rest; what may be a key is one.
TEST(TerminalReplies, EscWaitInsideAnAnswerKeepsWaitingForItsRest) {
  struct Case {
    std::string before_wait, after_wait;
    std::string keys;
    bool pending_at_wait;  // the device waits on the Esc wait
  };
  const std::vector<Case> cases = {
      {"\x1bP1$r0;38:2", "::10:20:30m\x1b\\" + xterm_attributes + "z", "z", false},
      {"\x1b[?64;1", ";2cz", "z", false},
      {"\x1bP1", "$r0m\x1b\\z", "z", false},
      {"\x1b", "z", "\x1bz", true},
      {"\x1bP", "z", std::string("\0\x19z", 3), true},
      {"\x1b[", "z", "z", true},
  };
  for (const Case& c : cases) {
    Keys keys;
    std::string got = keys.feed(c.before_wait);
    EXPECT_EQ(keys.replies.pending(), c.pending_at_wait) << shown_bytes(c.before_wait);
    got += keys.esc_timeout();
    got += keys.feed(c.after_wait);
    got += keys.esc_timeout();
    EXPECT_EQ(shown_bytes(got), shown_bytes(c.keys))
        << shown_bytes(c.before_wait) << " | " << shown_bytes(c.after_wait);
  }
}

// Something shaped like an answer that never ends is not held for ever: it is given up and
// what follows it is typed keys.
TEST(TerminalReplies, EndlessControlStringIsGivenUp) {
  TerminalReplies replies;
  replies.expect();
  std::string through = replies.feed("\x1bP1$r" + std::string(600, '0'));
  through += replies.feed("k");
  EXPECT_EQ(through.back(), 'k');
  EXPECT_FALSE(replies.pending());
}

// Every answer a terminal gives to the start-up questions, as xterm and kitty gave them.
struct Answer {
  const char* name;
  std::string bytes;
};
const Answer all_answers[] = {
    {"DA1", xterm_attributes},
    {"DA2", "\x1b[>41;379;0c"},
    {"XTVERSION", "\x1bP>|XTerm(379)\x1b\\"},
    {"DECRQSS", xterm_status},
    {"DECRQM", "\x1b[?2026;2$y"},
    {"kitty keyboard", "\x1b[?0u"},
};

// The answers came, each read as what it is.
void expect_all_taken(const TerminalReplies& replies, const std::string& context) {
  const vt::TerminalAnswers& got = replies.answers();
  EXPECT_EQ(got.primary, "64;1;2;6;9;15;16;17;18;21;22;28") << context;
  EXPECT_EQ(got.secondary, "41;379;0") << context;
  EXPECT_EQ(got.version, "XTerm(379)") << context;
  EXPECT_EQ(got.pen, "1$r0;38:2::10:20:30m") << context;
  EXPECT_EQ(got.sync_updates, 2) << context;
  EXPECT_TRUE(got.kitty_keyboard) << context;
  EXPECT_EQ(replies.answer_count(), 6) << context;
}

// A multiplexer answers some questions itself and passes the rest on, so answers come in any
// order; reads cut them anywhere; keys come between them. Every order of the six, with a key
// after each, cut at every byte.
TEST(TerminalReplies, AnswersInEveryOrderAndSplitAreTakenOut) {
  std::vector<std::size_t> order = {0, 1, 2, 3, 4, 5};
  int orders = 0;
  do {
    std::string bytes;
    std::string keys;
    std::string context = "order:";
    for (const std::size_t i : order) {
      bytes += all_answers[i].bytes + static_cast<char>('a' + i);
      keys += static_cast<char>('a' + i);
      context += std::string(" ") + all_answers[i].name;
    }
    // The cuts of one order in six, so that every cut point of every answer is met.
    for (std::size_t cut = static_cast<std::size_t>(orders % 6); cut < bytes.size(); cut += 6) {
      Keys split;
      std::string got = split.feed(std::string_view(bytes).substr(0, cut));
      got += split.feed(std::string_view(bytes).substr(cut));
      got += split.esc_timeout();
      EXPECT_EQ(shown_bytes(got), shown_bytes(keys)) << context << ", cut at " << cut;
      expect_all_taken(split.replies, context + ", cut at " + std::to_string(cut));
    }
    Keys bytewise;
    std::string got;
    for (const char b : bytes) got += bytewise.feed(std::string_view(&b, 1));
    EXPECT_EQ(shown_bytes(got), shown_bytes(keys)) << context << ", byte by byte";
    expect_all_taken(bytewise.replies, context + ", byte by byte");
    ++orders;
  } while (std::next_permutation(order.begin(), order.end()));
  EXPECT_EQ(orders, 720);
}

// Seconds later, after keys and the Esc wait, an answer is still taken out, and Esc stays Esc.
TEST(TerminalReplies, LateAnswersAreStillTakenOut) {
  Keys keys;
  std::string got = keys.feed(xterm_attributes + "q\x1b");
  got += keys.esc_timeout();
  for (const Answer& answer : all_answers) got += keys.feed(answer.bytes + "z");
  EXPECT_EQ(shown_bytes(got), shown_bytes("q\x1bzzzzzz"));
  EXPECT_TRUE(keys.replies.answers().kitty_keyboard);
  EXPECT_EQ(keys.replies.answers().version, "XTerm(379)");
}

TEST(TerminalReplies, WithoutAQueryEveryByteIsPassedOn) {
  TerminalReplies replies;
  const std::string bytes = "\x1b" + xterm_status + xterm_attributes + "\x1b";
  EXPECT_EQ(shown_bytes(replies.feed(bytes)), shown_bytes(bytes));
  EXPECT_FALSE(replies.pending());
}

}  // namespace
