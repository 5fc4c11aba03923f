#include "tty/locale_charset.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cctype>

namespace tty {
using vt::UpperHalf;
namespace {

// "utf-8", "UTF8" and "utf_8" are one name.
std::string normalised(std::string_view name) {
  std::string out;
  for (const char c : name) {
    if (c != '-' && c != '_') out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

bool is_ascii(const std::string& name) {
  return name == "ANSIX3.41968" || name == "ASCII" || name == "USASCII" || name == "646";
}

// Each byte 0x80-0xFF on its own through iconv; a byte that is no character alone (a lead
// byte of a multi-byte set) or none at all stays 0.
std::optional<UpperHalf> upper_half_of(std::string_view codeset) {
  const std::string name(codeset);
  const iconv_t converter = ::iconv_open("UTF-32LE", name.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  UpperHalf half{};
  for (std::size_t i = 0; i < half.size(); ++i) {
    char byte = static_cast<char>(0x80 + i);
    unsigned char utf32[8];
    char* in = &byte;
    std::size_t in_left = 1;
    char* out = reinterpret_cast<char*>(utf32);
    std::size_t out_left = sizeof utf32;
    ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (::iconv(converter, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1))
      continue;
    if (sizeof utf32 - out_left != 4) continue;
    half[i] = static_cast<char32_t>(utf32[0] | utf32[1] << 8 | utf32[2] << 16 | utf32[3] << 24);
  }
  ::iconv_close(converter);
  return half;
}

}  // namespace

std::string locale_codeset(const char* locale_name) {
  // A locale object of its own: the process keeps the "C" locale, so that no library call
  // elsewhere starts to read code page 437 bytes in the user's charset.
  locale_t locale = ::newlocale(LC_CTYPE_MASK, locale_name, static_cast<locale_t>(0));
  if (!locale) locale = ::newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
  if (!locale) return "ANSI_X3.4-1968";
  std::string codeset = ::nl_langinfo_l(CODESET, locale);
  ::freelocale(locale);
  return codeset;
}

LocaleCharset charset_of_codeset(std::string_view codeset) {
  const std::string name = normalised(codeset);
  if (name == "UTF8") return {};
  if (is_ascii(name)) return {false, std::nullopt};
  return {false, upper_half_of(codeset)};
}

}  // namespace tty
