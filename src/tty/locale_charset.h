#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vt/upper_half.h"

namespace tty {
using vt::UpperHalf;

using vt::UpperHalf;

// What the locale says about the bytes that go to and come from the terminal.
struct LocaleCharset {
  bool utf8 = true;
  // How typed bytes 0x80-0xFF read in a single-byte set; none: as UTF-8.
  std::optional<UpperHalf> upper_half;
};

// The codeset of a locale, as nl_langinfo(CODESET) names it ("UTF-8", "ISO-8859-1",
// "ANSI_X3.4-1968"). "" is the locale the environment names (LC_ALL, LC_CTYPE, LANG); one
// that is not installed is the C locale, as setlocale would leave it.
std::string locale_codeset(const char* locale_name = "");

// The charset of a codeset name. The C locale's ASCII says nothing of bytes above 0x7F: a
// terminal that sends them under it is nearly always a UTF-8 terminal in a session whose locale
// was never set (containers, ssh, cron), so they are read as UTF-8. A codeset iconv does not
// know is read the same way.
LocaleCharset charset_of_codeset(std::string_view codeset);

}  // namespace tty
