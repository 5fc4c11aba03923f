#include "vt/key_decoder.h"

#include "console/pointer_press.h"

#include <gtest/gtest.h>

#include "tty/locale_charset.h"

#include <string>
#include <string_view>
#include <vector>

#include "support/key_spelling.h"
#include "support/shown_bytes.h"

namespace {

using vt::KeyDecoder;
using namespace std::string_literals;

using testing_support::shown_bytes;

std::string drain(KeyDecoder& decoder) {
  std::string keys;
  while (decoder.has_key()) keys += testing_support::script_chars(decoder.next_key());
  return keys;
}

std::string decode(std::string_view bytes, std::uint8_t erase = 0x7F) {
  KeyDecoder decoder(erase);
  decoder.feed(bytes);
  return drain(decoder);
}

std::string ext(int scan) { return "\0"s + static_cast<char>(scan); }

struct Case {
  std::string bytes;
  std::string keys;  // PC key characters
};

// Every family of sequence the terminals in use send, and the PC key it stands for.
const std::vector<Case> sequences = {
    // Ordinary keys; Enter is CR, Ctrl+J (LF) the PC's character 10, Ctrl+letters their
    // control codes.
    // clang-format off
    {"a", "a"}, {"Z", "Z"}, {"\r", "\r"}, {"\n", "\n"}, {"\t", "\t"}, {"\x03", "\x03"},
    {"\x1a", "\x1a"}, {"\0"s, ext(3)},
    // Arrows, CSI and SS3.
    {"\x1b[A", ext(72)}, {"\x1b[B", ext(80)}, {"\x1b[C", ext(77)}, {"\x1b[D", ext(75)},
    {"\x1bOA", ext(72)}, {"\x1bOB", ext(80)}, {"\x1bOC", ext(77)}, {"\x1bOD", ext(75)},
    // Home and End in all their forms.
    {"\x1b[H", ext(71)}, {"\x1b[F", ext(79)}, {"\x1bOH", ext(71)}, {"\x1bOF", ext(79)},
    {"\x1b[1~", ext(71)}, {"\x1b[4~", ext(79)}, {"\x1b[7~", ext(71)}, {"\x1b[8~", ext(79)},
    {"\x1b[2~", ext(82)}, {"\x1b[3~", ext(83)}, {"\x1b[5~", ext(73)}, {"\x1b[6~", ext(81)},
    // F1-F12: SS3 P-S, the Linux console's CSI [A-[E, rxvt's CSI 11~-14~, and CSI 15~-24~.
    {"\x1bOP", ext(59)}, {"\x1bOQ", ext(60)}, {"\x1bOR", ext(61)}, {"\x1bOS", ext(62)},
    {"\x1b[[A", ext(59)}, {"\x1b[[B", ext(60)}, {"\x1b[[C", ext(61)}, {"\x1b[[D", ext(62)},
    {"\x1b[[E", ext(63)},
    {"\x1b[11~", ext(59)}, {"\x1b[12~", ext(60)}, {"\x1b[13~", ext(61)}, {"\x1b[14~", ext(62)},
    {"\x1b[15~", ext(63)}, {"\x1b[17~", ext(64)}, {"\x1b[18~", ext(65)}, {"\x1b[19~", ext(66)},
    {"\x1b[20~", ext(67)}, {"\x1b[21~", ext(68)}, {"\x1b[23~", ext(133)}, {"\x1b[24~", ext(134)},
    // xterm modifiers on letter keys: CSI 1;m X.
    {"\x1b[1;5D", ext(115)}, {"\x1b[1;5C", ext(116)}, {"\x1b[1;5A", ext(141)},
    {"\x1b[1;5B", ext(145)}, {"\x1b[1;5H", ext(119)}, {"\x1b[1;5F", ext(117)},
    {"\x1b[1;3A", ext(152)}, {"\x1b[1;3B", ext(160)}, {"\x1b[1;3C", ext(157)},
    {"\x1b[1;3D", ext(155)}, {"\x1b[1;3H", ext(151)}, {"\x1b[1;3F", ext(159)},
    // Shift with a cursor key is the plain key; Alt beats Ctrl, Ctrl beats Shift; Meta is Alt.
    {"\x1b[1;2A", ext(72)}, {"\x1b[1;2H", ext(71)}, {"\x1b[1;7A", ext(152)},
    {"\x1b[1;6D", ext(115)}, {"\x1b[1;9C", ext(157)},
    // ... and on tilde keys: CSI n;m ~.
    {"\x1b[5;5~", ext(132)}, {"\x1b[6;5~", ext(118)}, {"\x1b[2;5~", ext(146)},
    {"\x1b[3;5~", ext(147)}, {"\x1b[5;3~", ext(153)}, {"\x1b[6;3~", ext(161)},
    {"\x1b[2;3~", ext(162)}, {"\x1b[3;3~", ext(163)}, {"\x1b[5;2~", ext(73)},
    {"\x1b[3;2~", ext(83)},
    // Function keys with modifiers: CSI 1;m P, CSI n;m ~, SS3 1;m P, SS3 m P.
    {"\x1b[1;2P", ext(84)}, {"\x1b[1;5Q", ext(95)}, {"\x1b[1;3S", ext(107)},
    {"\x1b[15;5~", ext(98)}, {"\x1b[15;2~", ext(88)}, {"\x1b[21;3~", ext(113)},
    {"\x1b[23;2~", ext(135)}, {"\x1b[24;2~", ext(136)}, {"\x1b[23;5~", ext(137)},
    {"\x1b[24;5~", ext(138)}, {"\x1b[23;3~", ext(139)}, {"\x1b[24;3~", ext(140)},
    {"\x1bO1;2P", ext(84)}, {"\x1bO2P", ext(84)}, {"\x1bO5R", ext(96)}, {"\x1bO3S", ext(107)},
    // rxvt: ^ is Ctrl, $ is Shift, @ both; CSI a-d Shift+arrows, SS3 a-d Ctrl+arrows.
    {"\x1b[15^", ext(98)}, {"\x1b[11^", ext(94)}, {"\x1b[24^", ext(138)},
    {"\x1b[7^", ext(119)}, {"\x1b[8^", ext(117)}, {"\x1b[5^", ext(132)}, {"\x1b[6^", ext(118)},
    {"\x1b[2^", ext(146)}, {"\x1b[3^", ext(147)}, {"\x1b[2$", ext(82)}, {"\x1b[7$", ext(71)},
    {"\x1b[11$", ext(84)}, {"\x1b[23$", ext(135)}, {"\x1b[2@", ext(146)},
    {"\x1b[a", ext(72)}, {"\x1b[b", ext(80)}, {"\x1b[c", ext(77)}, {"\x1b[d", ext(75)},
    {"\x1bOa", ext(141)}, {"\x1bOb", ext(145)}, {"\x1bOc", ext(116)}, {"\x1bOd", ext(115)},
    // F13-F20 are Shift+F3 to Shift+F10 on the Linux console and rxvt.
    {"\x1b[25~", ext(86)}, {"\x1b[26~", ext(87)}, {"\x1b[28~", ext(88)}, {"\x1b[34~", ext(93)},
    // Shift+Tab; the Linux console sends ESC Tab.
    {"\x1b[Z", ext(15)}, {"\x1b\t", ext(15)},
    // Alt as an ESC prefix: letters (either case), digits, Esc, and rxvt's ESC ESC sequences.
    {"\x1bq", ext(16)}, {"\x1bp", ext(25)}, {"\x1b" "a", ext(30)}, {"\x1bl", ext(38)},
    {"\x1bz", ext(44)}, {"\x1bm", ext(50)}, {"\x1bQ", ext(16)}, {"\x1bX", ext(45)},
    {"\x1b" "1", ext(120)}, {"\x1b" "9", ext(128)}, {"\x1b" "0", ext(129)},
    {"\x1b\x1b[A", ext(152)}, {"\x1b\x1b[D", ext(155)}, {"\x1b\x1b[5~", ext(153)},
    {"\x1b\x1bOP", ext(104)}, {"\x1b\x1b[[A", ext(104)}, {"\x1b\x1bx", ext(1) + "x"},
    // libvterm's Ctrl+Backspace and Ctrl+letters in CSI u.
    {"\x1b[127;5u", "\x7f"}, {"\x1b[105;5u", "\x09"},
    // The kitty keyboard protocol, "disambiguate escape codes": Esc, Alt+letters and digits
    // (Shift or Ctrl with them too), Ctrl+letters, Enter, Tab and Backspace with modifiers,
    // and the keypad's own numbers; F10 and the arrows come as in xterm.
    {"\x1b[27u", "\x1b"}, {"\x1b[27;3u", ext(1)}, {"\x1b[109;3u", ext(50)},
    {"\x1b[109;4u", ext(50)}, {"\x1b[109;7u", ext(50)}, {"\x1b[49;3u", ext(120)},
    {"\x1b[99;5u", "\x03"}, {"\x1b[99;6u", "\x03"}, {"\x1b[122;5u", "\x1a"},
    {"\x1b[13;5u", "\n"}, {"\x1b[13;2u", "\r"}, {"\x1b[9;2u", ext(15)}, {"\x1b[9;5u", "\t"},
    {"\x1b[127;2u", "\x08"}, {"\x1b[97;2u", "A"}, {"\x1b[49;5u", ""}, {"\x1b[91;5u", ""},
    {"\x1b[57399u", "0"}, {"\x1b[57408u", "9"}, {"\x1b[57413u", "+"}, {"\x1b[57414u", "\r"},
    {"\x1b[57417u", ext(75)}, {"\x1b[57419u", ext(72)}, {"\x1b[57420;5u", ext(145)},
    {"\x1b[57423u", ext(71)}, {"\x1b[57426u", ext(83)}, {"\x1b[57427u", ""},
    {"\x1b[57428u", ""}, {"\x1b[99;5:1u", ""},
    // UTF-8 letters the PC has arrive as code page 437; others are dropped.
    {"\xc3\xa9", "\x82"}, {"\xc3\xbc", "\x81"}, {"\xc3\x9f", "\xe1"}, {"\xc2\xbd", "\xab"},
    {"\xc3\x85", "\x8f"}, {"\xe2\x82\xac", ""}, {"\xe6\x97\xa5", ""},
    {"\xf0\x9f\x98\x80", ""}, {"\xff", ""}, {"\x80", ""},
    // Sequences no PC key matches are dropped whole, and what follows still decodes.
    {"\x1b[99~a", "a"}, {"\x1b[?1;2c", ""}, {"\x1b[1;5E", ""}, {"\x1b[E", ""},
    {"\x1b[200~", ""}, {"\x1b[1 q", ""}, {"\x1b[1/Aa", "a"}, {"\x1b[3A", ""},
    {"\x1b[1;2;3A", ""},
    {"\x1b[[Z", ""}, {"\x1bOZ", ""}, {"\x1b]", ""}, {"\x1b\x01", ""}, {"\x1b\xc3\xa9", ""},
    {"\x1b[127;3u", ""}, {"\x1b[5:3~", ""},
    // A stray byte inside a sequence ends it; a broken UTF-8 character gives way to the next.
    {"\x1b[1\x1b[B", ext(80)}, {"\x1b[\x03", "\x03"}, {"\xc3" "a", "a"},
    // Several keys in one read.
    {"ab\x1b[Ac\x1bOP\xc3\xa9", "ab" + ext(72) + "c" + ext(59) + "\x82"},
    // With the kitty keyboard, an Esc and a letter read together stay two keys.
    {"\x1b[27um\x1b[27u\x1b[27;3u", "\x1bm\x1b" + ext(1)},
    // Recorded through xterm 379 running GNU screen 4.9 (TERM=xterm outside, screen inside):
    // arrows, Home, End and F10. Alt+q came as "ñ" in UTF-8: screen does not pass CSI ?1036h
    // on, so xterm sets the eighth bit for Alt. A typed "ñ" is the same bytes, so it stays
    // the character.
    {"\x1b[A", ext(72)}, {"\x1b[B", ext(80)}, {"\x1b[C", ext(77)}, {"\x1b[D", ext(75)},
    {"\x1b[1~", ext(71)}, {"\x1b[4~", ext(79)}, {"\x1b[21~", ext(68)}, {"\xc3\xb1", "\xa4"},
};
// clang-format on

TEST(KeyDecoder, DecodesEveryFamilyOfSequence) {
  for (const Case& c : sequences) {
    EXPECT_EQ(shown_bytes(decode(c.bytes)), shown_bytes(c.keys))
        << "bytes: " << shown_bytes(c.bytes);
  }
}

// Reads may cut a sequence anywhere: every cut gives the same keys as one whole read.
TEST(KeyDecoder, DecodesSequencesSplitAcrossFeeds) {
  for (const Case& c : sequences) {
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
      KeyDecoder decoder;
      decoder.feed(std::string_view(c.bytes).substr(0, cut));
      std::string keys = drain(decoder);
      decoder.feed(std::string_view(c.bytes).substr(cut));
      keys += drain(decoder);
      EXPECT_EQ(shown_bytes(keys), shown_bytes(c.keys))
          << "bytes: " << shown_bytes(c.bytes) << " cut at " << cut;
      EXPECT_FALSE(decoder.pending()) << shown_bytes(c.bytes);
    }
  }
}

