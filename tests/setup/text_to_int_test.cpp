/*
 * Feeds text_to_int a table of typed answers and compares the result with a number or with no
 * value. Blanks may surround the digits and a minus may stand directly before them, but tabs and a
 * plus sign are refused. The range is that of a signed 16-bit integer, judged by value and not by
 * length, so leading zeros do no harm.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "setup/sound_setup.h"

namespace {

// An empty `value` means refusal, which keeps a rejected answer apart from a typed 0.
struct Case {
  std::string_view text;
  std::optional<int> value;
};

// The quotes make leading and trailing blanks visible when a case is printed.
void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class TextToInt : public ::testing::TestWithParam<Case> {};

TEST_P(TextToInt, ReadsWholeNumbersAndRejectsEverythingElse) {
  EXPECT_EQ(setup::text_to_int(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, TextToInt,
    ::testing::Values(
        // accepted
        Case{"12", 12}, Case{" 12 ", 12}, Case{"   -7", -7}, Case{"0", 0}, Case{"-0", 0},
        Case{"007", 7}, Case{"32767", 32767}, Case{"-32768", -32768}, Case{"5   ", 5},
        // out of range, including runs of digits far too long for any integer type
        Case{"32768", std::nullopt}, Case{"-32769", std::nullopt}, Case{"40000", std::nullopt},
        Case{"99999999999999999999999", std::nullopt}, Case{"-00000000000000000000032768", -32768},
        // not a whole number
        Case{"", std::nullopt}, Case{"   ", std::nullopt}, Case{"-", std::nullopt},
        Case{"+12", std::nullopt}, Case{"12a", std::nullopt}, Case{"a12", std::nullopt},
        Case{"- 12", std::nullopt}, Case{"1 2", std::nullopt}, Case{"1.5", std::nullopt},
        Case{"--1", std::nullopt}, Case{"\t12", std::nullopt}, Case{"12\t", std::nullopt},
        Case{"0x10", std::nullopt}, Case{"1-", std::nullopt}));

}  // namespace
