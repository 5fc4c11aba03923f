#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "info/info_pages.h"

namespace {

using info::Page;

// How a run of rows is set: a paragraph starts five blanks in and goes on three in; a set-in
// block has every line further in than a paragraph's first; headings and blank rows stand
// as they are.
enum class Setting { blank, heading, paragraph, set_in };

struct Block {
  int first_row;
  int rows;
  Setting setting;
};

struct Layout {
  Page page;
  std::string_view name;
  std::vector<Block> blocks;
};

void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }

int indent(std::string_view line) {
  const auto first = line.find_first_not_of(' ');
  return first == std::string_view::npos ? static_cast<int>(line.size()) : static_cast<int>(first);
}

void expect_setting(std::string_view line, Setting setting, bool first_of_block, int row) {
  SCOPED_TRACE("row " + std::to_string(row) + ": \"" + std::string(line) + "\"");
  switch (setting) {
    case Setting::blank: EXPECT_TRUE(line.empty()); break;
    case Setting::heading: EXPECT_FALSE(line.empty()); break;
    case Setting::paragraph: EXPECT_EQ(indent(line), first_of_block ? 5 : 3); break;
    case Setting::set_in: EXPECT_GT(indent(line), 5); break;
  }
  if (setting != Setting::blank) {
    EXPECT_LT(indent(line), static_cast<int>(line.size()));
  }
}

class PageLayout : public ::testing::TestWithParam<Layout> {};

TEST_P(PageLayout, RowsFollowTheLayout) {
  const Layout& layout = GetParam();
  const auto lines = info::page_lines(layout.page);
  int row = 0;
  for (const Block& block : layout.blocks) {
    ASSERT_EQ(block.first_row, row) << "layout table out of step";
    for (int i = 0; i < block.rows; ++i, ++row) {
      ASSERT_LT(row, static_cast<int>(lines.size()));
      expect_setting(lines[static_cast<std::size_t>(row)], block.setting, i == 0, row);
    }
  }
  EXPECT_EQ(static_cast<int>(lines.size()), row);
}

// Every line fits an 80-column window without wrapping, and is plain printable ASCII: the
// screen shows code page 437, where a tab or a UTF-8 byte would not read as written.
TEST_P(PageLayout, LinesFitTheScreenAndArePlainText) {
  for (std::string_view line : info::page_lines(GetParam().page)) {
    EXPECT_LE(line.size(), 79u) << line;
    for (char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "in: " << line;
    if (!line.empty()) {
      EXPECT_NE(line.back(), ' ') << "trailing blank in: " << line;
    }
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Pages, PageLayout,
    ::testing::Values(
        Layout{Page::program_page, "program_page",
               {{0, 4, Setting::paragraph}, {4, 1, Setting::blank},
                {5, 4, Setting::paragraph}, {9, 1, Setting::blank},
                {10, 7, Setting::paragraph}, {17, 1, Setting::blank},
                {18, 6, Setting::paragraph}, {24, 1, Setting::paragraph}}},
        Layout{Page::notice_page, "notice_page",
               {{0, 2, Setting::heading}, {2, 1, Setting::blank},
                {3, 5, Setting::paragraph}, {8, 1, Setting::blank},
                {9, 3, Setting::paragraph}, {12, 1, Setting::blank},
                {13, 1, Setting::paragraph}, {14, 1, Setting::blank},
                {15, 3, Setting::set_in}, {18, 1, Setting::blank},
                {19, 4, Setting::paragraph}}}),
    [](const auto& p) { return std::string(p.param.name); });
// clang-format on

TEST(PageText, ProgramPageClosesWithAFourteenCharacterLine) {
  const auto lines = info::page_lines(Page::program_page);
  EXPECT_EQ(lines.back().size(), 14u);
}

TEST(PageText, NoticePageHeadingCarriesTheVersion) {
  const auto lines = info::page_lines(Page::notice_page);
  EXPECT_NE(lines[0].find("KAVRIN v.2.0"), std::string_view::npos);
}

}  // namespace