TEST(KeyDecoder, FeedingOneByteAtATimeDecodesAllKeys) {
  std::string bytes, keys;
  for (const Case& c : sequences) {
    bytes += c.bytes;
    keys += c.keys;
  }
  KeyDecoder decoder;
  std::string decoded;
  for (char b : bytes) {
    decoder.feed(std::string_view(&b, 1));
    decoded += drain(decoder);
  }
  EXPECT_EQ(shown_bytes(decoded), shown_bytes(keys));
}

struct TimeoutCase {
  std::string before;  // fed before the Esc wait passes
  std::string keys_before;
  std::string keys_after_timeout;
};

TEST(KeyDecoder, EscWaitDecidesWhatAPendingPrefixMeans) {
  const std::vector<TimeoutCase> cases = {
      {"\x1b", "", "\x1b"},      // the Esc key
      {"a\x1b", "a", "\x1b"},    // Esc after another key in the same read
      {"\x1b\x1b", "", ext(1)},  // Alt+Esc
      {"\x1bO", "", ext(24)},    // Alt+O
      {"\x1b[", "", ""},         // the start of a CSI: nothing
      {"\x1b[1;", "", ""},
      {"\x1b[[", "", ""},
      {"\x1b\x1b[", "", ""},
      {"\xc3", "", ""},  // half a UTF-8 character
      {"\x1b[A\x1b", ext(72), "\x1b"},
  };
  for (const TimeoutCase& c : cases) {
    KeyDecoder decoder;
    decoder.feed(c.before);
    EXPECT_EQ(shown_bytes(drain(decoder)), shown_bytes(c.keys_before)) << shown_bytes(c.before);
    EXPECT_TRUE(decoder.pending()) << shown_bytes(c.before);
    decoder.esc_timeout();
    EXPECT_EQ(shown_bytes(drain(decoder)), shown_bytes(c.keys_after_timeout))
        << shown_bytes(c.before);
    EXPECT_FALSE(decoder.pending()) << shown_bytes(c.before);
  }
}

