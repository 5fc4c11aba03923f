#include "tty/terminal_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "console/speaker.h"
#include "vt/background_erase.h"
#include "vt/color_query.h"
#include "vt/key_decoder.h"
#include "tty/locale_charset.h"
#include "vt/renderer.h"
#include "tty/signal_relay.h"
#include "tty/terminal_modes.h"
#include "vt/terminal_replies.h"

namespace tty {
using vt::Charset;
using vt::ColorMode;
using vt::KeyDecoder;
using vt::MouseReporting;
using vt::RenderState;
using vt::RenderTarget;
using vt::TerminalReplies;
using vt::answer_shows_truecolor;
using vt::color_depth_settled;
using vt::color_mode_for;
using vt::color_query;
using vt::color_query_limit;
using vt::render_frame;
using vt::render_size_notice;
using console::Frame;
using console::screen_rows;
using console::screen_cols;
using console::Speaker;
using console::InputClosed;

namespace {

using SteadyClock = std::chrono::steady_clock;

// How long an ESC waits for the rest of a sequence. Terminals send a key's sequence in one
// write, so even over ssh its bytes arrive together; a person cannot type Esc and then
// another key this fast.
constexpr auto esc_wait = std::chrono::milliseconds(25);

// A descriptor as the user knows it: main passes standard input and output.
std::string described(int fd) {
  if (fd == STDIN_FILENO) return "standard input";
  if (fd == STDOUT_FILENO) return "standard output";
  return "descriptor " + std::to_string(fd);
}

std::string_view environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The screen is written through an open file description of the game's own, non-blocking, so
// that a terminal that takes nothing more (a frozen window, output stopped) cannot hold it in
// a write for ever: write_out gives such a terminal up. O_NONBLOCK on the descriptor the game
// was given would change it for the shell too. -1 when the terminal cannot be opened again
// (a terminal of another user, say): then writes block as they always did.
int open_own_output(int out_fd) {
  const std::string path = "/proc/self/fd/" + std::to_string(out_fd);
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat given {};
  struct stat opened {};
  if (::fstat(out_fd, &given) != 0 || ::fstat(fd, &opened) != 0 ||
      given.st_rdev != opened.st_rdev || !::isatty(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether the two descriptors are one terminal (the same device, however it was opened).
bool same_terminal(int in_fd, int out_fd) {
  struct stat in {};
  struct stat out {};
  if (::fstat(in_fd, &in) != 0 || ::fstat(out_fd, &out) != 0) return true;
  return in.st_rdev == out.st_rdev;
}

// A long tone plays in pieces of this many hundredths, so that a hang-up can be noticed in
// the middle of it. Pieces of the same pitch follow each other without a gap or a click.
constexpr std::uint16_t tone_piece = 5;

// The first piece takes the odd hundredths, so that no piece is shorter than tone_piece: a
// tone that short would be only a tick.
std::uint16_t next_piece(std::uint16_t left) {
  return left < 2 * tone_piece ? left : static_cast<std::uint16_t>(tone_piece + left % tone_piece);
}

class RawTerminal final : public TerminalDevice {
 public:
  RawTerminal(int in_fd, int out_fd, std::unique_ptr<Speaker> speaker, const termios& original,
              std::optional<termios> output_original, MouseReporting mouse)
      : input_fd_(in_fd),
        output_fd_(out_fd),
        own_output_fd_(open_own_output(out_fd)),
        screen_fd_(own_output_fd_ >= 0 ? own_output_fd_ : out_fd),
        speaker_(std::move(speaker)),
        original_(original),
        output_original_(output_original),
        charset_(charset_of_codeset(locale_codeset())),
        decoder_(erase_byte_of(original), charset_.upper_half),
        mode_(color_mode_for(environment("TERM"), environment("COLORTERM"))),
        enter_(enter_sequence(mode_, mouse)),
        leave_(leave_sequence(mode_, mouse)) {}

  ~RawTerminal() override {
    restore();
    if (own_output_fd_ >= 0) ::close(own_output_fd_);
  }

  bool start(std::string& error);
  void present(const Frame& frame) override;
  int read_key_char() override;
  bool key_waiting() override;
  void play_tone(std::uint16_t duration_cs, int frequency) override;
  void restore() override;

 private:
  bool set_modes(const termios& raw, const termios& output_raw);
  void give_back_modes();
  void handle_signals();
  void fit_to_terminal();
  void draw();
  int wait_limit_ms(bool esc_pending) const;
  void rest_speaker_when_due();
  void wait_for_input(int timeout_ms);
  void wait_for_color_answer();
  void take_color_answer();
  void read_input();
  bool input_pending() const { return decoder_.pending() || replies_.pending(); }
  void end_esc_wait();
  void read_waiting_input();
  void write_out(std::string_view bytes);
  bool hung_up();

  const int input_fd_;
  const int output_fd_;      // the size is read here
  const int own_output_fd_;  // -1: none
  const int screen_fd_;      // the screen is written here
  std::unique_ptr<Speaker> speaker_;
  termios original_;
  std::optional<termios> output_original_;  // output on a terminal of its own
  LocaleCharset charset_;
  TerminalReplies replies_;
  bool color_answer_due_ = false;  // asked, and no control string answered yet
  KeyDecoder decoder_;
  ColorMode mode_;
  std::string enter_;
  std::string leave_;
  RenderTarget target_{};
  RenderState render_state_{};
  Frame wanted_{};
  Frame shown_{};
  bool shown_valid_ = false;  // shown_ is what the terminal has
  bool too_small_ = false;
  bool input_closed_ = false;
  bool output_gone_ = false;
  bool restored_ = false;
  SteadyClock::time_point last_input_{};
};

bool RawTerminal::start(std::string& error) {
  const termios raw = raw_mode_of(original_);
  signal_relay::Terminal terminal{input_fd_, screen_fd_, original_, raw, leave_};
  if (output_original_) {
    terminal.output_termios_fd = output_fd_;
    terminal.output_original = *output_original_;
    terminal.output_raw = raw_output_mode_of(*output_original_);
  }
  if (const int failed = signal_relay::install(terminal)) {
    error = failed == EBUSY ? std::string("the terminal is already in use")
                            : std::string("cannot start: ") + std::strerror(failed);
    restored_ = true;
    return false;
  }
  if (!set_modes(raw, terminal.output_raw)) {
    error = std::string("cannot start: cannot set the terminal's modes: ") + std::strerror(errno);
    restored_ = true;
    give_back_modes();
    signal_relay::uninstall();
    return false;
  }
  std::string enter = enter_;
  color_answer_due_ = !color_depth_settled(environment("TERM"), environment("COLORTERM"));
  if (color_answer_due_) {
    enter += color_query();
    replies_.expect();
  }
  write_out(enter);
  wait_for_color_answer();
  target_.mode = mode_;
  target_.charset = charset_.utf8 ? Charset::utf8 : Charset::legacy;
  target_.background_erase = vt::erases_in_background_colour(environment("TERM"));
  fit_to_terminal();
  return true;
}

void RawTerminal::restore() {
  if (restored_) return;
  restored_ = true;
  // A signal now would restore (or make raw again) halfway through: it waits until the
  // terminal is back and then meets the handling the program had before.
  const signal_relay::Hold hold;
  if (output_gone_) {
    // Once, without waiting: a terminal that only stalled may still show it.
    [[maybe_unused]] const ssize_t n = ::write(screen_fd_, leave_.data(), leave_.size());
  } else {
    write_out(leave_);
  }
  give_back_modes();
  signal_relay::uninstall();
}

bool RawTerminal::set_modes(const termios& raw, const termios& output_raw) {
  if (::tcsetattr(input_fd_, TCSANOW, &raw) != 0) return false;
  return !output_original_ || ::tcsetattr(output_fd_, TCSANOW, &output_raw) == 0;
}

// TCSANOW: waiting for output to drain could hang on a terminal that no longer reads.
void RawTerminal::give_back_modes() {
  ::tcsetattr(input_fd_, TCSANOW, &original_);
  if (output_original_) ::tcsetattr(output_fd_, TCSANOW, &*output_original_);
}

// Re-reads the size: the screen centred in a large enough terminal, else the notice.
void RawTerminal::fit_to_terminal() {
  winsize size{};
  if (::ioctl(output_fd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    size.ws_row = screen_rows;
    size.ws_col = screen_cols;
  }
  // What was typed before the size changed goes with the screen it was typed at: kept if it
  // could be seen, dropped if the notice showed.
  read_waiting_input();
  too_small_ = size.ws_row < screen_rows || size.ws_col < screen_cols;
  shown_valid_ = false;
  if (too_small_) {
    write_out(render_size_notice(size.ws_row, size.ws_col, target_.charset));
    return;
  }
  target_.terminal_rows = size.ws_row;
  target_.terminal_cols = size.ws_col;
  target_.origin_row = (size.ws_row - screen_rows) / 2;
  target_.origin_col = (size.ws_col - screen_cols) / 2;
  decoder_.set_origin(target_.origin_row, target_.origin_col);
  draw();
}

void RawTerminal::handle_signals() {
  const signal_relay::Events events = signal_relay::take_events();
  if (events.resumed) write_out(enter_);
  if (events.resumed || events.resized) fit_to_terminal();
}

void RawTerminal::draw() {
  if (too_small_ || output_gone_ || restored_) return;
  write_out(render_frame(shown_valid_ ? &shown_ : nullptr, wanted_, target_, render_state_));
  shown_ = wanted_;
  shown_valid_ = true;
}

void RawTerminal::present(const Frame& frame) {
  wanted_ = frame;
  handle_signals();
  draw();
}

// After restore() the terminal is the shell's again: no more drawing, and no keys.
int RawTerminal::read_key_char() {
  for (;;) {
    handle_signals();
    if (output_gone_ || restored_) throw InputClosed();
    if (!too_small_ && decoder_.has_key()) return decoder_.next_key();
    if (input_closed_) throw InputClosed();
    const bool esc_pending = input_pending() && !too_small_;
    wait_for_input(wait_limit_ms(esc_pending));
    rest_speaker_when_due();
  }
}

// How long a wait for a key may block: until the Esc wait is over or the speaker wants to
// rest, else for as long as it takes (-1).
int RawTerminal::wait_limit_ms(bool esc_pending) const {
  int limit = esc_pending ? static_cast<int>(esc_wait.count()) : -1;
  const std::optional<SteadyClock::time_point> rest = speaker_ ? speaker_->rest_due() : std::nullopt;
  if (rest) {
    const auto until = std::chrono::ceil<std::chrono::milliseconds>(*rest - SteadyClock::now()).count();
    const int rest_ms = static_cast<int>(std::clamp<long long>(until, 0, 60'000));
    limit = limit < 0 ? rest_ms : std::min(limit, rest_ms);
  }
  return limit;
}

void RawTerminal::rest_speaker_when_due() {
  if (!speaker_) return;
  const std::optional<SteadyClock::time_point> rest = speaker_->rest_due();
  if (rest && SteadyClock::now() >= *rest) speaker_->rest();
}

bool RawTerminal::key_waiting() {
  handle_signals();
  if (output_gone_ || input_closed_ || restored_) return true;  // read_key_char reports it
  if (too_small_) return false;
  if (!decoder_.has_key()) {
    pollfd input{input_fd_, POLLIN, 0};
    if (::poll(&input, 1, 0) > 0) read_input();
    if (input_pending() && SteadyClock::now() - last_input_ >= esc_wait) end_esc_wait();
  }
  return decoder_.has_key() || input_closed_;
}

// Blocks until input, a signal's wake-up or the timeout (-1: none).
void RawTerminal::wait_for_input(int timeout_ms) {
  pollfd fds[2] = {{signal_relay::wake_fd(), POLLIN, 0}, {input_fd_, POLLIN, 0}};
  const int count = ::poll(fds, 2, timeout_ms);
  if (count < 0) {
    if (errno != EINTR) input_closed_ = true;
    return;
  }
  if (count == 0) {
    // The wait may also have ended for the speaker, before the Esc wait was over.
    if (input_pending() && SteadyClock::now() - last_input_ >= esc_wait) end_esc_wait();
    return;
  }
  if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) read_input();
  if (fds[1].revents & POLLNVAL) input_closed_ = true;
}

// While the notice shows, what is typed is dropped: the user cannot see what it would do.
// The terminal's answers still count, and the end of input is still noticed.
void RawTerminal::read_input() {
  char buffer[512];
  const ssize_t n = ::read(input_fd_, buffer, sizeof buffer);
  if (n > 0) {
    last_input_ = SteadyClock::now();
    const std::string keys = replies_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    if (!too_small_) decoder_.feed(keys);
    if (color_answer_due_ && replies_.control_string()) take_color_answer();
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    input_closed_ = true;  // end of input, or EIO: the terminal hung up
  }
}

void RawTerminal::end_esc_wait() {
  decoder_.feed(replies_.esc_timeout());
  decoder_.esc_timeout();
}

// A terminal that answers does so at once; one that answers nothing costs the limit, once.
// Keys typed meanwhile are decoded and wait their turn.
void RawTerminal::wait_for_color_answer() {
  const auto give_up = SteadyClock::now() + color_query_limit;
  while (color_answer_due_ && replies_.expecting() && !input_closed_) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(give_up - SteadyClock::now());
    if (left.count() <= 0) return;
    pollfd input{input_fd_, POLLIN, 0};
    const int ready = ::poll(&input, 1, static_cast<int>(left.count()));
    if (ready > 0) read_input();
    if (ready < 0 && errno != EINTR) return;
  }
}

// Also when the answer comes late, after a slow link made the first frames go out in the
// palette: those are drawn again.
void RawTerminal::take_color_answer() {
  color_answer_due_ = false;
  if (!answer_shows_truecolor(*replies_.control_string())) return;
  mode_ = ColorMode::truecolor;
  if (target_.mode == mode_) return;
  target_.mode = mode_;
  if (shown_valid_) {
    shown_valid_ = false;
    draw();
  }
}

void RawTerminal::read_waiting_input() {
  pollfd input{input_fd_, POLLIN, 0};
  while (!input_closed_ && ::poll(&input, 1, 0) > 0 && (input.revents & POLLIN)) read_input();
}

// One write per frame. A terminal that is gone (EPIPE, EIO) is noted, not fatal here: the
// next key read reports it.
void RawTerminal::write_out(std::string_view bytes) {
  while (!bytes.empty() && !output_gone_) {
    const ssize_t n = ::write(screen_fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      // A terminal that takes nothing for seconds is as good as gone. What it never took is
      // dropped, so that nothing written to it later (the leave sequence, a report on
      // standard error) can hang on it.
      pollfd out{screen_fd_, POLLOUT, 0};
      const int ready = ::poll(&out, 1, 5000);
      if (ready == 0 || (ready < 0 && errno != EINTR)) {
        output_gone_ = true;
        ::tcflush(screen_fd_, TCOFLUSH);
      }
    } else {
      output_gone_ = true;
    }
  }
}

// A terminal that hung up ends the program at the next tone, not after the whole tune, and
// cuts the tone that plays short: with SIGHUP ignored (nohup) nothing else would end a tone
// of minutes. Keys that came before the hang-up are still taken first, as read_key_char does;
// no tone plays until then.
void RawTerminal::play_tone(std::uint16_t duration_cs, int frequency) {
  if (output_gone_) throw InputClosed();
  if (hung_up()) {
    if (!decoder_.has_key()) throw InputClosed();
    return;
  }
  if (!speaker_) return;
  std::uint16_t left = duration_cs;
  do {
    const std::uint16_t piece = next_piece(left);
    speaker_->play_tone(piece, frequency);
    left = static_cast<std::uint16_t>(left - piece);
  } while (left > 0 && !hung_up());
}

bool RawTerminal::hung_up() {
  if (input_closed_) return true;
  pollfd input{input_fd_, POLLIN, 0};
  return ::poll(&input, 1, 0) > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace

std::unique_ptr<TerminalDevice> TerminalDevice::open(int in_fd, int out_fd,
                                                     std::unique_ptr<Speaker> speaker,
                                                     std::string& error, MouseReporting mouse) {
  if (!::isatty(in_fd)) {
    error = described(in_fd) + " is not a terminal";
    return nullptr;
  }
  if (!::isatty(out_fd)) {
    error = described(out_fd) + " is not a terminal";
    return nullptr;
  }
  termios original{};
  if (::tcgetattr(in_fd, &original) != 0) {
    error = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
    return nullptr;
  }
  std::optional<termios> output_original;
  if (!same_terminal(in_fd, out_fd)) {
    output_original.emplace();
    if (::tcgetattr(out_fd, &*output_original) != 0) {
      error = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
      return nullptr;
    }
  }
  auto device = std::make_unique<RawTerminal>(in_fd, out_fd, std::move(speaker), original,
                                              output_original, mouse);
  if (!device->start(error)) return nullptr;
  return device;
}

}  // namespace tty
