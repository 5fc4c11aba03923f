/*
 * Checks the text form of facts in both directions. Two tables feed single lines to
 * parse_fact_line, one with the fact a line must give, the other with the column and message of
 * its refusal. The later tests move whole texts: facts_text turns a store into text, and
 * load_fact_text appends the facts of a text to a store, stopping at the first bad line. At the
 * end random stores go through both functions and must come back equal, which ties the writer's
 * escapes to the reader's.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "store/fact_file.h"
#include "store/fact_reader.h"
#include "store/fact_writer.h"

namespace {

using namespace std::string_literals;
using namespace store;

struct Accepted {
  std::string line;
  Fact fact;
  // GoogleTest finds this by argument-dependent lookup when it prints a parameter. PrintToString
  // quotes and escapes, so a trailing \r or a control byte shows in the output.
  friend void PrintTo(const Accepted& c, std::ostream* os) {
    *os << testing::PrintToString(c.line);
  }
};

// Blanks may stand before an integer, leading zeros do not change its value, and whatever follows
// the closing parenthesis is ignored, a \r included. Inside a string, bytes such as \r, 0x1a and
// 0xe9 pass through unchanged, and a backslash that starts no known escape stays in the text.
const std::vector<Accepted> accepted = {
    {"duration(5)", Duration{5}},
    {"colors(bkgrd,7)", Colors{ColorItem::bkgrd, 7}},
    {"colors(bkgrd, 7)", Colors{ColorItem::bkgrd, 7}},
    {"colors(tile,1)", Colors{ColorItem::tile, 1}},
    {"colors(frattr_even_tile,-1)", Colors{ColorItem::frattr_even_tile, -1}},
    {"db(101,\" 1\",101)", Db{101, " 1", 101}},
    {"db(  116,\"\",   -3)", Db{116, "", -3}},
    {"blank(116)", Blank{116}},
    {"notes([20,262,20,330,40,0])", Notes{{20, 262, 20, 330, 40, 0}}},
    {"notes([])", Notes{{}}},
    {"notes([ 1,  -2])", Notes{{1, -2}}},
    {"factor(3)", Factor{3}},
    {"octave(-2)", Octave{-2}},
    {"duration(-32768)", Duration{-32768}},
    {"duration(32767)", Duration{32767}},
    {"duration(007)", Duration{7}},
    {"duration(-0)", Duration{0}},
    {"duration(5)\r", Duration{5}},
    {"duration(5) and whatever follows", Duration{5}},
    {"db(1,\"a\\nb\",2)", Db{1, "a\nb", 2}},
    {"db(1,\"q\\\"q\",2)", Db{1, "q\"q", 2}},
    {"db(1,\"\\\\\",2)", Db{1, "\\", 2}},
    {"db(1,\"\\x\",2)", Db{1, "\\x", 2}},  // only \n \" \\ are escapes
    {"db(1,\"\\r\\t\\\\n\",2)", Db{1, "\\r\\t\\n", 2}},
    {"db(1,\"(,)] [\",2)", Db{1, "(,)] [", 2}},
    {"db(1,\"a\rb\xe9\x1a\",2)", Db{1, "a\rb\xe9\x1a", 2}},
};

class AcceptedLine : public testing::TestWithParam<Accepted> {};

TEST_P(AcceptedLine, ReadsAsFact) {
  auto parsed = parse_fact_line(GetParam().line);
  // Must be an ASSERT: std::get<Fact> below throws when the variant holds a LineProblem. The
  // message after << is evaluated only on failure, when the problem is there to be read.
  ASSERT_TRUE(std::holds_alternative<Fact>(parsed))
      << std::get<LineProblem>(parsed).column << ": " << std::get<LineProblem>(parsed).message;
  EXPECT_EQ(std::get<Fact>(parsed), GetParam().fact);
}

// Each row becomes a test named by its index, so duration(5) is Lines/AcceptedLine.ReadsAsFact/0.
// A row put in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Lines, AcceptedLine, testing::ValuesIn(accepted));

struct Rejected {
  std::string line;
  // Counted in bytes from 1: in "duration(5 )" the parenthesis is 9, the digit 10 and the
  // unexpected blank 11.
  int column;
  std::string message;
  friend void PrintTo(const Rejected& c, std::ostream* os) {
    *os << testing::PrintToString(c.line);
  }
};

// The column points at the start of what is wrong: a number out of range at its sign or first
// digit, after any blanks, and an unclosed string at its opening quote, but a zero byte at the
// byte itself. Unknown names are shown with control bytes escaped and cut after 40 characters. The
// row with 2^64 + 5 would read as 5 if the value wrapped around, and the row with \0 needs the s
// suffix, as a plain literal would end there.
const std::vector<Rejected> rejected = {
    {"", 1, "empty line"},
    {"\r", 1, "empty line"},
    {"   ", 1, "line of blanks"},
    {"\x1a", 1, "end-of-file byte on a line of its own"},
    {"colour(bkgrd,7)", 1, "unknown fact kind 'colour'"},
    {"Duration(5)", 1, "unknown fact kind 'Duration'"},
    {" duration(5)", 1, "unknown fact kind ' duration'"},
    {"\x1b[2Jx(1)", 1, "unknown fact kind '\\x1b[2Jx'"},
    {"\x7f(1)", 1, "unknown fact kind '\\x7f'"},
    {std::string(50, 'a') + "(1)", 1, "unknown fact kind '" + std::string(40, 'a') + "...'"},
    {"(5)", 1, "expected a fact kind"},
    {"duration", 9, "expected '('"},
    {"duration)5(", 9, "expected '('"},
    {"duration()", 10, "expected an integer"},
    {"duration(+5)", 10, "expected an integer"},
    {"duration(-)", 11, "expected a digit after '-'"},
    {"duration(- 5)", 11, "expected a digit after '-'"},
    {"duration(5", 11, "expected ')'"},
    {"duration(5\r", 11, "expected ')'"},
    {"duration(5 )", 11, "expected ')'"},
    {"duration(5,6)", 11, "expected ')'"},
    {"duration(40000)", 10, "integer out of range -32768..32767"},
    {"duration(32768)", 10, "integer out of range -32768..32767"},
    {"duration(-32769)", 10, "integer out of range -32768..32767"},
    {"duration(  99999999999999999999)", 12, "integer out of range -32768..32767"},
    {"duration(18446744073709551621)", 10, "integer out of range -32768..32767"},  // 2^64 + 5
    {"colors( bkgrd,7)", 8, "unknown colour item ' bkgrd'"},
    {"colors(bkgrd ,7)", 8, "unknown colour item 'bkgrd '"},
    {"colors(Bkgrd,7)", 8, "unknown colour item 'Bkgrd'"},
    {"colors(,7)", 8, "expected a colour item"},
    {"colors(bkgrd)", 13, "expected ','"},
    {"db(101, \" 1\",101)", 8, "expected '\"' to open a string"},
    {"db(101,\" 1,101)", 8, "unclosed string"},
    {"db(101,\"end\\\",101)", 8, "unclosed string"},
    {"db(101,\"a\0b\",101)"s, 10, "zero byte in a string"},
    {"db(101,\" 1\")", 12, "expected ','"},
    {"notes(1,2)", 7, "expected '[' to open a list"},
    {"notes([1;2])", 9, "expected ',' or ']'"},
    {"notes([1,2)", 11, "expected ',' or ']'"},
    {"notes([1,])", 10, "expected an integer"},
    {"notes([,1])", 8, "expected an integer"},
    {"notes([ ])", 9, "expected an integer"},
    {"notes([1,2]", 12, "expected ')'"},
};

class RejectedLine : public testing::TestWithParam<Rejected> {};

TEST_P(RejectedLine, ReportsWhereAndWhy) {
  auto parsed = parse_fact_line(GetParam().line);
  ASSERT_TRUE(std::holds_alternative<LineProblem>(parsed));
  // The parentheses around LineProblem{...} are needed: the preprocessor does not see braces as
  // grouping, so the comma inside would split the macro's arguments.
  EXPECT_EQ(std::get<LineProblem>(parsed), (LineProblem{GetParam().column, GetParam().message}));
}

INSTANTIATE_TEST_SUITE_P(Lines, RejectedLine, testing::ValuesIn(rejected));

// Loads a text that is expected to be right. It uses EXPECT because ASSERT returns without a value
// and does not compile in a function that returns a store; after a failure the facts read so far
// are still returned. The file name only serves the error report.
FactStore loaded(std::string_view text) {
  FactStore facts;
  auto error = load_fact_text(facts, text, "tiles.sys");
  EXPECT_FALSE(error) << error->to_string();
  return facts;
}

TEST(FactText, SettingsAfterAColourSetup) {
  FactStore facts;
  facts.add_fact(Colors{ColorItem::bkgrd, 7});
  facts.add_fact(Colors{ColorItem::p_bkgrd, 112});
  facts.add_fact(Colors{ColorItem::frame, 112});
  facts.add_fact(Colors{ColorItem::wattr_odd_tile, 31});
  facts.add_fact(Colors{ColorItem::frattr_odd_tile, 23});
  facts.add_fact(Colors{ColorItem::wattr_even_tile, 79});
  facts.add_fact(Colors{ColorItem::frattr_even_tile, 71});
  facts.add_fact(Duration{5});
  const std::string expected =
      "colors(bkgrd,7)\n"
      "colors(p_bkgrd,112)\n"
      "colors(frame,112)\n"
      "colors(wattr_odd_tile,31)\n"
      "colors(frattr_odd_tile,23)\n"
      "colors(wattr_even_tile,79)\n"
      "colors(frattr_even_tile,71)\n"
      "duration(5)\n";
  EXPECT_EQ(facts_text(facts), expected);
  // Equality here also needs the seven colours back in the order they were added.
  EXPECT_EQ(loaded(expected), facts);
}

// The writer groups facts by kind in a fixed order, whatever the order of adding; within a kind,
// as with the two Notes, the order of adding stays.
TEST(FactText, WriterForms) {
  FactStore facts;
  facts.add_fact(Octave{-32768});  // added first, written last
  facts.add_fact(Duration{5});
  facts.add_fact(Notes{{}});
  facts.add_fact(Notes{{20, -262}});
  // Line feed, quote and backslash get a backslash escape. The \r goes out as a raw byte, since
  // the reader has no escape for it.
  facts.add_fact(Db{101, "a\nb\"c\\d\re", 101});
  facts.add_fact(Blank{116});
  EXPECT_EQ(facts_text(facts),
            "db(101,\"a\\nb\\\"c\\\\d\re\",101)\n"
            "blank(116)\n"
            "duration(5)\n"
            "notes([])\n"
            "notes([20,-262])\n"
            "octave(-32768)\n");
  // No facts give no text at all, not even a line feed, which would load as an empty line and be
  // refused.
  EXPECT_EQ(facts_text(FactStore{}), "");
}

TEST(FactText, CrlfLoadsAsLf) {
  const std::string lf = "colors(bkgrd,7)\ndb(101,\" 1\",101)\nnotes([1,2])\nduration(5)\n";
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? "\r\n" : std::string(1, c);
  EXPECT_EQ(loaded(crlf), loaded(lf));
  // Two loads that both lost the notes line would also compare equal, so its presence is checked
  // on its own.
  EXPECT_EQ(loaded(lf).count<Notes>(), 1u);
}

TEST(FactText, LastLineWithoutLineFeedLoads) {
  FactStore facts = loaded("duration(5)\nfactor(3)");
  // Factor stands on the line without a line feed, so this is the check that matters here.
  EXPECT_EQ(facts.first<Factor>(), Factor{3});
  EXPECT_EQ(facts.first<Duration>(), Duration{5});
}

TEST(FactText, LoadAppendsAfterFactsAlreadyStored) {
  FactStore facts;
  facts.add_fact(Duration{5});
  ASSERT_FALSE(load_fact_text(facts, "duration(9)\n", "tiletune.dmz"));
  // The stored 5 stays first and the loaded 9 goes behind it; loading neither clears nor replaces.
  EXPECT_EQ(facts.all<Duration>(), (std::vector<Duration>{{5}, {9}}));
}

struct BadFile {
  std::string text;
  int line;
  int column;
};

// A bad line stops the load where it stands; the lines before it are kept.
TEST(FactText, BadLinesStopTheLoad) {
  const std::vector<BadFile> files = {
      {"duration(5)\n\nfactor(3)\n", 2, 1},
      {"duration(5)\n\n", 2, 1},
      {"duration(5)\r\n\r\n", 2, 1},
      {"duration(5)\n\x1a", 2, 1},
      {"duration(5)\nfactor(3)\ncolors(bkgrd ,7)\n", 3, 8},
  };
  for (const auto& file : files) {
    FactStore facts;
    auto error = load_fact_text(facts, file.text, "tiles.sys");
    ASSERT_TRUE(error) << testing::PrintToString(file.text);
    EXPECT_EQ(error->line, file.line) << testing::PrintToString(file.text);
    EXPECT_EQ(error->column, file.column) << testing::PrintToString(file.text);
    EXPECT_EQ(facts.first<Duration>(), Duration{5});
  }
}

TEST(FactText, ErrorReportNamesFileLineAndColumn) {
  FactStore facts;
  auto error = load_fact_text(facts, "duration(5)\nfactor(3)\ncolors(bkgrd ,7)\n", "tiles.sys");
  ASSERT_TRUE(error);
  // Column 8 is where the item name starts, as "colors(" takes up seven.
  EXPECT_EQ(error->to_string(), "tiles.sys:3:8: error: unknown colour item 'bkgrd '");
}

// Random stores of every kind, with the awkward values the writer must escape or bound.
class RandomStores {
 public:
  // The count may be 0, so the empty store takes part in the round trip too.
  FactStore next() {
    FactStore facts;
    int count = pick(0, 25);
    for (int i = 0; i < count; ++i) facts.add_fact(fact());
    return facts;
  }

 private:
  // Both ends are included.
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }

  // One value in four comes from the list, so that the ends of the range, which a uniform pick
  // would hardly meet, turn up often.
  std::int16_t integer() {
    static constexpr std::int16_t extremes[] = {-32768, 32767, 0, -1, 1};
    if (pick(0, 3) == 0) return extremes[pick(0, 4)];
    return static_cast<std::int16_t>(pick(-32768, 32767));
  }

  // Up to 12 bytes, about a quarter of them line feed, quote, backslash or carriage return. Zero
  // is left out because the reader refuses it in a string.
  std::string bytes() {
    std::string text(static_cast<std::size_t>(pick(0, 12)), ' ');
    for (char& c : text)
      c = static_cast<char>(pick(0, 3) == 0 ? "\n\"\\\r"[pick(0, 3)] : pick(1, 255));
    return text;
  }

  std::vector<std::int16_t> list() {
    std::vector<std::int16_t> values(static_cast<std::size_t>(pick(0, 10)));
    for (auto& v : values) v = integer();
    return values;
  }

  // Braced initialisers are evaluated from left to right, so the engine is drawn from in a fixed
  // order. The default takes any number past 5; a kind added later would come out as Octave until
  // it has its own case.
  Fact fact() {
    switch (pick(0, fact_kind_count - 1)) {
      case 0: return Db{integer(), bytes(), integer()};
      case 1: return Blank{integer()};
      case 2: return Colors{static_cast<ColorItem>(pick(0, color_item_count - 1)), integer()};
      case 3: return Duration{integer()};
      case 4: return Notes{list()};
      case 5: return Factor{integer()};
      default: return Octave{integer()};
    }
  }

  // The fixed seed gives the same stores on each run with the same standard library, so a failure
  // can be repeated.
  std::mt19937 engine_{20240611};
};

TEST(FactText, RandomStoresRoundTrip) {
  RandomStores stores;
  for (int i = 0; i < 400; ++i) {
    FactStore facts = stores.next();
    std::string text = facts_text(facts);
    FactStore back;
    auto error = load_fact_text(back, text, "random");
    // The text is printed with the failure, as a random store cannot otherwise be seen.
    ASSERT_FALSE(error) << error->to_string() << "\n" << text;
    ASSERT_EQ(back, facts) << text;
  }
}

}  // namespace