TEST(KeyDecoder, AfterTheEscWaitTheNextBytesStandAlone) {
  KeyDecoder decoder;
  decoder.feed("\x1b");
  decoder.esc_timeout();
  decoder.feed("[A");
  EXPECT_EQ(drain(decoder), "\x1b[A");
  decoder.esc_timeout();  // nothing pending: no effect
  EXPECT_FALSE(decoder.has_key());
}

TEST(KeyDecoder, BackspaceIsTheTerminalsEraseByteAndTheOtherIsCtrlBackspace) {
  struct BackspaceCase {
    std::uint8_t erase;
    std::string bytes;
    std::string keys;
  };
  const std::vector<BackspaceCase> cases = {
      {0x7F, "\x7f", "\x08"}, {0x7F, "\x08", "\x7f"},        {0x08, "\x08", "\x08"},
      {0x08, "\x7f", "\x7f"}, {0x7F, "\x1b[127;5u", "\x7f"}, {0x08, "\x1b[127;5u", "\x7f"},
  };
  for (const BackspaceCase& c : cases) {
    EXPECT_EQ(shown_bytes(decode(c.bytes, c.erase)), shown_bytes(c.keys))
        << "erase " << int{c.erase} << ", bytes " << shown_bytes(c.bytes);
  }
}

