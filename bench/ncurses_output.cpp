/*
 * Runs the replay program on a pseudo-terminal, collects all it writes and cuts that at the frame
 * markers into one chunk per frame; built without the replay program, it returns nothing.
 */
#include "ncurses_output.h"

#include <chrono>
#include <string_view>

#include "frame_file.h"
#include "support/pty_process.h"

namespace bench {

std::optional<std::vector<std::string>> ncurses_output(const std::string& frame_file,
                                                       const char* depth, const char* term,
                                                       const char* locale, std::size_t frames,
                                                       std::string* before) {
#ifdef KAVRIN_BENCH_NCURSES_REPLAY
  testing_support::Launch launch;
  launch.program = KAVRIN_BENCH_NCURSES_REPLAY;
  launch.arguments = {frame_file, depth};
  launch.environment = {{"TERM", term}, {"LANG", locale}, {"LC_ALL", locale}};
  launch.start_modes = testing_support::StartModes::raw;
  // Declared before the process, whose callback appends to it, so it is destroyed after the
  // process.
  std::string out;
  testing_support::PtyProcess replay(launch, [&out](std::string_view bytes) { out.append(bytes); });
  if (!replay.started()) return std::nullopt;
  replay.wait_for_exit(std::chrono::seconds(120));
  const std::string_view marker = frame_marker;
  std::vector<std::string> chunks;
  std::size_t from = out.find(marker);
  if (from == std::string::npos) return std::nullopt;
  if (before) *before = out.substr(0, from);
  from += marker.size();
  // The replay marks the end of its start-up and then of each frame, so 3 frames give 4 markers
  // and chunk i lies between markers i and i + 1. What follows the last marker, written on leaving
  // ncurses, is dropped.
  for (std::size_t at; chunks.size() < frames && (at = out.find(marker, from)) != std::string::npos;
       from = at + marker.size()) {
    chunks.push_back(out.substr(from, at - from));
  }
  if (chunks.size() != frames) return std::nullopt;
  return chunks;
#else
  (void)frame_file, (void)depth, (void)term, (void)locale, (void)frames, (void)before;
  return std::nullopt;
#endif
}

}  // namespace bench
