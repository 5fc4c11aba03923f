/*
 * Stores frames as fixed-size records with no header or count, so the reader must take the bytes
 * in exactly the order the writer appends them.
 */
#include "frame_file.h"

#include <fstream>

namespace bench {
namespace {

constexpr std::size_t cell_bytes = console::screen_rows * console::screen_cols * 2;
// 2000 cells at 2 bytes make 4000, plus 3 cursor bytes: 4003 per record.
constexpr std::size_t frame_bytes = cell_bytes + 3;

}  // namespace

bool write_frames(const std::string& path, const std::vector<console::Frame>& frames) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string bytes;
  bytes.reserve(frame_bytes);
  for (const console::Frame& frame : frames) {
    bytes.clear();
    for (const console::Cell& cell : frame.cells) {
      bytes += static_cast<char>(cell.ch);
      bytes += static_cast<char>(cell.attr);
    }
    bytes += static_cast<char>(frame.cursor_row);
    bytes += static_cast<char>(frame.cursor_col);
    bytes += static_cast<char>(frame.cursor_visible ? 1 : 0);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // Flushing here brings a late write error, as well as a failed open, into the result.
  return static_cast<bool>(out.flush());
}

std::optional<std::vector<console::Frame>> read_frames(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<console::Frame> frames;
  std::string bytes(frame_bytes, '\0');
  // A partial record at the end fails the read and is dropped; an empty file gives an empty list,
  // not nullopt.
  while (in.read(bytes.data(), static_cast<std::streamsize>(frame_bytes))) {
    console::Frame frame;
    for (std::size_t i = 0; i < frame.cells.size(); ++i) {
      frame.cells[i] = {static_cast<std::uint8_t>(bytes[2 * i]),
                        static_cast<std::uint8_t>(bytes[2 * i + 1])};
    }
    // Plain char may be signed: without the cast, 200 could come back as -56.
    frame.cursor_row = static_cast<unsigned char>(bytes[cell_bytes]);
    frame.cursor_col = static_cast<unsigned char>(bytes[cell_bytes + 1]);
    frame.cursor_visible = bytes[cell_bytes + 2] != 0;
    frames.push_back(frame);
  }
  return frames;
}

}  // namespace bench
