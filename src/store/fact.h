#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace store {

// The kinds of fact, in the order the settings file lists them.
enum class FactKind { db, blank, colors, duration, notes, factor, octave };
inline constexpr int fact_kind_count = 7;

// The colour items, in their declared order. `tile` is never stored: it stands for a tile in
// a lookup, which picks the odd or even pair by number.
enum class ColorItem {
  bkgrd,
  wattr_even_tile,
  frattr_even_tile,
  wattr_odd_tile,
  frattr_odd_tile,
  frame,
  tile,
  p_bkgrd,
};
inline constexpr int color_item_count = 8;

// One tile of the board: the tile shown as `label` lies in `cell` and is drawn in `window`.
struct Db {
  std::int16_t cell = 0;
  std::string label;
  std::int16_t window = 0;
  friend bool operator==(const Db&, const Db&) = default;
};
// The cell that holds no tile.
struct Blank {
  std::int16_t cell = 0;
  friend bool operator==(const Blank&, const Blank&) = default;
};
// The colour attribute used for one screen item.
struct Colors {
  ColorItem item = ColorItem::bkgrd;
  std::int16_t attr = 0;
  friend bool operator==(const Colors&, const Colors&) = default;
};
// The sound duration setting, hundredths of a second per step of the sweep.
struct Duration {
  std::int16_t hundredths = 0;
  friend bool operator==(const Duration&, const Duration&) = default;
};
// One phrase of the tune: (length, pitch) pairs.
struct Notes {
  std::vector<std::int16_t> list;
  friend bool operator==(const Notes&, const Notes&) = default;
};
// The tune's length multiplier.
struct Factor {
  std::int16_t length_factor = 0;
  friend bool operator==(const Factor&, const Factor&) = default;
};
// The tune's pitch multiplier.
struct Octave {
  std::int16_t pitch_factor = 0;
  friend bool operator==(const Octave&, const Octave&) = default;
};

// The alternatives stand in FactKind order, so index() is the kind.
using Fact = std::variant<Db, Blank, Colors, Duration, Notes, Factor, Octave>;

inline FactKind kind_of(const Fact& fact) { return static_cast<FactKind>(fact.index()); }

}  // namespace store
