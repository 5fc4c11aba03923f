// Bytes written to the terminal per step of a scripted session, in each colour mode: our
// renderer's changes, a full redraw of the same frames, and ncurses drawing the very same
// frames into a pseudo-terminal.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "frame_bytes.h"
#include "frame_file.h"
#include "game_script.h"
#include "pty_process.h"

namespace {

using console::ColorMode;

struct Mode {
  const char* name;
  ColorMode mode;
  const char* replay_depth;  // as bench_ncurses_replay takes it
  const char* term;          // the terminal type ncurses is given
};

constexpr Mode modes[] = {
    {"truecolor", ColorMode::truecolor, "truecolor", "xterm-direct"},
    {"256-colour", ColorMode::palette256, "256", "xterm-256color"},
    {"16-colour", ColorMode::ansi16, "16", "xterm-256color"},
};

constexpr std::string_view kinds[] = {bench::tile_move, bench::menu_bar_move, bench::puzzle_entry,
                                      bench::first_puzzle_entry, bench::palette_step_screen,
                                      bench::palette_step_tile};

// The bytes ncurses wrote for each frame, or nothing when it could not be run. What it
// writes before the first frame (its own start-up) and after the last is not counted.
std::optional<bench::FrameBytes> ncurses_bytes(const std::string& frame_file, const Mode& m,
                                               std::size_t frames) {
#ifdef KAVRIN_BENCH_NCURSES_REPLAY
  bench::PtyProcess replay({KAVRIN_BENCH_NCURSES_REPLAY, frame_file, m.replay_depth},
                           {{"TERM", m.term}, {"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}});
  if (!replay.started()) return std::nullopt;
  const std::string out = replay.read_to_end(std::chrono::seconds(60));
  const std::string_view marker = bench::frame_marker;
  bench::FrameBytes bytes;
  std::size_t from = out.find(marker);
  if (from == std::string::npos) return std::nullopt;
  from += marker.size();
  for (std::size_t at; bytes.size() < frames && (at = out.find(marker, from)) != std::string::npos;
       from = at + marker.size()) {
    bytes.push_back(at - from);
  }
  if (bytes.size() != frames) return std::nullopt;
  return bytes;
#else
  (void)frame_file, (void)m, (void)frames;
  return std::nullopt;
#endif
}

double of(const std::map<std::string, double>& per_step, std::string_view kind) {
  const auto it = per_step.find(std::string(kind));
  return it == per_step.end() ? 0.0 : it->second;
}

void print_mode(const bench::Recording& recording, const std::string& frame_file, const Mode& m) {
  const auto ours = bench::bytes_per_step(recording, bench::diff_bytes(recording, m.mode));
  const auto full = bench::bytes_per_step(recording, bench::full_redraw_bytes(recording, m.mode));
  const auto curses = ncurses_bytes(frame_file, m, recording.frames.size());
  std::map<std::string, double> theirs;
  if (curses) theirs = bench::bytes_per_step(recording, *curses);
  std::printf("\n%s (ncurses as %s)\n  %-30s %9s %12s %9s %14s\n", m.name, m.term,
              "bytes per step", "ours", "full redraw", "ncurses", "ours/ncurses");
  for (std::string_view kind : kinds) {
    const std::string k(kind);
    std::printf("  %-30s %9.1f %12.1f", k.c_str(), of(ours, kind), of(full, kind));
    if (curses) {
      std::printf(" %9.1f %14.2f\n", of(theirs, kind), of(ours, kind) / of(theirs, kind));
    } else {
      std::printf(" %9s %14s\n", "-", "-");
    }
  }
}

}  // namespace

int main() {
  bench::RecordingDevice device(bench::full_session(20));
  bench::play_session(device);
  const bench::Recording& recording = device.recording();
  std::printf("terminal bytes: %zu frames over %zu steps of a scripted session\n",
              recording.frames.size(), recording.steps.size());
  const std::string frame_file =
      (std::filesystem::temp_directory_path() / ("kavrin-frames-" + std::to_string(::getpid()))).string();
  if (!bench::write_frames(frame_file, recording.frames)) return 1;
#ifndef KAVRIN_BENCH_NCURSES_REPLAY
  std::printf("(ncurses side by side: not built, libncursesw was not found)\n");
#endif
  for (const Mode& m : modes) print_mode(recording, frame_file, m);
  std::filesystem::remove(frame_file);
}