struct CharsetCase {
  const char* codeset;
  std::string bytes;
  std::string keys;
};

// In a single-byte charset each byte above 0x7F is one character, read in that charset and
// given as its code page 437 byte where the PC has it; sequences and ASCII are as ever.
TEST(KeyDecoder, SingleByteCharsetIsReadInThatCharset) {
  const std::vector<CharsetCase> cases = {
      {"ISO-8859-1", "\xe9", "\x82"},          // é
      {"ISO-8859-1", "\xfc\xdf", "\x81\xe1"},  // ü ß
      {"ISO-8859-1", "\xf1", "\xa4"},          // ñ, also Alt+q as an eighth bit
      {"ISO-8859-1", "\xa3\xbd", "\x9c\xab"},  // £ ½
      {"ISO-8859-1", "\xc3\xa9", ""},          // not UTF-8 é here but Ã ©: the PC has neither
      {"ISO-8859-1", "\xa4\x80", ""},          // ¤ and a C1 control: the PC has neither
      {"ISO-8859-1", "\x1b\xe9", ""},          // Alt+é: no PC key
      {"ISO-8859-1", "a\x1b[A\xe9", "a" + ext(72) + "\x82"},
      {"ISO-8859-15", "\xa4", ""},             // €
      {"ISO-8859-7", "\xe1\xf0", "\xe0\xe3"},  // Greek α π
      {"KOI8-R", "\xc1", ""},                  // Cyrillic а
  };
  for (const CharsetCase& c : cases) {
    const auto charset = tty::charset_of_codeset(c.codeset);
    ASSERT_TRUE(charset.upper_half.has_value()) << c.codeset << ": iconv does not know it";
    KeyDecoder decoder(0x7F, charset.upper_half);
    decoder.feed(c.bytes);
    EXPECT_EQ(shown_bytes(drain(decoder)), shown_bytes(c.keys))
        << c.codeset << ": " << shown_bytes(c.bytes);
    EXPECT_FALSE(decoder.pending()) << c.codeset << ": " << shown_bytes(c.bytes);
  }
}

