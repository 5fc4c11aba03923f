// The terminal device for real: the echo program runs in a pseudo-terminal, keys are typed
// into it, and what it draws is read back through libvterm.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/pty_screen.h"
#include "vt/cell_checks.h"

namespace {

using terminal_testing::ColorMode;
using terminal_testing::colour_error;
using terminal_testing::Seen;
using testing_support::Answers;
using testing_support::Hangup;
using testing_support::Launch;
using testing_support::PtyScreen;
using testing_support::VtermScreen;

VTermKey function_key(int n) { return static_cast<VTermKey>(VTERM_KEY_FUNCTION(n)); }

const std::string shell_prompt = "shell$ before the game";

Launch echo_program(std::string term = "xterm-256color", std::string colorterm = "truecolor",
                    std::string locale = "C.UTF-8", std::vector<std::string> arguments = {}) {
  Launch launch;
  launch.program = PTY_ECHO_PROGRAM;
  launch.arguments = std::move(arguments);
  launch.environment = {{"TERM", std::move(term)},
                        {"COLORTERM", std::move(colorterm)},
                        {"LC_ALL", std::move(locale)}};
  launch.before = shell_prompt;
  return launch;
}

// The echo program's window fills the screen; its frame corners show it is drawn.
bool drawn_at(const VtermScreen& vt, int row, int col) {
  return vt.ch(row, col) == U'\u250C' && vt.ch(row + 24, col + 79) == U'\u2518';
}

std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The echo line: "<count>: <key characters>".
std::string echo_line(const VtermScreen& vt, int origin_row = 0, int origin_col = 0) {
  return trimmed(vt.text(origin_row + 12, origin_col + 1, 78));
}

void expect_restored(PtyScreen& session, const char* how) {
  const termios now = session.modes();
  const termios& before = session.modes_at_start();
  EXPECT_EQ(now.c_iflag, before.c_iflag) << how;
  EXPECT_EQ(now.c_oflag, before.c_oflag) << how;
  EXPECT_EQ(now.c_lflag, before.c_lflag) << how;
  EXPECT_EQ(now.c_cflag, before.c_cflag) << how;
  EXPECT_EQ(now.c_cc[VMIN], before.c_cc[VMIN]) << how;
  EXPECT_EQ(now.c_cc[VTIME], before.c_cc[VTIME]) << how;

  VtermScreen& vt = session.screen();
  EXPECT_FALSE(vt.alternate_screen()) << how;
  EXPECT_EQ(trimmed(vt.text(0)), shell_prompt) << how << ": the shell's screen is back";
  EXPECT_TRUE(vt.cursor_visible()) << how;
  EXPECT_EQ(vt.mouse_mode(), VTERM_PROP_MOUSE_NONE) << how << ": the mouse is still reported";
  // Autowrap is on again: the 81st character lands on the next row.
  vt.feed("\x1b[5;1H" + std::string(81, 'w'));
  EXPECT_EQ(vt.ch(5, 0), U'w') << how << ": autowrap is still off";
}

TEST(TerminalDevice, DrawsTheScreenInTheExactColours) {
  PtyScreen session(echo_program());
  ASSERT_TRUE(session.started());
  VtermScreen& vt = session.screen();
  ASSERT_TRUE(session.wait_until([&] { return drawn_at(vt, 0, 0); })) << vt.all_text();
  EXPECT_TRUE(vt.alternate_screen());
  EXPECT_EQ(vt.mouse_mode(), VTERM_PROP_MOUSE_CLICK) << "presses are reported";
  EXPECT_EQ(vt.text(0, 38, 4), "keys") << vt.text(0);
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < 16; ++fg) {
      const VTermScreenCell cell = vt.cell(2 + bg, 1 + fg * 2);
      // A glyph in its own background colour is sent as a blank, or erased.
      const bool hidden = fg == bg;
      EXPECT_EQ(cell.chars[0], hidden ? (cell.chars[0] == 0 ? 0u : U' ') : U'#');
      EXPECT_EQ(colour_error(vt, cell, bg << 4 | fg, ColorMode::truecolor,
                             hidden ? Seen::as_blank : Seen::everything),
                "");
    }
  }
  EXPECT_TRUE(vt.cell(10, 1).attrs.blink);
  EXPECT_EQ(vt.lines_scrolled(), 0);
  // Waiting for a key, the cursor shows at the window's cursor.
  EXPECT_TRUE(vt.cursor_visible());
  EXPECT_EQ(vt.cursor().row, 12);
  EXPECT_EQ(vt.cursor().col, 1);
}

