#include "scheme/color_scheme.h"

namespace scheme {
namespace {

using store::ColorItem;

// The look of a first start; never written into the store.
constexpr int default_bkgrd = 0x07;
constexpr int default_p_bkgrd = 0x00;
constexpr int default_frame = 0x70;
constexpr int default_tile_face = 0x70;
constexpr int default_tile_border = 0x07;

// The attribute of the first stored `colors` fact for the item.
std::optional<int> stored(const store::FactStore& facts, ColorItem item) {
  auto fact =
      facts.first_if<store::Colors>([item](const store::Colors& c) { return c.item == item; });
  if (!fact) return std::nullopt;
  return fact->attr;
}

// Both halves of a pair or neither: a lone stored half is not mixed with a default.
std::optional<WindowColors> stored_pair(const store::FactStore& facts, ColorItem window,
                                        ColorItem frame) {
  auto window_attr = stored(facts, window);
  auto frame_attr = stored(facts, frame);
  if (!window_attr || !frame_attr) return std::nullopt;
  return WindowColors{*window_attr, *frame_attr};
}

WindowColors tile_colors(const store::FactStore& facts, int n) {
  auto pair = n % 2 != 0
                  ? stored_pair(facts, ColorItem::wattr_odd_tile, ColorItem::frattr_odd_tile)
                  : stored_pair(facts, ColorItem::wattr_even_tile, ColorItem::frattr_even_tile);
  return pair.value_or(WindowColors{default_tile_face, default_tile_border});
}

}  // namespace

std::optional<WindowColors> item_colors(const store::FactStore& facts, int n, ColorItem item) {
  if (item == ColorItem::bkgrd && n == 0) {
    return WindowColors{stored(facts, ColorItem::bkgrd).value_or(default_bkgrd), 0};
  }
  if (item == ColorItem::frame && n == 0) {
    return stored_pair(facts, ColorItem::p_bkgrd, ColorItem::frame)
        .value_or(WindowColors{default_p_bkgrd, default_frame});
  }
  if (item == ColorItem::tile) return tile_colors(facts, n);
  return std::nullopt;
}

}  // namespace scheme
