// Bytes written to the terminal per step of a scripted session, in each colour mode: our
// renderer's changes, a full redraw of the same frames, and ncurses drawing the very same
// frames into a pseudo-terminal.
// Usage: bench_terminal_bytes [--show KIND]   (--show prints the bytes of one step of KIND)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "frame_bytes.h"
#include "frame_file.h"
#include "game_script.h"
#include "ncurses_output.h"

namespace {

using vt::ColorMode;

struct Mode {
  const char* name;
  ColorMode mode;
  const char* replay_depth;  // as bench_ncurses_replay takes it
  const char* term;          // the terminal type ncurses is given
};

// The replay passes truecolor as one packed RGB number, which needs the direct-colour terminal
// type. The 16-colour row keeps the 256-colour type, because the replay itself limits its colour
// numbers to 0 to 15 at that depth.
constexpr Mode modes[] = {
    {"truecolor", ColorMode::truecolor, "truecolor", "xterm-direct"},
    {"256-colour", ColorMode::palette256, "256", "xterm-256color"},
    {"16-colour", ColorMode::ansi16, "16", "xterm-256color"},
};

struct CharsetName {
  const char* name;
  vt::Charset charset;
  const char* locale;  // the locale ncurses is given
};

// The locale picks the replay's drawing path: under C its codeset is not UTF-8, so it draws the
// legacy glyphs as ours does. UTF-8 has to stay first, as show_step takes entry 0.
constexpr CharsetName charsets[] = {{"UTF-8", vt::Charset::utf8, "C.UTF-8"},
                                    {"legacy", vt::Charset::legacy, "C"}};

// The rows of each table, in the order printed.
constexpr std::string_view kinds[] = {
    bench::tile_move,           bench::menu_bar_move,       bench::puzzle_entry,
    bench::first_puzzle_entry,  bench::palette_step_screen, bench::palette_step_tile,
    bench::palette_step_puzzle, bench::sweep_screen,        bench::blank_screen_step};

// What ncurses wrote for each frame, or nothing when it could not be run.
std::optional<std::vector<std::string>> ncurses_output(const std::string& frame_file, const Mode& m,
                                                       const CharsetName& c, std::size_t frames) {
  return bench::ncurses_output(frame_file, m.replay_depth, m.term, c.locale, frames);
}

// Keeps only the size of each frame's chunk. No ncurses output stays distinct from a list of
// zeros, so the table can print dashes.
std::optional<bench::FrameBytes> ncurses_bytes(const std::string& frame_file, const Mode& m,
                                               const CharsetName& c, std::size_t frames) {
  const auto chunks = ncurses_output(frame_file, m, c, frames);
  if (!chunks) return std::nullopt;
  bench::FrameBytes bytes;
  for (const std::string& chunk : *chunks) bytes.push_back(chunk.size());
  return bytes;
}

// Escapes and control bytes made readable: ESC as \e, others as \xNN.
std::string readable(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    // Where char is signed, a UTF-8 byte such as 0xE2 would be negative and pass for a control
    // byte below 0x20; as unsigned it is copied unchanged.
    const auto u = static_cast<unsigned char>(c);
    if (u == 0x1b) {
      out += "\\e";
    } else if (u < 0x20 || u == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", u);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

// The bytes of the first step of `kind`, ours and ncurses', for seeing where they differ.
void show_step(const bench::Recording& recording, const std::string& frame_file,
               std::string_view kind) {
  for (const Mode& m : modes) {
    const CharsetName& c = charsets[0];
    // One replay run per mode covers all frames, so chunk i belongs to frame i of the recording.
    const auto curses = ncurses_output(frame_file, m, c, recording.frames.size());
    const auto ours = bench::diff_output(recording, bench::xterm_target(m.mode, c.charset));
    int step = -1;
    for (std::size_t i = 0; i < recording.frames.size(); ++i) {
      const int answers = recording.answers[i];
      // Start-up frames answer no step and carry -1, so this is tested before the number is used
      // as an index.
      if (answers < 0 || recording.steps[static_cast<std::size_t>(answers)].kind != kind) continue;
      // One step can have several frames, and all of them are shown. If steps 3 and 7 are of this
      // kind, the frames of 3 are printed and the first frame of 7 ends the loop.
      if (step >= 0 && answers != step) break;
      step = answers;
      std::printf("%s, frame %zu\n  ours    (%zu): %s\n", m.name, i, ours[i].size(),
                  readable(ours[i]).c_str());
      if (curses) {
        std::printf("  ncurses (%zu): %s\n", (*curses)[i].size(), readable((*curses)[i]).c_str());
      }
    }
  }
}

// Looks up without inserting; a kind the session never produced counts as 0.
double of(const std::map<std::string, double>& per_step, std::string_view kind) {
  const auto it = per_step.find(std::string(kind));
  return it == per_step.end() ? 0.0 : it->second;
}

void print_mode(const bench::Recording& recording, const std::string& frame_file, const Mode& m,
                const CharsetName& c) {
  const vt::RenderTarget target = bench::xterm_target(m.mode, c.charset);
  const auto ours = bench::bytes_per_step(recording, bench::diff_bytes(recording, target));
  // The same target with only synchronized updates switched on, so the difference between the two
  // columns is the cost of the brackets.
  vt::RenderTarget bracketed = target;
  bracketed.sync_updates = true;
  const auto synced = bench::bytes_per_step(recording, bench::diff_bytes(recording, bracketed));
  const auto full = bench::bytes_per_step(recording, bench::full_redraw_bytes(recording, target));
  const auto curses = ncurses_bytes(frame_file, m, c, recording.frames.size());
  std::map<std::string, double> theirs;
  if (curses) theirs = bench::bytes_per_step(recording, *curses);
  std::printf("\n%s, %s (ncurses as %s, %s)\n  %-30s %7s %9s %12s %12s %9s %14s\n", m.name, c.name,
              m.term, c.locale, "bytes per step", "frames", "ours", "with ?2026", "full redraw",
              "ncurses", "ours/ncurses");
  // Counting every frame as one byte makes the same reckoning yield frames per step.
  const auto frames =
      bench::bytes_per_step(recording, bench::FrameBytes(recording.frames.size(), 1));
  for (std::string_view kind : kinds) {
    const std::string k(kind);
    std::printf("  %-30s %7.1f %9.1f %12.1f %12.1f", k.c_str(), of(frames, kind), of(ours, kind),
                of(synced, kind), of(full, kind));
    if (curses) {
      // Below 1 ours writes less: 50 bytes against 100 gives 0.50.
      std::printf(" %9.1f %14.2f\n", of(theirs, kind), of(ours, kind) / of(theirs, kind));
    } else {
      std::printf(" %9s %14s\n", "-", "-");
    }
  }
}

}  // namespace

// Plays the session once and measures that one recording in every mode, so all columns compare the
// same frames.
int main(int argc, char** argv) {
  bench::RecordingDevice device(bench::full_session(20));
  bench::play_session(device);
  // A copy, since the device only lends its recording and the blank-screen steps are added here.
  bench::Recording recording = device.recording();
  bench::add_blank_screen_steps(recording, 20);
  std::printf("terminal bytes: %zu frames over %zu steps of a scripted session\n",
              recording.frames.size(), recording.steps.size());
  // The process id in the name keeps benches running at the same time from overwriting each
  // other's frames.
  const std::string frame_file =
      (std::filesystem::temp_directory_path() / ("kavrin-frames-" + std::to_string(::getpid())))
          .string();
  // Written after the blank-screen steps are added: the replay must draw as many frames as the
  // recording holds, or its output is rejected.
  if (!bench::write_frames(frame_file, recording.frames)) return 1;
#ifndef KAVRIN_BENCH_NCURSES_REPLAY
  std::printf("(ncurses side by side: not built, libncursesw was not found)\n");
#endif
  // A frame equal to what the terminal already shows costs 0 bytes, so counting the zeros counts
  // such frames.
  const bench::FrameBytes ours =
      bench::diff_bytes(recording, bench::xterm_target(vt::ColorMode::truecolor));
  std::printf("frames handed to the device that changed nothing on the terminal: %zu\n",
              static_cast<std::size_t>(std::count(ours.begin(), ours.end(), 0u)));
  if (argc == 3 && std::string_view(argv[1]) == "--show") {
    show_step(recording, frame_file, argv[2]);
  } else {
    // Two charsets by three modes make six tables, each with its own replay run.
    for (const CharsetName& c : charsets) {
      for (const Mode& m : modes) print_mode(recording, frame_file, m, c);
    }
  }
  // Removed last, because each replay run reads the file again.
  std::filesystem::remove(frame_file);
}