struct TypedKey {
  std::string bytes;
  std::string echoed;
};

TEST(TerminalDevice, DecodesTypedKeysAndRestoresTheTerminalAtTheEnd) {
  PtyScreen session(echo_program());
  ASSERT_TRUE(session.started());
  VtermScreen& vt = session.screen();
  ASSERT_TRUE(session.wait_until([&] { return drawn_at(vt, 0, 0); })) << vt.all_text();

  // clang-format off
  const std::vector<TypedKey> literal_keys = {
      {"a", "97"}, {"\r", "13"}, {"\x03", "3"}, {"\x1a", "26"}, {"\x7f", "8"},
      {"\x08", "127"}, {"\x1b", "27"}, {"\x1b[A", "0:72"}, {"\x1bOB", "0:80"},
      {"\x1b[1;5D", "0:115"}, {"\x1b[5;5~", "0:132"}, {"\x1b[15;5~", "0:98"},
      {"\x1bOP", "0:59"}, {"\x1b[[A", "0:59"}, {"\x1b[24~", "0:134"}, {"\x1b[Z", "0:15"},
      {"\x1bx", "0:45"}, {"\x1b\x1b[A", "0:152"}, {"\x1b\x1b", "0:1"}, {"\xc3\xa9", "130"},
      {"\x1b[7^", "0:119"}, {"\x1b\t", "0:15"}, {"\n", "10"},
  };
  // clang-format on
  int count = 0;
  for (const TypedKey& key : literal_keys) {
    session.send(key.bytes);
    const std::string want = std::to_string(++count) + ": " + key.echoed;
    EXPECT_TRUE(session.wait_until([&] { return echo_line(vt) == want; }))
        << "typed " << key.bytes.size() << " bytes, want " << want << ", see " << echo_line(vt);
  }

  // Keys as libvterm encodes them.
  struct EncodedKey {
    VTermKey key;
    VTermModifier mod;
    std::string echoed;
  };
  const std::vector<EncodedKey> encoded_keys = {
      {VTERM_KEY_UP, VTERM_MOD_NONE, "0:72"},     {VTERM_KEY_HOME, VTERM_MOD_NONE, "0:71"},
      {VTERM_KEY_END, VTERM_MOD_CTRL, "0:117"},   {VTERM_KEY_PAGEDOWN, VTERM_MOD_CTRL, "0:118"},
      {VTERM_KEY_DEL, VTERM_MOD_NONE, "0:83"},    {VTERM_KEY_INS, VTERM_MOD_ALT, "0:162"},
      {function_key(5), VTERM_MOD_CTRL, "0:98"},  {function_key(12), VTERM_MOD_SHIFT, "0:136"},
      {function_key(1), VTERM_MOD_ALT, "0:104"},  {VTERM_KEY_BACKSPACE, VTERM_MOD_CTRL, "127"},
      {VTERM_KEY_BACKSPACE, VTERM_MOD_NONE, "8"}, {VTERM_KEY_TAB, VTERM_MOD_SHIFT, "0:15"},
      {VTERM_KEY_ENTER, VTERM_MOD_NONE, "13"},    {VTERM_KEY_ESCAPE, VTERM_MOD_NONE, "27"},
  };
  for (const EncodedKey& key : encoded_keys) {
    session.type_key(key.key, key.mod);
    const std::string want = std::to_string(++count) + ": " + key.echoed;
    EXPECT_TRUE(session.wait_until([&] { return echo_line(vt) == want; }))
        << "want " << want << ", see " << echo_line(vt);
  }
  session.type_char('q', VTERM_MOD_ALT);
  const std::string want = std::to_string(++count) + ": 0:16";
  EXPECT_TRUE(session.wait_until([&] { return echo_line(vt) == want; })) << echo_line(vt);

  session.send("\x11");
  const auto status = session.wait_for_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  expect_restored(session, "after Ctrl+Q");
  // restore() and then the destructor: the terminal is put back once.
  const std::string& out = session.output();
  EXPECT_EQ(out.find("\x1b[?1049l"), out.rfind("\x1b[?1049l"));
}

