#include <gtest/gtest.h>

#include <ostream>

#include "keys/key.h"

namespace {

using keys::Key;
using keys::KeyKind;

Key named(KeyKind kind) { return Key{kind, 0, 0}; }
Key fkey(int number) { return Key{KeyKind::fkey, number, 0}; }
Key ch(unsigned char c) { return Key{KeyKind::char_, 0, c}; }

struct KeyCase {
  int k;
  int scan;
  Key expected;
};

std::ostream& operator<<(std::ostream& os, const KeyCase& c) {
  return os << "k=" << c.k << " scan=" << c.scan;
}

class ClassifyKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ClassifyKey, NamesThePress) {
  const KeyCase& c = GetParam();
  const Key got = keys::classify_key(c.k, c.scan);
  EXPECT_EQ(static_cast<int>(got.kind), static_cast<int>(c.expected.kind));
  EXPECT_EQ(got.fkey, c.expected.fkey);
  EXPECT_EQ(got.ch, c.expected.ch);
}

// Ordinary keys: the named control characters, then everything else kept as typed. The scan
// argument must not matter when the first character is not 0.
INSTANTIATE_TEST_SUITE_P(Ordinary, ClassifyKey,
                         ::testing::Values(KeyCase{13, 0, named(KeyKind::cr)},
                                           KeyCase{27, 0, named(KeyKind::esc)},
                                           KeyCase{3, 0, named(KeyKind::break_)},
                                           KeyCase{9, 0, named(KeyKind::tab)},
                                           KeyCase{8, 0, named(KeyKind::bdel)},
                                           KeyCase{127, 0, named(KeyKind::ctrlbdel)},
                                           KeyCase{13, 72, named(KeyKind::cr)},
                                           KeyCase{'a', 0, ch('a')},
                                           KeyCase{'A', 0, ch('A')},
                                           KeyCase{' ', 0, ch(' ')},
                                           KeyCase{'7', 0, ch('7')},
                                           KeyCase{10, 0, ch(10)},
                                           KeyCase{1, 0, ch(1)},
                                           KeyCase{255, 0, ch(255)},
                                           KeyCase{72, 0, ch('H')}));

INSTANTIATE_TEST_SUITE_P(ExtendedNamed, ClassifyKey,
                         ::testing::Values(KeyCase{0, 15, named(KeyKind::btab)},
                                           KeyCase{0, 83, named(KeyKind::del)},
                                           KeyCase{0, 82, named(KeyKind::ins)},
                                           KeyCase{0, 72, named(KeyKind::up)},
                                           KeyCase{0, 80, named(KeyKind::down)},
                                           KeyCase{0, 75, named(KeyKind::left)},
                                           KeyCase{0, 77, named(KeyKind::right)},
                                           KeyCase{0, 73, named(KeyKind::pgup)},
                                           KeyCase{0, 81, named(KeyKind::pgdn)},
                                           KeyCase{0, 79, named(KeyKind::end)},
                                           KeyCase{0, 71, named(KeyKind::home)},
                                           KeyCase{0, 115, named(KeyKind::ctrlleft)},
                                           KeyCase{0, 116, named(KeyKind::ctrlright)},
                                           KeyCase{0, 117, named(KeyKind::ctrlend)},
                                           KeyCase{0, 118, named(KeyKind::ctrlpgdn)},
                                           KeyCase{0, 119, named(KeyKind::ctrlhome)},
                                           KeyCase{0, 132, named(KeyKind::ctrlpgup)}));

// Both function-key ranges at and just past each bound; 83 is Del, just below the second.
INSTANTIATE_TEST_SUITE_P(FunctionKeyBounds, ClassifyKey,
                         ::testing::Values(KeyCase{0, 58, named(KeyKind::otherspec)},
                                           KeyCase{0, 59, fkey(1)},
                                           KeyCase{0, 68, fkey(10)},
                                           KeyCase{0, 69, fkey(11)},
                                           KeyCase{0, 70, named(KeyKind::otherspec)},
                                           KeyCase{0, 83, named(KeyKind::del)},
                                           KeyCase{0, 84, fkey(11)},
                                           KeyCase{0, 93, fkey(20)},
                                           KeyCase{0, 94, fkey(21)},
                                           KeyCase{0, 103, fkey(30)},
                                           KeyCase{0, 104, named(KeyKind::otherspec)},
                                           KeyCase{0, 131, named(KeyKind::otherspec)},
                                           KeyCase{0, 133, named(KeyKind::otherspec)}));

// Unlisted scan codes, Alt+letters among them, and the codes that would be named keys if the
// first character were not 0.
INSTANTIATE_TEST_SUITE_P(ExtendedOther, ClassifyKey,
                         ::testing::Values(KeyCase{0, 0, named(KeyKind::otherspec)},
                                           KeyCase{0, 13, named(KeyKind::otherspec)},
                                           KeyCase{0, 27, named(KeyKind::otherspec)},
                                           KeyCase{0, 16, named(KeyKind::otherspec)},
                                           KeyCase{0, 30, named(KeyKind::otherspec)},
                                           KeyCase{0, 74, named(KeyKind::otherspec)},
                                           KeyCase{0, 114, named(KeyKind::otherspec)},
                                           KeyCase{0, 255, named(KeyKind::otherspec)}));

}  // namespace
