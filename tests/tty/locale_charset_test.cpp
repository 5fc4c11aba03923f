// What the locale says about the terminal's bytes: UTF-8, or a single-byte set whose upper
// half iconv reads, or the C locale's ASCII.
#include "tty/locale_charset.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LocaleCharset, CodesetOfANamedLocale) {
  EXPECT_EQ(tty::locale_codeset("C"), "ANSI_X3.4-1968");
  EXPECT_EQ(tty::locale_codeset("POSIX"), "ANSI_X3.4-1968");
  EXPECT_EQ(tty::locale_codeset("C.UTF-8"), "UTF-8");
  // Not installed: the C locale, as setlocale would leave the program.
  EXPECT_EQ(tty::locale_codeset("xx_NOWHERE.ISO-8859-1"), "ANSI_X3.4-1968");
}

TEST(LocaleCharset, UpperHalfOfEachKindOfCodeset) {
  struct Case {
    const char* codeset;
    bool utf8;
    bool upper_half;
    unsigned byte;
    char32_t character;  // what the byte is in that charset
  };
  const Case cases[] = {
      {"UTF-8", true, false, 0, 0},
      {"utf8", true, false, 0, 0},
      {"ANSI_X3.4-1968", false, false, 0, 0},  // the C locale: bytes above 0x7F read as UTF-8
      {"ISO-8859-1", false, true, 0xE9, U'\u00E9'},
      {"ISO-8859-1", false, true, 0x80, U'\u0080'},
      {"ISO-8859-15", false, true, 0xA4, U'\u20AC'},
      {"KOI8-R", false, true, 0xC1, U'\u0430'},
      {"CP1252", false, true, 0x80, U'\u20AC'},
      {"CP1252", false, true, 0x81, 0},  // a hole in the set
      {"EUC-JP", false, true, 0xA4, 0},  // a lead byte is no character alone
      {"NO-SUCH-CODESET", false, false, 0, 0},
  };
  for (const Case& c : cases) {
    const tty::LocaleCharset charset = tty::charset_of_codeset(c.codeset);
    EXPECT_EQ(charset.utf8, c.utf8) << c.codeset;
    ASSERT_EQ(charset.upper_half.has_value(), c.upper_half) << c.codeset;
    if (c.upper_half) {
      EXPECT_EQ(static_cast<std::uint32_t>((*charset.upper_half)[c.byte - 0x80]),
                static_cast<std::uint32_t>(c.character))
          << c.codeset << " byte " << c.byte;
    }
  }
}

}  // namespace