// libvterm reports clicks in the SGR form when asked for it, and in the old form otherwise.
TEST(TerminalDevice, ClicksArriveAsPressesOnTheCentredScreensCells) {
  PtyScreen session(echo_program());
  ASSERT_TRUE(session.started());
  VtermScreen& vt = session.screen();
  ASSERT_TRUE(session.wait_until([&] { return drawn_at(vt, 0, 0); })) << vt.all_text();
  EXPECT_NE(session.output().find("\x1b[?1006h"), std::string::npos);

  session.click(12, 40);
  EXPECT_TRUE(session.wait_until([&] { return echo_line(vt) == "1: press 12,40"; }))
      << echo_line(vt);
  session.click(12, 40, 3);  // the other button
  session.click(12, 40, 4);  // the wheel
  session.send("a");
  EXPECT_TRUE(session.wait_until([&] { return echo_line(vt) == "2: 97"; })) << echo_line(vt);

  session.resize(31, 100);  // the screen centred: origin row 3, column 10
  ASSERT_TRUE(session.wait_until([&] { return drawn_at(vt, 3, 10); })) << vt.all_text();
  session.click(3, 10);
  EXPECT_TRUE(session.wait_until([&] { return echo_line(vt, 3, 10) == "3: press 0,0"; }))
      << echo_line(vt, 3, 10);
  session.click(27, 89);
  EXPECT_TRUE(session.wait_until([&] { return echo_line(vt, 3, 10) == "4: press 24,79"; }))
      << echo_line(vt, 3, 10);
  session.click(2, 10);   // above the screen
  session.click(27, 90);  // right of it
  session.send("b");
  EXPECT_TRUE(session.wait_until([&] { return echo_line(vt, 3, 10) == "5: 98"; }))
      << echo_line(vt, 3, 10);
}

TEST(TerminalDevice, WithTheMouseOffNothingIsReported) {
  PtyScreen session(echo_program("xterm-256color", "truecolor", "C.UTF-8", {"--no-mouse"}));
  ASSERT_TRUE(session.started());
  VtermScreen& vt = session.screen();
  ASSERT_TRUE(session.wait_until([&] { return drawn_at(vt, 0, 0); })) << vt.all_text();
  EXPECT_EQ(vt.mouse_mode(), VTERM_PROP_MOUSE_NONE);
  session.click(12, 40);
  session.send("a");
  EXPECT_TRUE(session.wait_until([&] { return echo_line(vt) == "1: 97"; })) << echo_line(vt);
  EXPECT_EQ(session.output().find("\x1b[?1000"), std::string::npos);
  session.send("\x11");
  ASSERT_TRUE(session.wait_for_exit().has_value());
  expect_restored(session, "after Ctrl+Q without the mouse");
}

// A speaker that has gone quiet is let rest while the device waits for a key, and the keys
// read meanwhile come out as they were typed.
TEST(TerminalDevice, LetsTheSpeakerRestWhileItWaitsForAKey) {
  Launch launch = echo_program();
  launch.environment.push_back({"PTY_ECHO_RESTING_SPEAKER", "1"});
  PtyScreen session(launch);
  ASSERT_TRUE(session.started());
  VtermScreen& vt = session.screen();
  ASSERT_TRUE(session.wait_until([&] { return drawn_at(vt, 0, 0); })) << vt.all_text();
  int count = 0;
  for (const TypedKey& key :
       std::vector<TypedKey>{{"a", "97"}, {"\x1b[A", "0:72"}, {"\x1b", "27"}}) {
    session.settle(std::chrono::milliseconds(50));
    session.send(key.bytes);
    const std::string want = std::to_string(++count) + ": " + key.echoed + " (rested)";
    EXPECT_TRUE(session.wait_until([&] { return echo_line(vt) == want; }))
        << "want " << want << ", see " << echo_line(vt);
  }
  session.send("\x11");
  EXPECT_TRUE(session.wait_for_exit().has_value());
}

