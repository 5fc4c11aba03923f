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
#include <utility>

#include "console/speaker.h"
#include "tty/locale_charset.h"
#include "tty/signal_relay.h"
#include "tty/terminal_modes.h"
#include "vt/background_erase.h"
#include "vt/color_query.h"
#include "vt/key_decoder.h"
#include "vt/renderer.h"
#include "vt/terminal_identity.h"
#include "vt/terminal_replies.h"

namespace tty {
using console::Frame;
using console::InputClosed;
using console::screen_cols;
using console::screen_rows;
using console::Speaker;
using vt::answered_color_mode;
using vt::Charset;
using vt::color_depth_settled;
using vt::color_mode_for;
using vt::color_query_limit;
using vt::ColorMode;
using vt::Colors;
using vt::keeps_sync_updates;
using vt::KeyDecoder;
using vt::MouseReporting;
using vt::render_frame;
using vt::render_size_notice;
using vt::RenderState;
using vt::RenderTarget;
using vt::start_query;
using vt::TerminalReplies;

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

// The kitty keyboard protocol's "disambiguate escape codes": Esc, and Alt or Ctrl with a key,
// come as CSI ... u, so that Esc needs no wait and keys read together stay apart.
constexpr std::string_view kitty_keyboard_push = "\x1b[>1u";
constexpr std::string_view kitty_keyboard_pop = "\x1b[<u";

struct WindowSize {
  int rows = 0;
  int cols = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// Asks a window of this size to become one (xterm with window operations allowed, VTE).
std::string size_request(WindowSize size) {
  return "\x1b[8;" + std::to_string(size.rows) + ";" + std::to_string(size.cols) + "t";
}

class RawTerminal final : public TerminalDevice {
 public:
  RawTerminal(int in_fd, int out_fd, std::unique_ptr<Speaker> speaker, const termios& original,
              std::optional<termios> output_original, MouseReporting mouse, Resizing resizing)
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
        leave_(leave_sequence(mode_, mouse)),
        resizing_(resizing) {
    decoder_.take_presses(mouse == MouseReporting::on && mode_ != ColorMode::linux_console);
  }

  ~RawTerminal() override {
    restore();
    if (own_output_fd_ >= 0) ::close(own_output_fd_);
  }

  bool start(std::string& error);
  void present(const Frame& frame) override;
  console::KeyEvent read_key() override;
  bool key_waiting() override;
  void play_tone(std::uint16_t duration_cs, int frequency) override;
  void restore() override;

