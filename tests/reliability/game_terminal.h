#pragma once

// The kavrin binary on a pseudo-terminal whose output goes into libvterm, with the means to
// hurt it: hang-ups, stalls, resizes, signals, pastes, and a directory it may not write.
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/vterm_screen.h"

namespace reliability {

using namespace std::chrono_literals;

// Waits are deadlines against a hang, not measurements.
inline constexpr auto deadline = 10s;

enum class Hangup { default_action, ignored };
enum class Privileges { as_is, dropped };  // dropped: run as nobody, so modes bind even root
// Own group: the game runs in a foreground process group under a stand-in shell, so that a
// stop signal really stops it (a session leader's group is orphaned and is never stopped).
enum class Group { session_leader, own_group };

struct GameLaunch {
  std::filesystem::path dir;
  Hangup hangup = Hangup::default_action;
  Privileges privileges = Privileges::as_is;
  Group group = Group::session_leader;
};

class GameTerminal {
 public:
  explicit GameTerminal(const GameLaunch& launch);
  ~GameTerminal();
  GameTerminal(const GameTerminal&) = delete;
  GameTerminal& operator=(const GameTerminal&) = delete;

  bool started() const { return game_ > 0 && slave_ >= 0; }
  pid_t game_pid() const { return game_; }
  terminal_testing::VtermScreen& screen() { return screen_; }
  const std::string& output() const { return output_; }

  // Writes every byte, reading the game's output meanwhile so that neither side blocks.
  void send(std::string_view bytes);
  void resize(int rows, int cols);
  void hang_up();

  bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit = deadline);
  void settle(std::chrono::milliseconds time);
  // The wait status once the game has ended; nothing if it is still running at the deadline.
  std::optional<int> wait_for_exit(std::chrono::milliseconds limit = deadline);
  // Stopped by a signal (state T), as the kernel reports it.
  bool stopped() const;

  // The terminal's modes as the game left them (read through our own slave descriptor).
  termios modes() const;

  // The text of one row, and whether the main menu shows.
  std::string row_text(int row, int col = 0, int length = -1) const { return screen_.text(row, col, length); }
  bool menu_shown() const { return row_text(9, 33, 15) == "Work the Puzzle"; }

 private:
  void pump(int timeout_ms);

  terminal_testing::VtermScreen screen_;
  int master_ = -1;
  int slave_ = -1;
  pid_t child_ = -1;  // what forkpty made: the game, or the stand-in shell above it
  pid_t game_ = -1;
  std::optional<int> status_;
  std::string output_;
};

std::string kavrin_binary();

}  // namespace reliability