// Every signal whose default action ends the process (signal(7)), crash signals included:
// the terminal is given back first, and the program still dies of that signal.
std::vector<int> ending_signals() {
  std::vector<int> signals = {SIGTERM, SIGINT,  SIGHUP,  SIGQUIT, SIGABRT, SIGSEGV,   SIGBUS,
                              SIGFPE,  SIGILL,  SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                              SIGXCPU, SIGXFSZ, SIGSYS,  SIGTRAP, SIGIO};
#ifdef SIGPWR
  signals.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
  for (const int real_time : {SIGRTMIN, SIGRTMIN + 1, SIGRTMAX}) signals.push_back(real_time);
  return signals;
}

TEST(TerminalDevice, FatalSignalsRestoreTheTerminalAndEndTheProgram) {
  for (const int signal_number : ending_signals()) {
    PtyScreen session(echo_program());
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.wait_until([&] { return drawn_at(session.screen(), 0, 0); }));
    session.signal(signal_number);
    const auto status = session.wait_for_exit();
    ASSERT_TRUE(status.has_value()) << strsignal(signal_number);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal_number)
        << strsignal(signal_number) << ": status " << *status;
    expect_restored(session, strsignal(signal_number));
  }
}

// A fatal error that calls exit() with the device still open.
TEST(TerminalDevice, ExitWithTheDeviceOpenRestoresTheTerminal) {
  PtyScreen session(echo_program());
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.wait_until([&] { return drawn_at(session.screen(), 0, 0); }));
  session.send("\x18");
  const auto status = session.wait_for_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 4) << *status;
  expect_restored(session, "after exit()");
}

// Keys typed while the notice shows are typed blind: they are dropped.
TEST(TerminalDevice, TooSmallTerminalShowsNoticeAndDropsKeysUntilItFits) {
  PtyScreen session(echo_program());
  ASSERT_TRUE(session.started());
  VtermScreen& vt = session.screen();
  ASSERT_TRUE(session.wait_until([&] { return drawn_at(vt, 0, 0); }));

  session.resize(20, 70);
  const std::string notice = "enlarge the terminal to at least 80 \u00d7 25";
  ASSERT_TRUE(session.wait_until([&] { return vt.all_text().find(notice) != std::string::npos; }))
      << vt.all_text();
  session.send("a");
  session.settle(std::chrono::milliseconds(200));
  EXPECT_NE(vt.all_text().find(notice), std::string::npos) << "a key redrew the small screen";

  session.resize(31, 100);  // the screen centred: origin row 3, column 10
  EXPECT_TRUE(session.wait_until([&] { return drawn_at(vt, 3, 10); })) << vt.all_text();
  session.settle(std::chrono::milliseconds(200));
  EXPECT_EQ(echo_line(vt, 3, 10), "") << "a key typed behind the notice was taken";
  session.send("b");
  EXPECT_TRUE(session.wait_until([&] { return echo_line(vt, 3, 10) == "1: 98"; })) << vt.all_text();
  EXPECT_EQ(vt.text(0), std::string(100, ' '));
  EXPECT_EQ(vt.text(15, 0, 10), std::string(10, ' '));
  EXPECT_EQ(vt.cursor().row, 15);
  EXPECT_EQ(vt.cursor().col, 11);
}

TEST(TerminalDevice, RedrawsInFullWhenContinued) {
  PtyScreen session(echo_program());
  ASSERT_TRUE(session.started());
  VtermScreen& vt = session.screen();
  ASSERT_TRUE(session.wait_until([&] { return drawn_at(vt, 0, 0); }));
  vt.feed("\x1b[2J");  // as if another program had drawn over the screen meanwhile
  session.signal(SIGCONT);
  EXPECT_TRUE(session.wait_until([&] { return drawn_at(vt, 0, 0); })) << vt.all_text();
  session.send("b");
  EXPECT_TRUE(session.wait_until([&] { return echo_line(vt) == "1: 98"; })) << echo_line(vt);
}

