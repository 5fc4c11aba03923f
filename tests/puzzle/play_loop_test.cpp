// The keys of play: what each does, when the solved board is greeted, and whole scripted runs.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "board_fixture.h"
#include "common/window_numbers.h"
#include "console/device.h"
#include "console/headless_device.h"
#include "console/pc_keys.h"
#include "puzzle/board.h"
#include "puzzle/play_loop.h"
#include "puzzle/puzzle_screen.h"

namespace {

using console::Tone;
using keys::Key;
using keys::KeyKind;
using puzzle_testing::Layout;

// One slide of one tile, as duration and frequency pairs. The tests count moves in clicks, so a
// slide of three tiles is expected as three of these, six tones.
const std::vector<Tone> click{{4, 880}, {4, 660}};

// What a solved board sounds before the tune, given the facts from add_sound_facts: two tones of
// 25, then 27 rising tones of 5, so 29 in all. Changing the stored Duration or Factor would put
// these literal values out of step.
std::vector<Tone> sweep_at_5() {
  std::vector<Tone> tones{{25, 500}, {25, 370}};
  for (const int f :
       {500,  570,  660,  750,  840,  930,  1020, 1110, 1200, 1300, 1400, 1510, 1625, 1740,
        1860, 1995, 2135, 2250, 2400, 2550, 2710, 2945, 3180, 3425, 3685, 3965, 4110}) {
    // The list holds the frequencies alone, since these tones share the length 5.
    tones.push_back({5, f});
  }
  return tones;
}

// Two phrases: 440 then 494 Hz, 50 hundredths each; then 660 Hz.
const std::vector<Tone> tune{{50, 440}, {50, 494}, {20, 660}};

// Facts behind the expected sweep and tune. Each Notes fact is one phrase of length and frequency
// pairs, and they are added in playing order. Lengths come out five times as long (10 becomes 50,
// 4 becomes 20), while the frequencies stay as stored.
void add_sound_facts(store::FactStore& facts) {
  facts.add_fact(store::Duration{5});
  facts.add_fact(store::Factor{5});
  facts.add_fact(store::Octave{1});
  facts.add_fact(store::Notes{{10, 440, 10, 494}});
  facts.add_fact(store::Notes{{4, 660}});
}

// Concatenates the parts in order, so that an expected recording reads as the sequence of sounds a
// key causes.
std::vector<Tone> join(std::initializer_list<std::vector<Tone>> parts) {
  std::vector<Tone> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The solved board but for tile 12, which stands below its cell: `up` solves it.
Layout one_move_from_solved() {
  // Index i of a layout is cell 101 + i and 0 marks the empty cell, so this empties cell 112 and
  // puts tile 12 in cell 116.
  Layout layout = puzzle_testing::solved_layout;
  layout[11] = 0;
  layout[15] = 12;
  return layout;
}

// The cast through unsigned char keeps a character above 127 from turning negative in the key.
Key char_key(char c) { return Key{KeyKind::char_, 0, static_cast<unsigned char>(c)}; }

// Drives handle_key directly, with no key reading in between, on a board that each test lays out
// itself. SetUp draws the screen but places no tiles, so lay_out has to come before press.
class HandleKey : public testing::Test {
 protected:
  void SetUp() override {
    add_sound_facts(h.facts);
    puzzle_testing::open_background(h);
    puzzle::draw_puzzle_screen(h.ctx);
  }
  void lay_out(const Layout& layout) {
    puzzle_testing::lay_out(h, layout);
    // Drops whatever sounded while the board was being set up, so that the recording starts with
    // the first key pressed.
    h.device.clear_tones();
  }
  bool press(const Key& key) {
    // The empty cell is read from the facts at each press, because an earlier press may have moved
    // it. Dereferencing the result requires a board to exist.
    return puzzle::handle_key(h.ctx, key, *puzzle::blank_cell(h.facts));
  }

  testing_support::Headless h;
};

// The empty cell is the bottom-right corner, 116. Up needs a tile below it and left needs a tile
// to its right, so neither arrow has anything to move here.
TEST_F(HandleKey, KeysWithoutAMoveOnAnUnsolvedBoardDoNothing) {
  lay_out(puzzle_testing::start_layout);
  const Key keys[] = {Key{KeyKind::up},        Key{KeyKind::left},     Key{KeyKind::cr},
                      Key{KeyKind::esc},       Key{KeyKind::tab},      Key{KeyKind::fkey, 1},
                      Key{KeyKind::otherspec}, Key{KeyKind::ctrlleft}, char_key('q'),
                      char_key('5'),           char_key(' ')};
  for (const Key& key : keys) {
    // Copies taken afresh for each key, so that a failure points at the key that changed something
    // and not at an earlier one.
    const store::FactStore facts_before = h.facts;
    const console::Frame screen_before = h.console.screen();
    EXPECT_FALSE(press(key)) << static_cast<int>(key.kind) << " " << key.ch;
    EXPECT_EQ(h.facts, facts_before);
    EXPECT_EQ(h.console.screen(), screen_before);
    EXPECT_TRUE(h.device.tones().empty());
  }
}

TEST_F(HandleKey, ArrowsSlideTheirTileWithAClick) {
  lay_out(puzzle_testing::start_layout);
  EXPECT_FALSE(press(Key{KeyKind::down}));
  EXPECT_FALSE(press(Key{KeyKind::right}));
  Layout expected = puzzle_testing::start_layout;
  // Down brings tile 12 from cell 112 into 116, which leaves 112 empty; right then brings tile 11
  // from 111 into 112. The second swap therefore has to start from the result of the first.
  std::swap(expected[15], expected[11]);  // 12 down
  std::swap(expected[11], expected[10]);  // 11 right
  EXPECT_EQ(puzzle_testing::layout_of(h.facts), expected);
  puzzle_testing::expect_layout_on_screen(h.console.screen(), expected);
  EXPECT_EQ(h.device.tones(), join({click, click}));
}

TEST_F(HandleKey, LowerAndUpperCaseLettersActAlike) {
  struct Case {
    char key;
    std::vector<double> draws;
    std::vector<Tone> tones;
    bool leaves;
  };
  // The draws steer the scramble: 0.6 makes S pick down. A single scramble step sounds more than
  // an arrow's one click: S gives two clicks, and X puts two 500 Hz tones between its clicks.
  const Case cases[] = {
      {'s', {0.6}, join({click, click}), false},  // down: tile 12 slides down
      {'S', {0.6}, join({click, click}), false},
      {'x', {0.14, 0.11, 0.5, 0.5}, join({click, {{4, 500}, {4, 500}}, click}), false},
      {'X', {0.14, 0.11, 0.5, 0.5}, join({click, {{4, 500}, {4, 500}}, click}), false},
      {'m', {}, {}, true},
      {'M', {}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Each case gets its own console, facts and draws instead of the fixture's, because S and X
    // change the board and would leave the next case a different start.
    testing_support::Headless fresh;
    add_sound_facts(fresh.facts);
    puzzle_testing::open_background(fresh);
    puzzle::draw_puzzle_screen(fresh.ctx);
    puzzle_testing::lay_out(fresh, puzzle_testing::start_layout);
    fresh.device.clear_tones();
    fresh.random = common::ScriptedRandom{c.draws};

    // 116 is the empty cell of the start layout that was just laid out. The return value tells the
    // caller whether to leave play, which is true for M in either case.
    EXPECT_EQ(puzzle::handle_key(fresh.ctx, char_key(c.key), 116), c.leaves);
    EXPECT_EQ(fresh.device.tones(), c.tones);
    puzzle_testing::expect_board_invariants(fresh.facts);
  }
}

TEST_F(HandleKey, MBlanksTheScreenAndLeavesTheBackgroundCurrent) {
  lay_out(puzzle_testing::start_layout);
  EXPECT_TRUE(press(char_key('M')));
  EXPECT_EQ(h.console.query_window().number, common::background_window);
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(h.console.screen().text(row), std::string(80, ' ')) << "row " << row;
  }
  EXPECT_EQ(h.console.screen().at(12, 40).attr, 0x07);
  EXPECT_TRUE(puzzle::board_exists(h.facts));
  // Leaving closes no window: the background, the two other windows of the puzzle screen and the
  // 15 tiles remain, which makes 18. A later entry can then show the same board.
  EXPECT_EQ(h.console.window_count(), 18);
}

TEST_F(HandleKey, ASolvedBoardIsGreetedAfterEveryKeyButSAndM) {
  lay_out(puzzle_testing::solved_layout);
  const std::vector<Tone> greeting = join({sweep_at_5(), tune});
  struct Case {
    const char* what;
    Key key;
    std::vector<double> draws;
    std::vector<Tone> tones;
  };
  // None of these keys moves a tile, so one board serves all the cases. With the corner empty, up
  // has no target, and a draw of 0.0 makes S try just that. The greeting depends on the board
  // being solved after the key, not on the key having solved it.
  const Case cases[] = {
      {"Enter", Key{KeyKind::cr}, {}, greeting},
      {"a letter", char_key('q'), {}, greeting},
      {"an arrow at the edge", Key{KeyKind::up}, {}, greeting},
      {"an expert step that moved nothing", char_key('x'), {0.05, 0.2}, greeting},
      {"S that moved nothing", char_key('S'), {0.0}, {}},
      {"s that moved nothing", char_key('s'), {0.0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    h.device.clear_tones();
    h.random = common::ScriptedRandom{c.draws};
    EXPECT_FALSE(press(c.key));
    EXPECT_EQ(h.device.tones(), c.tones);
  }
}

TEST_F(HandleKey, SolvingWithAnArrowPlaysTheSweepThenTheTune) {
  lay_out(one_move_from_solved());
  EXPECT_FALSE(press(Key{KeyKind::up}));
  EXPECT_TRUE(puzzle::is_solved(h.facts));
  EXPECT_EQ(h.device.tones(), join({click, sweep_at_5(), tune}));
}

// S can finish the board without a greeting, as the silent S cases above also show. The solved
// state stays in the facts, so the next key, here Enter, finds it and sets off the sweep and tune
// although it moves nothing itself.
TEST_F(HandleKey, SolvingWithSIsNotGreetedUntilTheNextKey) {
  lay_out(one_move_from_solved());
  h.random = common::ScriptedRandom{{0.0}};  // up
  EXPECT_FALSE(press(char_key('S')));
  EXPECT_TRUE(puzzle::is_solved(h.facts));
  EXPECT_EQ(h.device.tones(), join({click, click}));
  h.device.clear_tones();
  EXPECT_FALSE(press(Key{KeyKind::cr}));
  EXPECT_EQ(h.device.tones(), join({sweep_at_5(), tune}));
}

TEST_F(HandleKey, WithoutTuneFactsOnlyTheSweepGreets) {
  // SetUp has already stored the two phrases, so they are taken out here; the Duration and Factor
  // that the sweep needs stay.
  h.facts.remove_all_facts(store::FactKind::notes);
  lay_out(puzzle_testing::solved_layout);
  EXPECT_FALSE(press(Key{KeyKind::cr}));
  EXPECT_EQ(h.device.tones(), sweep_at_5());
}

// --- pointer presses ---------------------------------------------------------------------------

Key press_on(int row, int col) { return Key{KeyKind::press, 0, 0, row, col}; }

// The puzzle screen with this board, at the start of play, the random draws scripted.
std::unique_ptr<testing_support::Headless> puzzle_with(const Layout& layout,
                                                       std::vector<double> draws = {0.0}) {
  // The same preparation as the HandleKey fixture, but as a separate object per call, so that a
  // test can hold two boards side by side and compare them.
  auto h = std::make_unique<testing_support::Headless>();
  add_sound_facts(h->facts);
  puzzle_testing::open_background(*h);
  puzzle::draw_puzzle_screen(h->ctx);
  puzzle_testing::lay_out(*h, layout);
  h->device.clear_tones();
  h->random = common::ScriptedRandom{std::move(draws)};
  return h;
}

bool handle(testing_support::Headless& h, const Key& key) {
  // Looks up the empty cell anew on each call. The arrow sequences below rely on it, since each
  // arrow starts from where the previous one left the gap.
  return puzzle::handle_key(h.ctx, key, *puzzle::blank_cell(h.facts));
}

// The empty cell inside the board, at 106; tile 6 in the corner.
constexpr Layout blank_inside{1, 2, 3, 4, 5, 0, 7, 8, 9, 10, 11, 12, 13, 14, 15, 6};

// A press and the arrows it should equal. The position is a screen row and column, not a cell
// number.
struct SlideCase {
  const char* name;
  Layout layout;
  int row;
  int col;
  std::vector<KeyKind> arrows;  // the keys that make the same moves
};

// A press slides the tiles up to the pressed one exactly as the arrows would, one after
// another: the same tones, the same screen, the same facts in the same order.
TEST(PointerPresses, SlideTilesAsTheArrowsTheyStandFor) {
  using puzzle_testing::start_layout;
  const std::vector<KeyKind> three_right{KeyKind::right, KeyKind::right, KeyKind::right};
  const std::vector<KeyKind> three_down{KeyKind::down, KeyKind::down, KeyKind::down};
  // Cells are 3 rows by 5 columns, the first starting at row 6, column 30. Row 16, column 32 thus
  // lies in cell 113 (rows 15-17, columns 30-34), three cells left of the gap at 116. In
  // blank_inside, row 10, column 47 is cell 108, so tiles 7 and 8 both slide left.
  const SlideCase cases[] = {
      {"three tiles along the bottom row", start_layout, 16, 32, three_right},
      {"three tiles up the right column", start_layout, 7, 47, three_down},
      {"a press on a tile's frame", start_layout, 15, 30, three_right},
      {"the neighbour", start_layout, 16, 42, {KeyKind::right}},
      {"two to the right", blank_inside, 10, 47, {KeyKind::left, KeyKind::left}},
      {"two below", blank_inside, 16, 37, {KeyKind::up, KeyKind::up}},
      {"one above", blank_inside, 7, 37, {KeyKind::down}},
      {"one to the left", blank_inside, 10, 32, {KeyKind::right}},
  };
  for (const SlideCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto pressed = puzzle_with(c.layout);
    auto arrowed = puzzle_with(c.layout);
    EXPECT_FALSE(handle(*pressed, press_on(c.row, c.col)));
    for (const KeyKind arrow : c.arrows) handle(*arrowed, Key{arrow});

    // Two tones per click, so three arrows make six tones. Without this count the comparisons
    // below would also pass if neither the press nor the arrows had moved anything.
    EXPECT_EQ(pressed->device.tones().size(), 2 * c.arrows.size());
    EXPECT_EQ(pressed->device.tones(), arrowed->device.tones());
    EXPECT_EQ(pressed->console.screen(), arrowed->console.screen());
    EXPECT_EQ(pressed->facts, arrowed->facts);
    puzzle_testing::expect_board_invariants(pressed->facts);
  }
}

TEST(PointerPresses, AThreeTileSlideIsThreeClicks) {
  auto h = puzzle_with(puzzle_testing::start_layout);
  EXPECT_FALSE(handle(*h, press_on(16, 32)));  // tile 13, three cells left of the empty one
  EXPECT_EQ(h->device.tones(), join({click, click, click}));
  // The tile next to the gap goes first: 14 into cell 116, then 15 into 115, then 13 into 114,
  // which leaves 113 empty.
  Layout expected = puzzle_testing::start_layout;
  expected[12] = 0;
  expected[13] = 13;
  expected[14] = 15;
  expected[15] = 14;
  puzzle_testing::expect_layout_on_screen(h->console.screen(), expected);
}

TEST(PointerPresses, ElsewhereTheyDoNothing) {
  const std::pair<int, int> places[] = {
      {16, 47},           // the empty cell
      {12, 40},           // a tile in neither the empty cell's row nor its column
      {4, 28},            // the puzzle window's frame
      {19, 51}, {5, 29},  // the cursor cell
      {5, 40},            // the margin inside the frame
      {12, 10},           // the background
      {0, 70},            // "Arrows = move"
      {24, 30},           // between the bottom legends
  };
  // One board serves all the places, which works because each press is checked to leave facts,
  // screen and sound as they were.
  auto h = puzzle_with(puzzle_testing::start_layout);
  for (const auto& [row, col] : places) {
    SCOPED_TRACE(std::to_string(row) + "," + std::to_string(col));
    const store::FactStore facts_before = h->facts;
    const console::Frame screen_before = h->console.screen();
    EXPECT_FALSE(handle(*h, press_on(row, col)));
    EXPECT_EQ(h->facts, facts_before);
    EXPECT_EQ(h->console.screen(), screen_before);
    EXPECT_TRUE(h->device.tones().empty());
  }
}

// "M = menu", "S = scramble" and "X = expert scramble" pressed act as M, S and X, from their
// first letter to their last.
TEST(PointerPresses, LegendsActAsTheirKeys) {
  struct Case {
    int row;
    int col;
    char key;
    std::vector<double> draws;
  };
  // Both ends of each legend are pressed: M fills columns 0-7 of row 0, S columns 0-11 and X
  // columns 60-78 of row 24. The draws given to the pressed run and the typed run are the same, so
  // their scrambles can be compared.
  const Case cases[] = {
      {0, 0, 'M', {}},
      {0, 7, 'M', {}},
      {24, 0, 'S', {0.6}},
      {24, 11, 'S', {0.6}},
      {24, 60, 'X', {0.14, 0.11, 0.5, 0.5}},
      {24, 78, 'X', {0.14, 0.11, 0.5, 0.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.key) + " at " + std::to_string(c.col));
    auto pressed = puzzle_with(puzzle_testing::start_layout, c.draws);
    auto typed = puzzle_with(puzzle_testing::start_layout, c.draws);
    EXPECT_EQ(handle(*pressed, press_on(c.row, c.col)), c.key == 'M');
    handle(*typed, char_key(c.key));
    // Guards against both runs being idle and therefore equal: S and X must have sounded
    // something. M is exempt, since it leaves silently.
    EXPECT_FALSE(pressed->device.tones().empty() && c.key != 'M') << "nothing happened";
    EXPECT_EQ(pressed->device.tones(), typed->device.tones());
    EXPECT_EQ(pressed->console.screen(), typed->console.screen());
    EXPECT_EQ(pressed->facts, typed->facts);
  }
}

// As after a key: the greeting follows every press but one on "S = scramble" and "M = menu".
TEST(PointerPresses, ASolvedBoardIsGreetedAsAfterAKey) {
  const std::vector<Tone> greeting = join({sweep_at_5(), tune});
  auto solving = puzzle_with(one_move_from_solved());
  EXPECT_FALSE(handle(*solving, press_on(16, 47)));  // tile 12, below the empty cell
  EXPECT_TRUE(puzzle::is_solved(solving->facts));
  EXPECT_EQ(solving->device.tones(), join({click, greeting}));

  struct Case {
    const char* what;
    int row;
    int col;
    std::vector<double> draws;
    std::vector<Tone> tones;
  };
  // The draws 0.05 and 0.2 give an expert step that moves nothing, yet X is greeted where S is
  // not, just as for the typed keys.
  const Case cases[] = {
      {"the background", 12, 10, {}, greeting},
      {"the empty cell", 16, 47, {}, greeting},
      {"a tile out of line", 7, 32, {}, greeting},
      {"X that moved nothing", 24, 70, {0.05, 0.2}, greeting},
      {"S that moved nothing", 24, 5, {0.0}, {}},  // up: no target from the corner
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto h = puzzle_with(puzzle_testing::solved_layout, c.draws);
    EXPECT_FALSE(handle(*h, press_on(c.row, c.col)));
    EXPECT_EQ(h->device.tones(), c.tones);
  }
}

// A keyboard on which each key press arrives only once some number of tones has sounded, so
// that a script can press keys during the tune or after it. Reading a key that has not arrived
// yet waits for it.
class TimedKeyboard final : public console::Device {
 public:
  struct Press {
    std::string_view chars;
    std::size_t after_tones;
  };
  // Splits each press into single codes with the same arrival point, so a key that is sent as
  // several codes becomes available as a whole. The characters are copied here, so the text viewed
  // by a Press need not outlive the constructor.
  explicit TimedKeyboard(std::vector<Press> presses) {
    for (const Press& press : presses) {
      for (const char c : press.chars)
        keys_.push_back({static_cast<unsigned char>(c), press.after_tones});
    }
  }

  void present(const console::Frame& frame) override { frame_ = frame; }
  // Checks the cursor in the last presented frame, then supplies codes one by one for as long as
  // key_event_from asks for them. Running past the end of the script throws ScriptExhausted, so a
  // loop that fails to leave ends the test instead of hanging it.
  console::KeyEvent read_key() override {
    cursor_hidden_at_every_wait &= !frame_.cursor_visible;
    cursor_shown_at_last_wait = frame_.cursor_visible;
    return console::key_event_from([this] {
      if (next_ >= keys_.size()) throw console::ScriptExhausted();
      return keys_[next_++].code;
    });
  }
  bool key_waiting() override {
    return next_ < keys_.size() && keys_[next_].after_tones <= tones.size();
  }
  void play_tone(std::uint16_t duration, int frequency) override {
    tones.push_back({duration, frequency});
  }

  // Counts codes, not keys: a half-read arrow would still leave something here.
  std::size_t keys_left() const { return keys_.size() - next_; }
  std::vector<Tone> tones;
  // One read with the cursor visible turns this false for good, whereas the flag below it reflects
  // the latest read alone.
  bool cursor_hidden_at_every_wait = true;
  bool cursor_shown_at_last_wait = false;

 private:
  struct Timed {
    int code;
    std::size_t after_tones;
  };
  std::vector<Timed> keys_;
  std::size_t next_ = 0;
  console::Frame frame_{};
};

// One program's worth of parts over the timed keyboard, at the main menu with a board laid out.
struct TimedRun {
  explicit TimedRun(std::vector<TimedKeyboard::Press> presses) : keyboard(std::move(presses)) {
    add_sound_facts(facts);
    console.open_window(32, {0x07, 0}, "", {0, 0, 25, 80});
  }
  // Builds the state that leaving the puzzle leaves behind: tile windows still open, board in the
  // facts, background blank and current. play_puzzle then shows this board instead of dealing.
  // Tile 12 at index 15, for example, gets window 112 and a Db fact for cell 116.
  void lay_out(const Layout& layout) {
    for (int i = 0; i < 16; ++i) {
      const int tile = layout[static_cast<std::size_t>(i)];
      const auto at = *puzzle::cell_position(puzzle_testing::cell_at(i));
      if (tile == 0) {
        facts.add_fact(store::Blank{static_cast<std::int16_t>(at.cell)});
        continue;
      }
      console.open_window(100 + tile, {0x70, 0x07}, "", {at.row, at.col, 3, 5});
      console.put_text(puzzle_testing::label_of(tile));
      facts.add_fact(store::Db{static_cast<std::int16_t>(at.cell), puzzle_testing::label_of(tile),
                               static_cast<std::int16_t>(100 + tile)});
    }
    // The last tile opened would otherwise stay current, so the background has to be selected
    // before the clearing, which acts on the current window.
    console.select_window(32);
    console.clear_window();
  }

  // Members are initialised in the order they are declared: the console is built on the keyboard,
  // and the context on the console, facts and random source. Reordering them would use members
  // before they exist.
  TimedKeyboard keyboard;
  console::Console console{keyboard};
  store::FactStore facts;
  common::ScriptedRandom random{{0.0}};
  context::Context ctx{console, facts, random};
};

const std::string up{console::pc_keys::up};
const std::string down{console::pc_keys::down};

TEST(PlayPuzzle, FirstEntryDealsThenMLeavesWithTheBoardKept) {
  TimedRun run{{{"M", 0}}};
  puzzle::play_puzzle(run.ctx);
  // Fifteen clicks, one for each tile dealt. M has been waiting since the start and still does not
  // cut the deal short.
  EXPECT_EQ(run.keyboard.tones, join({click, click, click, click, click, click, click, click, click,
                                      click, click, click, click, click, click}));
  EXPECT_EQ(puzzle_testing::layout_of(run.facts), puzzle_testing::start_layout);
  EXPECT_EQ(run.console.query_window().number, common::background_window);
  EXPECT_EQ(run.console.screen().text(12), std::string(80, ' '));
  EXPECT_TRUE(run.keyboard.cursor_hidden_at_every_wait);
}

// The menu after the puzzle has its cursor back.
TEST(PlayPuzzle, LeavingShowsTheCursorAgain) {
  // The x is left over for the wait after play_puzzle returns, because the cursor is observed when
  // a key is read.
  TimedRun run{{{"M", 0}, {"x", 0}}};
  puzzle::play_puzzle(run.ctx);
  EXPECT_EQ(run.console.wait_key(), 'x');
  EXPECT_TRUE(run.keyboard.cursor_shown_at_last_wait);
}

TEST(PlayPuzzle, SolvingHearsTheSweepThenTheWholeTuneThenWaits) {
  // The up arrow leads to 34 tones (a click of 2, a sweep of 29, a tune of 3) and Enter brings the
  // total to 66. Thresholds of 100 and 200 are thus out of reach while a tune plays, so neither
  // key interrupts it.
  TimedRun run{{{up, 0}, {"\r", 100}, {"M", 200}}};
  run.lay_out(one_move_from_solved());
  puzzle::play_puzzle(run.ctx);
  const auto greeting = join({sweep_at_5(), tune});
  EXPECT_EQ(run.keyboard.tones, join({click, greeting, greeting}));
  EXPECT_TRUE(puzzle::is_solved(run.facts));
}

TEST(PlayPuzzle, AKeyDuringTheTuneIsTakenWholeAndEndsIt) {
  // The arrow arrives during the first phrase: that phrase ends, the second does not play, and
  // the arrow, used up by the tune, moves nothing.
  const std::size_t during_first_phrase = click.size() + sweep_at_5().size() + 1;
  TimedRun run{{{up, 0}, {down, during_first_phrase}, {"M", 1000}}};
  run.lay_out(one_move_from_solved());
  puzzle::play_puzzle(run.ctx);
  EXPECT_EQ(run.keyboard.tones, join({click, sweep_at_5(), {tune[0], tune[1]}}));
  // On the solved board down would slide tile 12 out of place, so a board that is still solved
  // shows that the arrow did not reach the game.
  EXPECT_TRUE(puzzle::is_solved(run.facts));
  EXPECT_EQ(run.keyboard.keys_left(), 0u);
}

TEST(PlayPuzzle, ASolvedBoardLeftWithMIsShownSolvedAndSilentNextTime) {
  TimedRun run{{{up, 0}, {"M", 100}, {"M", 100}}};
  run.lay_out(one_move_from_solved());
  puzzle::play_puzzle(run.ctx);
  // Also sets the keyboard's clock back to zero. What is recorded from here on belongs to the
  // second entry, which must neither deal nor greet.
  run.keyboard.tones.clear();
  puzzle::play_puzzle(run.ctx);
  EXPECT_TRUE(run.keyboard.tones.empty());
  EXPECT_TRUE(puzzle::is_solved(run.facts));
}

TEST(PlayPuzzle, ManyEntriesKeepTheBoardAndBoundTheWindows) {
  // Round and round the bottom-right corner: one move per entry, each one legal.
  using namespace console::pc_keys;
  // The gap goes from 116 to 112, 111, 115 and back to 116, so the four arrows can repeat without
  // end. Tiles 2 and 1 at the top stay swapped, so the board is never solved and no tune uses up a
  // key.
  const std::string_view cycle[] = {down, right, up, left};
  // The first M ends the dealing entry; each later entry gets one arrow and one M. Every third
  // entry uses the small letter, so both cases of the key are covered.
  std::vector<TimedKeyboard::Press> presses{{"M", 0}};
  for (int entry = 2; entry <= 50; ++entry) {
    presses.push_back({cycle[(entry - 2) % 4], 0});
    presses.push_back({entry % 3 == 0 ? "m" : "M", 0});
  }
  TimedRun run{presses};
  puzzle::play_puzzle(run.ctx);
  // Counted after the first entry, when the puzzle and tile windows exist. Later entries must not
  // add to it.
  const int windows = run.console.window_count();
  for (int entry = 2; entry <= 50; ++entry) {
    SCOPED_TRACE(entry);
    const Layout before = puzzle_testing::layout_of(run.facts);
    puzzle::play_puzzle(run.ctx);
    ASSERT_EQ(run.console.window_count(), windows);
    puzzle_testing::expect_board_invariants(run.facts);
    EXPECT_NE(puzzle_testing::layout_of(run.facts), before);
  }
  // Back once more: every tile where the facts say.
  puzzle::draw_puzzle_screen(run.ctx);
  puzzle::show_board(run.ctx);
  puzzle_testing::expect_layout_on_screen(run.console.screen(),
                                          puzzle_testing::layout_of(run.facts));
}

}  // namespace
