#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "console/pointer_press.h"
#include "keys/key.h"

namespace keys {

// Found by GoogleTest, so a failure shows the key, not its bytes.
void PrintTo(const Key& key, std::ostream* os) {
  *os << "kind " << static_cast<int>(key.kind) << " fkey " << key.fkey << " ch "
      << static_cast<int>(key.ch) << " at " << key.row << "," << key.col;
}

}  // namespace keys

namespace {

using keys::Key;
using keys::KeyKind;

// Every code from `first` to `last` gives `kind`; for KeyKind::fkey the first code of the
// run is function key `first_fkey` and the numbers count up from there.
struct CodeRun {
  int first;
  int last;
  KeyKind kind;
  int first_fkey = 0;
};

// The character codes 1-255 in runs, each boundary of the keyboard table a row.
const std::vector<CodeRun> ordinary_runs = {
    {1, 2, KeyKind::char_},    {3, 3, KeyKind::break_},       {4, 7, KeyKind::char_},
    {8, 8, KeyKind::bdel},     {9, 9, KeyKind::tab},          {10, 12, KeyKind::char_},
    {13, 13, KeyKind::cr},     {14, 26, KeyKind::char_},      {27, 27, KeyKind::esc},
    {28, 126, KeyKind::char_}, {127, 127, KeyKind::ctrlbdel}, {128, 255, KeyKind::char_},
};

// The scan codes 0-255 in runs. Both function-key ranges are closed on both sides: 58 and 70,
// 83 (Del) and 104 (Alt+F1) lie just outside them; 69 and 84 both give function key 11.
const std::vector<CodeRun> extended_runs = {
    {0, 14, KeyKind::otherspec},    {15, 15, KeyKind::btab},        {16, 58, KeyKind::otherspec},
    {59, 69, KeyKind::fkey, 1},     {70, 70, KeyKind::otherspec},   {71, 71, KeyKind::home},
    {72, 72, KeyKind::up},          {73, 73, KeyKind::pgup},        {74, 74, KeyKind::otherspec},
    {75, 75, KeyKind::left},        {76, 76, KeyKind::otherspec},   {77, 77, KeyKind::right},
    {78, 78, KeyKind::otherspec},   {79, 79, KeyKind::end},         {80, 80, KeyKind::down},
    {81, 81, KeyKind::pgdn},        {82, 82, KeyKind::ins},         {83, 83, KeyKind::del},
    {84, 103, KeyKind::fkey, 11},   {104, 114, KeyKind::otherspec}, {115, 115, KeyKind::ctrlleft},
    {116, 116, KeyKind::ctrlright}, {117, 117, KeyKind::ctrlend},   {118, 118, KeyKind::ctrlpgdn},
    {119, 119, KeyKind::ctrlhome},  {120, 131, KeyKind::otherspec}, {132, 132, KeyKind::ctrlpgup},
    {133, 255, KeyKind::otherspec},
};

// What the run says a code gives; an ordinary character keeps its code.
Key expected(const CodeRun& run, int code) {
  if (run.kind == KeyKind::fkey) return Key{KeyKind::fkey, run.first_fkey + code - run.first, 0};
  if (run.kind == KeyKind::char_) return Key{KeyKind::char_, 0, static_cast<unsigned char>(code)};
  return Key{run.kind, 0, 0};
}

// The runs cover every code from `from` to 255 once, in order.
void expect_contiguous(const std::vector<CodeRun>& runs, int from) {
  int next = from;
  for (const CodeRun& run : runs) {
    EXPECT_EQ(run.first, next) << "a gap or an overlap before " << run.first;
    next = run.last + 1;
  }
  EXPECT_EQ(next, 256);
}

TEST(ClassifyKey, EveryOrdinaryCharacterIsNamedOrKeptAsTyped) {
  expect_contiguous(ordinary_runs, 1);
  for (const CodeRun& run : ordinary_runs) {
    for (int k = run.first; k <= run.last; ++k) {
      // The second argument only counts after a 0, so a scan code there changes nothing.
      for (const int scan : {0, 72}) {
        const Key got = keys::classify_key(k, scan);
        EXPECT_EQ(got, expected(run, k)) << "k=" << k << " scan=" << scan;
      }
    }
  }
}

TEST(ClassifyKey, EveryScanCodeIsNamedAFunctionKeyOrOther) {
  expect_contiguous(extended_runs, 0);
  for (const CodeRun& run : extended_runs) {
    for (int scan = run.first; scan <= run.last; ++scan) {
      const Key got = keys::classify_key(0, scan);
      EXPECT_EQ(got, expected(run, scan)) << "scan=" << scan;
    }
  }
}

// Every cell of the screen has its own pointer value, read back as a press on that cell; no
// second character is taken for it, whatever follows.
TEST(ClassifyKey, EveryPointerValueIsAPressOnItsCell) {
  for (int row = 0; row < console::screen_rows; ++row) {
    for (int col = 0; col < console::screen_cols; ++col) {
      const int code = console::pointer_code({row, col});
      EXPECT_GT(code, 255) << "a key character could be taken for a press";
      EXPECT_EQ(keys::classify_key(code, 72), (Key{KeyKind::press, 0, 0, row, col}))
          << row << "," << col;
    }
  }
}

}  // namespace