// forkpty puts the program in its own session, an orphaned process group that the kernel
// does not stop: what shows is the terminal put back and then taken again.
TEST(TerminalDevice, StopSignalPutsTheTerminalBackAndResumes) {
  PtyScreen session(echo_program());
  ASSERT_TRUE(session.started());
  VtermScreen& vt = session.screen();
  ASSERT_TRUE(session.wait_until([&] { return drawn_at(vt, 0, 0); }));
  const std::size_t before = session.output().size();
  session.signal(SIGTSTP);
  ASSERT_TRUE(session.wait_until([&] {
    return session.output().find("\x1b[?1049l", before) != std::string::npos &&
           drawn_at(vt, 0, 0) && vt.alternate_screen();
  })) << vt.all_text();
  const termios modes = session.modes();
  EXPECT_EQ(modes.c_lflag & (ICANON | ECHO | ISIG), 0u) << "raw mode again";
  const std::size_t mouse_off = session.output().find("\x1b[?1000l", before);
  EXPECT_NE(mouse_off, std::string::npos) << "the mouse was not given back for the stop";
  EXPECT_NE(session.output().find("\x1b[?1000h", mouse_off), std::string::npos);
  EXPECT_EQ(vt.mouse_mode(), VTERM_PROP_MOUSE_CLICK) << "reported again after the stop";
  session.send("c");
  EXPECT_TRUE(session.wait_until([&] { return echo_line(vt) == "1: 99"; })) << echo_line(vt);
}

// --- the kitty keyboard protocol ----------------------------------------------------------

constexpr std::string_view kitty_push = "\x1b[>1u";
constexpr std::string_view kitty_pop = "\x1b[<u";

// libvterm with the kitty keyboard's answer added (kitty and foot answer CSI ? 0 u), which
// comes beside libvterm's own answers, in whichever order the reads bring them.
void answer_as_kitty(PtyScreen& session) {
  ASSERT_TRUE(
      session.wait_until([&] { return session.output().find("\x1b[?u") != std::string::npos; }));
  session.send("\x1b[?0u");
  ASSERT_TRUE(session.wait_until([&] {
    return session.output().find(kitty_push) != std::string::npos;
  })) << "the keyboard mode was not pushed";
}

// What was pushed last was popped, before the alternate screen went (a stack per screen).
std::string kitty_mode_left(const std::string& out) {
  const std::size_t push = out.rfind(kitty_push);
  const std::size_t pop = out.rfind(kitty_pop);
  const std::size_t leave = out.rfind("\x1b[?1049l");
  if (pop == std::string::npos || pop < push) return "not popped after the last push";
  if (leave == std::string::npos || leave < pop) return "popped after the alternate screen";
  return "";
}

// Esc, Alt and Ctrl with a key arrive as CSI ... u: no wait, no guess.
TEST(TerminalDevice, KittyKeyboardTerminalSendsEveryKeyUnambiguously) {
  PtyScreen session(echo_program());
  ASSERT_TRUE(session.started());
  VtermScreen& vt = session.screen();
  answer_as_kitty(session);
  ASSERT_TRUE(session.wait_until([&] { return drawn_at(vt, 0, 0); }));
  struct Key {
    const char* bytes;
    const char* echoed;
  };
  const Key keys[] = {
      {"\x1b[27u", "27"}, {"\x1b[109;3u", "0:50"}, {"\x1b[99;5u", "3"},    {"\x1b[21~", "0:68"},
      {"\x1b[A", "0:72"}, {"\x1b[D", "0:75"},      {"\x1b[1;5C", "0:116"}, {"x", "120"},
  };
  int count = 0;
  for (const Key& key : keys) {
    session.send(key.bytes);
    const std::string want = std::to_string(++count) + ": " + key.echoed;
    EXPECT_TRUE(session.wait_until([&] { return echo_line(vt) == want; }))
        << "want " << want << ", see " << echo_line(vt);
  }
  // An Esc and a letter in one read, as when the game is busy: two keys, not Alt+M.
  session.send("\x1b[27um");
  count += 2;
  EXPECT_TRUE(session.wait_until([&] { return echo_line(vt) == std::to_string(count) + ": 109"; }))
      << echo_line(vt);
  session.send("\x11");
  ASSERT_TRUE(session.wait_for_exit().has_value());
  EXPECT_EQ(kitty_mode_left(session.output()), "");
  EXPECT_EQ(session.output().find(kitty_push), session.output().rfind(kitty_push))
      << "pushed twice";
}

