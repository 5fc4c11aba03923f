#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vt::cp437 {

// The Unicode character a code page 437 byte shows on the PC screen. The control range shows
// the PC glyphs (☺ ☻ ♥ ...); 0x00 shows as a space, like a blank cell.
char32_t to_unicode(std::uint8_t byte);

// The byte as UTF-8, ready for the terminal.
void append_utf8(std::string& out, std::uint8_t byte);

// How many bytes append_utf8 writes for this byte.
int utf8_length(std::uint8_t byte);

// The code page 437 byte 0x80-0xFF for a character typed on a modern keyboard, if the PC
// character set has it. ASCII and the control-range glyphs are not looked up: those bytes
// arrive as themselves.
std::optional<std::uint8_t> from_unicode(char32_t code_point);

}  // namespace vt::cp437