// A runaway sequence (no key is this long) must neither be held without end nor leak its
// tail as keys.
TEST(KeyDecoder, RunawaySequenceIsDroppedToItsFinalByte) {
  const std::string runaway = "\x1b[" + std::string(100, '1') + "~x";
  KeyDecoder whole;
  whole.feed(runaway);
  EXPECT_EQ(drain(whole), "x");
  KeyDecoder bytewise;
  std::string keys;
  for (char b : runaway) {
    bytewise.feed(std::string_view(&b, 1));
    keys += drain(bytewise);
  }
  EXPECT_EQ(keys, "x");
  EXPECT_FALSE(bytewise.pending());
}

// --- mouse reports ---------------------------------------------------------------------------

// What comes out, key characters and pointer presses alike, as one list.
std::vector<int> drain_codes(KeyDecoder& decoder) {
  std::vector<int> codes;
  while (decoder.has_key()) {
    for (const int code : testing_support::script_codes(decoder.next_key())) codes.push_back(code);
  }
  return codes;
}

int press(int row, int col) { return console::pointer_code({row, col}); }

std::string shown_bytes(const std::vector<int>& codes) {
  std::string out;
  for (const int code : codes) {
    if (const auto at = console::pointer_press_of(code)) {
      out += "press " + std::to_string(at->row) + "," + std::to_string(at->col) + " ";
    } else {
      out += std::to_string(code) + " ";
    }
  }
  return out;
}

