/*
 * Runs a program as a child on a pseudo-terminal and keeps its screen in a libvterm emulator that
 * tests can query. Output moves only while pump_until() or wait_exit() is running, so the cell
 * queries show what has been fed so far, not what the child has just written. Input from send()
 * and the emulator's own replies share one write routine on the master side. Once hang_up() has
 * set the master to -1, pumping only waits and modes() returns zeros.
 */
#include "app/pty_session.h"

#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

namespace app_testing {
namespace {

// The pseudo-terminal and the emulator must have the same size, or the program would draw for
// another screen than the one tests read.
constexpr int rows = 25;
constexpr int cols = 80;

// Answers the emulator gives (to device queries) go back to the program.
void write_back(const char* bytes, std::size_t length, void* user) {
  // The descriptor is read through a pointer on each call, so after hang_up() the write fails on
  // -1 instead of reaching a reused number.
  const int fd = *static_cast<int*>(user);
  // A write may take only part of the bytes, so the rest is sent in further rounds; on an error it
  // is dropped.
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

[[noreturn]] void exec_child(const std::string& binary, const std::filesystem::path& dir) {
  // The directory changes before the program starts, so a relative binary path is looked up from
  // dir. _exit skips the exit handlers and stdio buffers copied from the test process.
  if (::chdir(dir.c_str()) != 0) ::_exit(126);
  ::setenv("TERM", "xterm-256color", 1);
  ::setenv("COLORTERM", "truecolor", 1);
  ::execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
  ::_exit(127);
}

Rgb to_rgb(const VTermScreen* screen, VTermColor colour) {
  // The conversion works in place, on this function's own copy, and turns palette and default
  // colours into RGB.
  vterm_screen_convert_color_to_rgb(screen, &colour);
  return {colour.rgb.red, colour.rgb.green, colour.rgb.blue};
}

}  // namespace

PtySession::PtySession(const std::string& binary, const std::filesystem::path& dir) {
  winsize size{};
  size.ws_row = rows;
  size.ws_col = cols;
  child_ = ::forkpty(&master_, nullptr, nullptr, &size);
  if (child_ < 0) throw std::runtime_error("forkpty failed");
  // exec_child() does not return, so everything below runs in the parent only.
  if (child_ == 0) exec_child(binary, dir);

  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  // The emulator keeps the address of master_, so the object must stay where it is; copying is
  // deleted.
  vterm_output_set_callback(vt_, write_back, &master_);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  // Plain cells are taken as the PC's light grey on black.
  VTermColor grey;
  VTermColor black;
  vterm_color_rgb(&grey, 0xAA, 0xAA, 0xAA);
  vterm_color_rgb(&black, 0, 0, 0);
  vterm_state_set_default_colors(vterm_obtain_state(vt_), &grey, &black);
  vterm_screen_reset(screen_, 1);
}

PtySession::~PtySession() {
  // A child already waited for must not be signalled, since its process number may belong to
  // another process by then.
  if (!exited_ && child_ > 0) {
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
  // The screen belongs to the emulator and is freed with it.
  if (vt_) vterm_free(vt_);
}

void PtySession::send(std::string_view bytes) { write_back(bytes.data(), bytes.size(), &master_); }

void PtySession::hang_up() {
  ::close(master_);
  master_ = -1;
}

void PtySession::pump_once(std::chrono::milliseconds wait) {
  if (master_ < 0) {
    ::poll(nullptr, 0, static_cast<int>(wait.count()));
    return;
  }
  pollfd fd{master_, POLLIN, 0};
  if (::poll(&fd, 1, static_cast<int>(wait.count())) <= 0) return;
  char buffer[4096];
  // On Linux this read fails once the child's side is closed, while poll returns at once; the
  // pause in the else branch keeps callers from spinning.
  const ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n > 0) {
    vterm_input_write(vt_, buffer, static_cast<std::size_t>(n));
  } else {
    ::poll(nullptr, 0, static_cast<int>(wait.count()));  // hung up: nothing more will come
  }
}

bool PtySession::pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  // The deadline is fixed at the call, so steady output does not extend it.
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    pump_once(std::chrono::milliseconds(20));
  }
  return true;
}

std::optional<int> PtySession::wait_exit(std::chrono::milliseconds limit) {
  const bool ended = pump_until(
      [this] {
        // A child can be waited for only once, so exited_ guards the call and status_ keeps the
        // result for later calls.
        if (!exited_ && ::waitpid(child_, &status_, WNOHANG) == child_) exited_ = true;
        return exited_;
      },
      limit);
  // What the program wrote last (leaving the alternate screen) may still be unread.
  for (int i = 0; i < 5; ++i) pump_once(std::chrono::milliseconds(20));
  if (!ended || !WIFEXITED(status_)) return std::nullopt;
  return WEXITSTATUS(status_);
}

int PtySession::end_signal() const {
  // exited_ is set only inside wait_exit(), so that has to run before a signal can be seen here.
  return exited_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
}

char32_t PtySession::char_at(int row, int col) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
  return cell.chars[0];
}

std::string PtySession::text(int row, int col, int length) const {
  std::string out;
  for (int c = col; c < col + length; ++c) {
    const char32_t ch = char_at(row, c);
    // One character comes out per cell, with '?' for anything beyond ASCII, so positions in the
    // string match columns.
    out += ch == 0 ? ' ' : ch < 0x80 ? static_cast<char>(ch) : '?';
  }
  return out;
}

Rgb PtySession::foreground(int row, int col) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
  return to_rgb(screen_, cell.fg);
}

Rgb PtySession::background(int row, int col) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
  return to_rgb(screen_, cell.bg);
}

termios PtySession::modes() const {
  termios t{};
  if (master_ < 0) return t;
  ::tcgetattr(master_, &t);
  return t;
}

}  // namespace app_testing
