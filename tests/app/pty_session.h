#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>
#include <termios.h>

struct VTerm;
struct VTermScreen;

namespace app_testing {

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The real binary on an 80 x 25 pseudo-terminal, its output fed to libvterm so that tests see
// the screen a user would.
class PtySession {
 public:
  PtySession(const std::string& binary, const std::filesystem::path& dir);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  void send(std::string_view bytes);
  // Closes our side, as a terminal window does when it is closed.
  void hang_up();
  // Feeds the emulator until `done` holds; false when the program fell silent for `limit`.
  bool pump_until(const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(5));
  // The exit status once the program has ended, feeding the emulator meanwhile; nothing when
  // it did not end in time or was ended by a signal.
  std::optional<int> wait_exit(std::chrono::milliseconds limit = std::chrono::seconds(5));
  bool ended() const { return exited_; }
  // The signal that ended the program, 0 when it exited by itself or still runs.
  int end_signal() const;

  // Rows and columns from 0; characters as Unicode code points.
  char32_t char_at(int row, int col) const;
  std::string text(int row, int col, int length) const;  // ASCII cells only
  Rgb foreground(int row, int col) const;
  Rgb background(int row, int col) const;
  // The terminal modes as the program left them.
  termios modes() const;

 private:
  void pump_once(std::chrono::milliseconds wait);

  int master_ = -1;
  pid_t child_ = -1;
  bool exited_ = false;
  int status_ = 0;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
};

}  // namespace app_testing
