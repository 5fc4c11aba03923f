#pragma once

#include <termios.h>

#include <cstdint>
#include <string>

#include "vt/mouse_reports.h"
#include "vt/sgr_colors.h"

namespace tty {
using vt::ColorMode;
using vt::MouseReporting;

// Raw mode, flag by flag:
//   BRKINT  a break would send SIGINT           ICRNL  Enter would arrive as LF
//   INPCK   parity checking (meaningless here)  ISTRIP would clear bit 8 of UTF-8 bytes
//   IXON    Ctrl+S / Ctrl+Q would stop output   OPOST  LF would become CR LF on output
//   ECHO    keys would be shown                 ICANON input would come a line at a time
//   IEXTEN  Ctrl+V would quote the next key     ISIG   Ctrl+C, Ctrl+Z, Ctrl+\ would be signals
//   CS8     8-bit characters; VMIN 1, VTIME 0: read returns as soon as one byte is there
termios raw_mode_of(const termios& original);

// For output on another terminal than the input: only OPOST off, so that the frames arrive
// as written; its keyboard is not the game's.
termios raw_output_mode_of(const termios& original);

// The byte the terminal's Backspace key sends: its VERASE, 0x08 or (usually) 0x7F.
std::uint8_t erase_byte_of(const termios& original);

// What to write on entry (alternate screen, autowrap off, Alt as ESC prefix, mouse presses
// reported in the SGR form unless that is off, cursor hidden, screen cleared) and what undoes
// it. The Linux console has no alternate screen: it is cleared on the way out instead; and
// it reports the mouse only in the old form, so reporting stays off there and its own mouse
// keeps selecting text.
std::string enter_sequence(ColorMode mode, MouseReporting mouse);
std::string leave_sequence(ColorMode mode, MouseReporting mouse);

}  // namespace tty