struct MouseCase {
  std::string bytes;
  std::vector<int> codes;
};

// SGR reports, CSI < button;column;row M (press) or m (release), from 1: only presses of the
// primary button become presses, in the old X10 form too.
const std::vector<MouseCase> mouse_reports = {
    {"\x1b[<0;1;1M", {press(0, 0)}},
    {"\x1b[<0;80;25M", {press(24, 79)}},
    {"\x1b[<0;41;13M", {press(12, 40)}},
    // Shift, Alt and Ctrl with the button are still a press of it.
    {"\x1b[<4;2;3M", {press(2, 1)}},
    {"\x1b[<8;2;3M", {press(2, 1)}},
    {"\x1b[<16;2;3M", {press(2, 1)}},
    {"\x1b[<28;2;3M", {press(2, 1)}},
    // Releases, the other buttons, the wheel, motion with and without a button.
    // clang-format off
    {"\x1b[<0;2;3m", {}}, {"\x1b[<1;2;3M", {}}, {"\x1b[<2;2;3M", {}}, {"\x1b[<3;2;3M", {}},
    {"\x1b[<64;2;3M", {}}, {"\x1b[<65;2;3M", {}}, {"\x1b[<66;2;3M", {}},
    {"\x1b[<32;2;3M", {}}, {"\x1b[<35;2;3M", {}}, {"\x1b[<128;2;3M", {}},
    {"\x1b[<129;2;3M", {}},
    // Beyond the 80 x 25 screen.
    {"\x1b[<0;81;1M", {}}, {"\x1b[<0;1;26M", {}}, {"\x1b[<0;200;100M", {}},
    // Malformed reports are dropped whole.
    {"\x1b[<0;2M", {}}, {"\x1b[<0;2;3;4M", {}}, {"\x1b[<;2;3M", {}}, {"\x1b[<0;0;3M", {}},
    {"\x1b[<0;2;0M", {}}, {"\x1b[<0:1;2;3M", {}}, {"\x1b[<0;2;3~", {}},
    {"\x1b[<0;99999999999;3M", {}}, {"\x1b[<0;2;3 M", {}},
    // The X10 form, from terminals that ignore the SGR request: CSI M and three bytes, each
    // 32 more than the button code, the column and the row; read whole whatever they are.
    {"\x1b[M !!", {press(0, 0)}}, {"\x1b[M I-", {press(12, 40)}}, {"\x1b[M 09", {press(24, 15)}},
    {"\x1b[M(!!", {press(0, 0)}}, {"\x1b[M0p9", {press(24, 79)}},
    {"\x1b[M#!!", {}}, {"\x1b[M!!!", {}}, {"\x1b[M`!!", {}}, {"\x1b[M@!!", {}},
    {"\x1b[M \xff\xff", {}}, {"\x1b[M  !", {}}, {"\x1b[M\x1b\x1b\x1b", {}},
    // Keys around reports keep their places.
    {"a\x1b[<0;2;3Mb", {'a', press(2, 1), 'b'}},
    {"\x1b[<0;2;3m\x1b[A\x1b[<0;4;5M", {0, 72, press(4, 3)}},
    {"\x1b[M#!!q\x1b[<0;1;1M\x1b[<0;1;1m", {'q', press(0, 0)}},
    {"\x1b[M !!q\x1b[M#!!", {press(0, 0), 'q'}},
    {"\x1b[<64;9;9M\x1b[<0;9;9Mz", {press(8, 8), 'z'}},
};
// clang-format on