// Every way the terminal is given back pops the mode; a stop pops it and the return pushes it
// again.
TEST(TerminalDevice, KittyKeyboardIsPoppedOnEveryWayOut) {
  struct Way {
    const char* name;
    std::function<void(PtyScreen&)> leave;
  };
  const Way ways[] = {
      {"quit", [](PtyScreen& s) { s.send("\x11"); }},
      {"exit() with the device open", [](PtyScreen& s) { s.send("\x18"); }},
      {"SIGTERM", [](PtyScreen& s) { s.signal(SIGTERM); }},
      {"SIGHUP", [](PtyScreen& s) { s.signal(SIGHUP); }},
      {"SIGSEGV", [](PtyScreen& s) { s.signal(SIGSEGV); }},
  };
  for (const Way& way : ways) {
    PtyScreen session(echo_program());
    ASSERT_TRUE(session.started());
    answer_as_kitty(session);
    ASSERT_TRUE(session.wait_until([&] { return drawn_at(session.screen(), 0, 0); }));
    way.leave(session);
    ASSERT_TRUE(session.wait_for_exit().has_value()) << way.name;
    EXPECT_EQ(kitty_mode_left(session.output()), "") << way.name;
    expect_restored(session, way.name);
  }

  PtyScreen session(echo_program());
  ASSERT_TRUE(session.started());
  VtermScreen& vt = session.screen();
  answer_as_kitty(session);
  ASSERT_TRUE(session.wait_until([&] { return drawn_at(vt, 0, 0); }));
  const std::size_t before = session.output().size();
  session.signal(SIGTSTP);
  ASSERT_TRUE(session.wait_until([&] {
    return session.output().find("\x1b[?1049h", before) != std::string::npos && drawn_at(vt, 0, 0);
  })) << vt.all_text();
  const std::string& out = session.output();
  const std::size_t popped = out.find(kitty_pop, before);
  EXPECT_NE(popped, std::string::npos) << "not popped for the stop";
  EXPECT_LT(popped, out.find("\x1b[?1049l", before)) << "popped after the alternate screen went";
  EXPECT_NE(out.find(kitty_push, popped), std::string::npos) << "not pushed again on return";
  session.send("\x1b[27u");
  EXPECT_TRUE(session.wait_until([&] { return echo_line(vt) == "1: 27"; })) << echo_line(vt);
  session.send("\x11");
  ASSERT_TRUE(session.wait_for_exit().has_value());
  EXPECT_EQ(kitty_mode_left(session.output()), "");
}

// A terminal that does not answer CSI ? u is never told to push or pop.
TEST(TerminalDevice, WithoutTheKittyAnswerTheKeyboardIsLeftAlone) {
  PtyScreen session(echo_program());
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.wait_until([&] { return drawn_at(session.screen(), 0, 0); }));
  session.send("\x11");
  ASSERT_TRUE(session.wait_for_exit().has_value());
  EXPECT_NE(session.output().find("\x1b[?u"), std::string::npos) << "not asked";
  EXPECT_EQ(session.output().find(kitty_push), std::string::npos);
  EXPECT_EQ(session.output().find(kitty_pop), std::string::npos);
}

TEST(TerminalDevice, HangUpEndsTheProgramAsClosedInput) {
  Launch launch = echo_program();
  launch.hangup = Hangup::ignored;  // as under nohup: the read error must end it
  PtyScreen session(launch);
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.wait_until([&] { return drawn_at(session.screen(), 0, 0); }));
  session.hang_up();
  const auto status = session.wait_for_exit();
  ASSERT_TRUE(status.has_value()) << "the program hangs after the terminal went away";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 3) << *status;
}

struct ModeCase {
  std::string term, colorterm;
  Answers answers;
  bool asked;  // the colour query went out
  ColorMode mode;
  bool alternate_screen;
  int light_blue_index;  // how PC colour 9 shows, where it is a palette colour
  bool light_blue_bold;
};

