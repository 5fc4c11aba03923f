#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/headless_device.h"
#include "console/pc_keys.h"
#include "keys/key.h"

namespace {

using keys::KeyKind;
namespace pc = console::pc_keys;

// read_key must take a whole extended press, so the key after it is read as its own press.
TEST(ReadKey, TakesBothCharactersOfAnExtendedKey) {
  const std::string script = std::string(pc::up) + "x" + std::string(pc::f10) + "\r";
  console::HeadlessDevice device(script);
  console::Console console(device);

  EXPECT_EQ(keys::read_key(console).kind, KeyKind::up);
  const keys::Key x = keys::read_key(console);
  EXPECT_EQ(x.kind, KeyKind::char_);
  EXPECT_EQ(x.ch, 'x');
  const keys::Key f10 = keys::read_key(console);
  EXPECT_EQ(f10.kind, KeyKind::fkey);
  EXPECT_EQ(f10.fkey, 10);
  EXPECT_EQ(keys::read_key(console).kind, KeyKind::cr);
  EXPECT_EQ(device.keys_left(), 0u);
}

// A NUL typed as the scan code of an extended press (0, 0) is one press, not two.
TEST(ReadKey, ZeroScanCodeIsOnePress) {
  console::HeadlessDevice device(std::string("\0\0q", 3));
  console::Console console(device);

  EXPECT_EQ(keys::read_key(console).kind, KeyKind::otherspec);
  EXPECT_EQ(keys::read_key(console).ch, 'q');
}

// A press is one value: read_key and "press a key" take it alone, and the keys around it
// are read as they were typed.
TEST(ReadKey, TakesAPressAsOneWholeKey) {
  console::HeadlessDevice device("a" + console::press_at(24, 79) + pc::up +
                                 console::press_at(0, 0) + "b");
  console::Console console(device);

  EXPECT_EQ(keys::read_key(console).ch, 'a');
  const keys::Key press = keys::read_key(console);
  EXPECT_EQ(press.kind, KeyKind::press);
  EXPECT_EQ(press.row, 24);
  EXPECT_EQ(press.col, 79);
  EXPECT_EQ(keys::read_key(console).kind, KeyKind::up);
  keys::take_key_press(console);
  EXPECT_EQ(device.keys_left(), 1u);
  EXPECT_EQ(keys::read_key(console).ch, 'b');
}

}  // namespace