TEST(KeyDecoder, MouseReportsGivePressesOfThePrimaryButtonOnly) {
  for (const MouseCase& c : mouse_reports) {
    KeyDecoder decoder;
    decoder.feed(c.bytes);
    EXPECT_EQ(shown_bytes(drain_codes(decoder)), shown_bytes(c.codes))
        << "bytes: " << shown_bytes(c.bytes);
    EXPECT_FALSE(decoder.pending()) << shown_bytes(c.bytes);
  }
}

// Reads may cut a report anywhere, in the X10 form too: nothing leaks, nothing is lost.
TEST(KeyDecoder, MouseReportsSplitAcrossFeedsDecodeTheSame) {
  for (const MouseCase& c : mouse_reports) {
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
      KeyDecoder decoder;
      decoder.feed(std::string_view(c.bytes).substr(0, cut));
      std::vector<int> codes = drain_codes(decoder);
      decoder.feed(std::string_view(c.bytes).substr(cut));
      for (const int code : drain_codes(decoder)) codes.push_back(code);
      EXPECT_EQ(shown_bytes(codes), shown_bytes(c.codes))
          << "bytes: " << shown_bytes(c.bytes) << " cut at " << cut;
      EXPECT_FALSE(decoder.pending()) << shown_bytes(c.bytes) << " cut at " << cut;
    }
  }
}

// A report cut short by the end of the input is dropped when the Esc wait passes.
TEST(KeyDecoder, AnUnfinishedMouseReportIsDroppedAfterTheEscWait) {
  for (const std::string bytes : {"\x1b[<0;2", "\x1b[<0;2;3", "\x1b[M", "\x1b[M !"}) {
    KeyDecoder decoder;
    decoder.feed(bytes);
    EXPECT_TRUE(decoder.pending()) << shown_bytes(bytes);
    decoder.esc_timeout();
    EXPECT_EQ(shown_bytes(drain_codes(decoder)), "") << shown_bytes(bytes);
    decoder.feed("k");
    EXPECT_EQ(shown_bytes(drain_codes(decoder)), shown_bytes(std::vector<int>{'k'}))
        << shown_bytes(bytes);
  }
}

// In a larger terminal the screen stands centred: a press is placed by the screen's corner,
// and one beside the screen is dropped.
// clang-format off
TEST(KeyDecoder, PressesAreCountedFromTheScreensCorner) {
  const std::vector<MouseCase> cases = {
      {"\x1b[<0;11;4M", {press(0, 0)}},    {"\x1b[<0;90;28M", {press(24, 79)}},
      {"\x1b[<0;51;16M", {press(12, 40)}}, {"\x1b[<0;10;4M", {}},
      {"\x1b[<0;11;3M", {}},               {"\x1b[<0;91;28M", {}},
      {"\x1b[<0;90;29M", {}},              {"\x1b[<0;1;1M", {}},
  };
  // clang-format on
  KeyDecoder decoder;
  decoder.set_origin(3, 10);  // a 31 x 100 terminal
  for (const MouseCase& c : cases) {
    decoder.feed(c.bytes);
    EXPECT_EQ(shown_bytes(drain_codes(decoder)), shown_bytes(c.codes))
        << "bytes: " << shown_bytes(c.bytes);
  }
  decoder.set_origin(0, 0);
  decoder.feed("\x1b[<0;1;1M");
  EXPECT_EQ(shown_bytes(drain_codes(decoder)), shown_bytes(std::vector<int>{press(0, 0)}));
}

}  // namespace