// Where the environment leaves the colour depth open, the terminal is asked; libvterm answers
// the query as xterm does, tmux and GNU screen answer only the device attributes.
TEST(TerminalDevice, ColourDepthAndScreenFollowTheTerminalType) {
  const std::vector<ModeCase> cases = {
      {"xterm", "", Answers::libvterm, true, ColorMode::truecolor, true, -1, false},
      {"xterm", "", Answers::device_attributes_only, true, ColorMode::ansi16, true, 12, false},
      {"xterm", "", Answers::none, true, ColorMode::ansi16, true, 12, false},
      {"xterm-256color", "", Answers::device_attributes_only, true, ColorMode::palette256, true, 63,
       false},
      {"xterm-direct", "", Answers::libvterm, false, ColorMode::truecolor, true, -1, false},
      {"xterm", "24bit", Answers::libvterm, false, ColorMode::truecolor, true, -1, false},
      {"linux", "truecolor", Answers::libvterm, false, ColorMode::linux_console, false, 4, true},
  };
  for (const ModeCase& c : cases) {
    Launch launch = echo_program(c.term, c.colorterm);
    launch.answers = c.answers;
    PtyScreen session(launch);
    const std::string name =
        c.term + " " + c.colorterm + " answers " + std::to_string(static_cast<int>(c.answers));
    ASSERT_TRUE(session.started());
    VtermScreen& vt = session.screen();
    ASSERT_TRUE(session.wait_until([&] { return drawn_at(vt, 0, 0); })) << name;
    EXPECT_EQ(session.output().find("\x1bP$qm") != std::string::npos, c.asked) << name;
    EXPECT_EQ(vt.alternate_screen(), c.alternate_screen) << name;
    // The Linux console reports the mouse only in the old form: it is not asked to.
    EXPECT_EQ(vt.mouse_mode(),
              c.mode == ColorMode::linux_console ? VTERM_PROP_MOUSE_NONE : VTERM_PROP_MOUSE_CLICK)
        << name;
    const VTermScreenCell light_blue = vt.cell(2, 1 + 9 * 2);
    EXPECT_EQ(colour_error(vt, light_blue, 0x09, c.mode), "") << name;
    VTermColor fg = light_blue.fg;
    if (c.light_blue_index >= 0) {
      EXPECT_TRUE(VTERM_COLOR_IS_INDEXED(&fg)) << name;
      EXPECT_EQ(fg.indexed.idx, c.light_blue_index) << name;
    }
    EXPECT_EQ(bool(light_blue.attrs.bold), c.light_blue_bold) << name;
    // No answer came in as a key.
    EXPECT_EQ(echo_line(vt), "") << name;
    session.send("\x11");
    const auto status = session.wait_for_exit();
    ASSERT_TRUE(status.has_value()) << name;
    EXPECT_TRUE(vt.cursor_visible()) << name;
    if (!c.alternate_screen) {
      EXPECT_EQ(trimmed(vt.all_text()).find_first_not_of(" \n"), std::string::npos)
          << name << ": the screen is cleared on the way out\n"
          << vt.all_text();
    }
  }
}

// Runs the program with the given standard input and output; returns status and stderr.
std::pair<int, std::string> run_without_terminal(bool stdin_is_terminal) {
  int err[2], out[2];
  EXPECT_EQ(::pipe(err), 0);
  EXPECT_EQ(::pipe(out), 0);
  int master = -1, slave = -1;
  if (stdin_is_terminal) {
    EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = stdin_is_terminal ? slave : ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::execl(PTY_ECHO_PROGRAM, PTY_ECHO_PROGRAM, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(err[1]);
  ::close(out[1]);
  if (slave >= 0) ::close(slave);
  std::string error_text, output_text;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(err[0], buffer, sizeof buffer)) > 0)
    error_text.append(buffer, static_cast<std::size_t>(n));
  while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
    output_text.append(buffer, static_cast<std::size_t>(n));
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(err[0]);
  ::close(out[0]);
  if (master >= 0) {
    // Nothing reached the terminal either.
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    EXPECT_LE(::read(master, buffer, sizeof buffer), 0);
    ::close(master);
  }
  EXPECT_EQ(output_text, "");
  return {status, error_text};
}

TEST(TerminalDevice, RefusesToOpenWithoutATerminal) {
  for (const bool stdin_is_terminal : {false, true}) {
    const auto [status, error] = run_without_terminal(stdin_is_terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(error, stdin_is_terminal ? "pty_echo_program: standard output is not a terminal\n"
                                       : "pty_echo_program: standard input is not a terminal\n");
  }
}

}  // namespace
