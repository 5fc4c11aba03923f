// Placeholder until the window model lands.
#include "console/console.h"

#include "console/device.h"

namespace console {

struct Console::Impl {
  Device& device;
  Frame frame;
};

Console::Console(Device& device) : impl_(new Impl{device, {}}) {}
Console::~Console() { delete impl_; }
bool Console::open_window(int, int, int, std::string_view, int, int, int, int) { return true; }
bool Console::select_window(int) { return true; }
bool Console::close_window() { return true; }
void Console::clear_window() {}
void Console::recolor_window(int) {}
void Console::frame_window(int) {}
WindowInfo Console::query_window() const { return {}; }
void Console::move_cursor(int, int) {}
void Console::put_text(std::string_view) {}
void Console::put_number(int) {}
void Console::put_newline() {}
void Console::paint_field(int, int, int, int) {}
void Console::write_field(int, int, int, std::string_view) {}
int Console::wait_key() { return impl_->device.read_key_char(); }
bool Console::poll_key() { return impl_->device.key_waiting(); }
std::optional<std::string> Console::read_line() { return std::nullopt; }
void Console::pick_colors(int) {}
void Console::play_tone(int, int) {}
void Console::set_cursor_shown(bool) {}
void Console::present() { impl_->device.present(impl_->frame); }
const Frame& Console::screen() const { return impl_->frame; }
int Console::window_count() const { return 0; }
std::vector<int> Console::window_stack() const { return {}; }

}  // namespace console