 private:
  bool set_modes(const termios& raw, const termios& output_raw);
  void give_back_modes();
  void handle_signals();
  void hold_signal_events();
  void fit_to_terminal();
  void draw();
  int wait_limit_ms(bool esc_pending) const;
  void rest_speaker_when_due();
  void wait_for_input(int timeout_ms);
  void wait_for_answers();
  void take_answers();
  void push_kitty_keyboard();
  std::string ask_for_room();
  WindowSize window_size() const;
  void note_size(WindowSize size);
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
  bool asked_ = false;  // the start-up questions went out
  int answers_taken_ = 0;
  KeyDecoder decoder_;
  ColorMode mode_;
  std::string enter_;
  std::string leave_;
  Resizing resizing_;
  WindowSize found_size_{};
  std::optional<WindowSize> asked_size_;  // the size asked for, until it is given
  bool size_given_ = false;
  bool kitty_pushed_ = false;
  signal_relay::Events held_events_{};  // taken while waiting for the answers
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
  target_.mode = mode_;
  target_.charset = charset_.utf8 ? Charset::utf8 : Charset::legacy;
  target_.background_erase = vt::erases_in_background_colour(environment("TERM"));
  std::string enter = enter_ + ask_for_room();
  // The Linux console knows none of the questions, and may show what it does not know.
  asked_ = mode_ != ColorMode::linux_console;
  if (asked_) {
    const bool settled = color_depth_settled(environment("TERM"), environment("COLORTERM"));
    enter += start_query(settled ? Colors::settled : Colors::ask);
    replies_.expect();
  }
  write_out(enter);
  wait_for_answers();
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

WindowSize RawTerminal::window_size() const {
  winsize size{};
  if (::ioctl(output_fd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return {screen_rows, screen_cols};
  }
  return {size.ws_row, size.ws_col};
}

// A terminal smaller than the screen is asked, once, to grow to it; not the Linux console,
// whose size is its video mode's.
std::string RawTerminal::ask_for_room() {
  found_size_ = window_size();
  if (resizing_ == Resizing::leave_alone || mode_ == ColorMode::linux_console) return {};
  if (found_size_.rows >= screen_rows && found_size_.cols >= screen_cols) return {};
  asked_size_ =
      WindowSize{std::max(found_size_.rows, screen_rows), std::max(found_size_.cols, screen_cols)};
  return size_request(*asked_size_);
}

// Once the terminal has grown as asked, every way out gives it its old size back, and a
// return from a stop asks again.
void RawTerminal::note_size(WindowSize size) {
  if (!asked_size_ || size != *asked_size_ || size_given_) return;
  size_given_ = true;
  enter_ += size_request(*asked_size_);
  leave_ += size_request(found_size_);
  signal_relay::set_leave(leave_);
}

// Re-reads the size: the screen centred in a large enough terminal, else the notice.
void RawTerminal::fit_to_terminal() {
  const WindowSize size = window_size();
  note_size(size);
  // What was typed before the size changed goes with the screen it was typed at: kept if it
  // could be seen, dropped if the notice showed.
  read_waiting_input();
  too_small_ = size.rows < screen_rows || size.cols < screen_cols;
  shown_valid_ = false;
  if (too_small_) {
    write_out(render_size_notice(size.rows, size.cols, target_.charset));
    return;
  }
  target_.terminal_rows = size.rows;
  target_.terminal_cols = size.cols;
  target_.origin_row = (size.rows - screen_rows) / 2;
  target_.origin_col = (size.cols - screen_cols) / 2;
  decoder_.set_origin(target_.origin_row, target_.origin_col);
  draw();
}

void RawTerminal::hold_signal_events() {
  const signal_relay::Events events = signal_relay::take_events();
  held_events_.resized |= events.resized;
  held_events_.resumed |= events.resumed;
}

void RawTerminal::handle_signals() {
  hold_signal_events();
  const signal_relay::Events events = std::exchange(held_events_, {});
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
console::KeyEvent RawTerminal::read_key() {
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
  const std::optional<SteadyClock::time_point> rest =
      speaker_ ? speaker_->rest_due() : std::nullopt;
  if (rest) {
    const auto until =
        std::chrono::ceil<std::chrono::milliseconds>(*rest - SteadyClock::now()).count();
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
  if (output_gone_ || input_closed_ || restored_) return true;  // read_key reports it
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
    if (replies_.answer_count() != answers_taken_) take_answers();
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    input_closed_ = true;  // end of input, or EIO: the terminal hung up
  }
}

void RawTerminal::end_esc_wait() {
  decoder_.feed(replies_.esc_timeout());
  decoder_.esc_timeout();
}

// A terminal that answers does so at once; one that answers nothing costs the limit, once.
// A terminal asked to grow does so within it too, or is taken not to. Keys typed meanwhile are
// decoded and wait their turn.
void RawTerminal::wait_for_answers() {
  const auto give_up = SteadyClock::now() + color_query_limit;
  const auto waiting = [this] {
    const bool answers_due = asked_ && !replies_.answers().primary_attributes();
    const bool size_due = asked_size_ && window_size() != *asked_size_;
    return (answers_due || size_due) && !input_closed_;
  };
  while (waiting()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(give_up - SteadyClock::now());
    if (left.count() <= 0) return;
    pollfd fds[2] = {{input_fd_, POLLIN, 0}, {signal_relay::wake_fd(), POLLIN, 0}};
    const nfds_t watched = asked_size_ && !size_given_ ? 2 : 1;
    const int ready = ::poll(fds, watched, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) return;
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) read_input();
    if (ready > 0 && watched == 2 && (fds[1].revents & POLLIN)) hold_signal_events();
  }
}

// What the terminal says of itself settles the colours, the synchronized updates and the
// keyboard, also when it comes late (a slow link, a multiplexer passing questions on): the
// frames already out are drawn again.
void RawTerminal::take_answers() {
  answers_taken_ = replies_.answer_count();
  const vt::TerminalAnswers& answers = replies_.answers();
  if (answers.kitty_keyboard) push_kitty_keyboard();
  const ColorMode mode = answered_color_mode(mode_, answers, environment("TERM"));
  const bool sync = keeps_sync_updates(answers);
  if (target_.mode == mode && target_.sync_updates == sync) return;
  target_.mode = mode;
  target_.sync_updates = sync;
  if (shown_valid_) {
    shown_valid_ = false;
    draw();
  }
}

// Pushed once; popped on every way out (before the alternate screen goes: the terminal keeps
// a stack per screen) and pushed again on return from a stop.
void RawTerminal::push_kitty_keyboard() {
  if (kitty_pushed_ || restored_) return;
  kitty_pushed_ = true;
  write_out(kitty_keyboard_push);
  enter_ += kitty_keyboard_push;
  leave_.insert(0, kitty_keyboard_pop);
  signal_relay::set_leave(leave_);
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
// of minutes. Keys that came before the hang-up are still taken first, as read_key does;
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
                                                     std::string& error, MouseReporting mouse,
                                                     Resizing resizing) {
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
                                              output_original, mouse, resizing);
  if (!device->start(error)) return nullptr;
  return device;
}

}  // namespace tty
