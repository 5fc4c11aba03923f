/*
 * Checks how item_colors picks a window attribute and a frame attribute from stored colour facts.
 * Each row of the table lists the facts to store, the item and number to ask for, and the pair
 * expected back, or nothing where the lookup must fail. One parameterised test fills a fresh
 * FactStore from the row, asks once and compares. The rows share just the constant full_setup, so
 * they can run in any order.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "scheme/color_scheme.h"

namespace {

using scheme::WindowColors;
using store::ColorItem;
using store::Colors;

// Order matters in `stored`, because of two facts for one item the earlier one counts. For tiles
// the parity of `n` picks the pair: with full_setup, 115 gives 0x4f and 0x51, while 114 gives 0x62
// and 0x0b. A remainder test against 1 would miss the row with -3, since -3 % 2 is -1 in C++. An
// empty `expected` means the lookup returns no colours.
struct Case {
  std::string name;
  std::vector<Colors> stored;
  int n;
  ColorItem item;
  std::optional<WindowColors> expected;
};

// The case's name, not its bytes, in the test's name and in failures.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// A full colour setup, with every attribute distinct so a swapped item shows.
// clang-format off
const std::vector<Colors> full_setup = {
    {ColorItem::bkgrd, 0x17},          {ColorItem::p_bkgrd, 0x20},
    {ColorItem::frame, 0x3e},          {ColorItem::wattr_odd_tile, 0x4f},
    {ColorItem::frattr_odd_tile, 0x51}, {ColorItem::wattr_even_tile, 0x62},
    {ColorItem::frattr_even_tile, 0x0b},
};
// clang-format on

// clang-format off
const std::vector<Case> cases = {
    {"defaults_background", {}, 0, ColorItem::bkgrd, WindowColors{0x07, 0}},
    {"defaults_puzzle_frame", {}, 0, ColorItem::frame, WindowColors{0x00, 0x70}},
    {"defaults_odd_tile", {}, 101, ColorItem::tile, WindowColors{0x70, 0x07}},
    {"defaults_even_tile", {}, 102, ColorItem::tile, WindowColors{0x70, 0x07}},
    {"stored_background_has_no_frame", full_setup, 0, ColorItem::bkgrd, WindowColors{0x17, 0}},
    {"stored_puzzle_frame", full_setup, 0, ColorItem::frame, WindowColors{0x20, 0x3e}},
    {"stored_odd_tile", full_setup, 115, ColorItem::tile, WindowColors{0x4f, 0x51}},
    {"stored_even_tile", full_setup, 114, ColorItem::tile, WindowColors{0x62, 0x0b}},
    {"menu_odd_lookup", full_setup, 1, ColorItem::tile, WindowColors{0x4f, 0x51}},
    {"zero_tile_is_even", full_setup, 0, ColorItem::tile, WindowColors{0x62, 0x0b}},
    {"negative_odd_is_odd", full_setup, -3, ColorItem::tile, WindowColors{0x4f, 0x51}},
    {"lone_frame_ignored", {{ColorItem::frame, 0x1e}}, 0, ColorItem::frame,
     WindowColors{0x00, 0x70}},
    {"lone_p_bkgrd_ignored", {{ColorItem::p_bkgrd, 0x10}}, 0, ColorItem::frame,
     WindowColors{0x00, 0x70}},
    {"lone_odd_face_falls_back", {{ColorItem::wattr_odd_tile, 0x1e}}, 103, ColorItem::tile,
     WindowColors{0x70, 0x07}},
    {"odd_pair_does_not_colour_even",
     {{ColorItem::wattr_odd_tile, 0x1e}, {ColorItem::frattr_odd_tile, 0x2e}}, 104,
     ColorItem::tile, WindowColors{0x70, 0x07}},
    {"first_duplicate_wins",
     {{ColorItem::bkgrd, 0x11}, {ColorItem::bkgrd, 0x22}}, 0, ColorItem::bkgrd,
     WindowColors{0x11, 0}},
    {"first_duplicate_wins_in_a_pair",
     {{ColorItem::frame, 0x31}, {ColorItem::p_bkgrd, 0x41}, {ColorItem::frame, 0x32},
      {ColorItem::p_bkgrd, 0x42}},
     0, ColorItem::frame, WindowColors{0x41, 0x31}},
    {"frame_attribute_zero_kept", {{ColorItem::frame, 0}, {ColorItem::p_bkgrd, 0x10}}, 0,
     ColorItem::frame, WindowColors{0x10, 0}},
    {"background_with_nonzero_n_fails", full_setup, 1, ColorItem::bkgrd, std::nullopt},
    {"frame_with_nonzero_n_fails", full_setup, 2, ColorItem::frame, std::nullopt},
    {"stored_only_item_fails", full_setup, 0, ColorItem::p_bkgrd, std::nullopt},
};
// clang-format on

class ItemColors : public testing::TestWithParam<Case> {};

TEST_P(ItemColors, Lookup) {
  const Case& c = GetParam();
  store::FactStore facts;
  // Facts go in one by one in table order, which first_duplicate_wins depends on: 0x11 is stored
  // before 0x22 and must be the one returned.
  for (const Colors& colors : c.stored) facts.add_fact(colors);
  auto got = scheme::item_colors(facts, c.n, c.item);
  // Stops the test on a mismatch, since the block below reads `expected` whenever `got` holds a
  // value.
  ASSERT_EQ(got.has_value(), c.expected.has_value());
  if (got) {
    EXPECT_EQ(got->window_attr, c.expected->window_attr);
    EXPECT_EQ(got->frame_attr, c.expected->frame_attr);
  }
}

INSTANTIATE_TEST_SUITE_P(Rules, ItemColors, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& param_info) {
                           // GoogleTest takes letters, digits and underscores here and wants no
                           // name twice, so a new row needs a name of that form.
                           return param_info.param.name;
                         });

}  // namespace
