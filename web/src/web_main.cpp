// The program in a web page: the same game over the browser device, its files in the
// browser's storage. The page (web/page) starts it and is told how it ended.
#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/program.h"
#include "browser/browser_device.h"
#include "browser_storage.h"
#include "common/random.h"
#include "settings_watch.h"

namespace {

// The program's directory (browser_storage.js begins mounting it by this name), and the
// tune that comes with the page.
constexpr const char* program_dir = "/kavrin";
constexpr const char* shipped_tune_url = "data/tiletune.dmz";

// clang-format off
EM_JS(int, kavrin_page_wants_fresh_settings, (), { return Module.kavrinForget ? 1 : 0; });
// clang-format on

// clang-format off
EM_JS(void, kavrin_page_ended, (int status, const char* report, const char* storage_error), {
  if (Module.kavrinEnded)
    Module.kavrinEnded(status, UTF8ToString(report), UTF8ToString(storage_error));
});
// clang-format on

// The browser device, looking at the settings whenever the program waits for a key: every
// change of them is made between two keys.
class WatchedDevice final : public console::Device {
 public:
  explicit WatchedDevice(const store::FactStore& facts) : watch_(facts) {}

  void present(const console::Frame& frame) override { device_.present(frame); }
  console::KeyEvent read_key() override {
    watch_.check();
    return device_.read_key();
  }
  bool key_waiting() override { return device_.key_waiting(); }
  void play_tone(std::uint16_t duration_cs, int frequency) override {
    device_.play_tone(duration_cs, frequency);
  }
  void restore() { device_.restore(); }

 private:
  browser::BrowserDevice device_;
  web::SettingsWatch watch_;
};

class PageFrontend final : public app::Frontend {
 public:
  explicit PageFrontend(const app::Program& program) : program_(program) {}

  console::Device* open(std::string& /*error*/) override {
    device_ = std::make_unique<WatchedDevice>(program_.facts());
    return device_.get();
  }
  void restore() override {
    if (device_) device_->restore();
  }

 private:
  const app::Program& program_;
  std::unique_ptr<WatchedDevice> device_;
};

}  // namespace

int main() {
  web::BrowserStorage storage(program_dir);
  storage.open();
  if (kavrin_page_wants_fresh_settings() != 0) storage.forget(std::string(app::settings_file_name));
  storage.lend(shipped_tune_url, std::string(app::tune_file_name));

  app::Program program(storage.dir(), std::make_unique<common::TimeMixedRandom>());
  PageFrontend frontend(program);
  // Built without exceptions: anything unexpected aborts, and the page reports that.
  std::string report;
  const int status = app::run_program(frontend, program, report);
  std::fputs(report.c_str(), stderr);

  // Stored only after a clean quit: a program that stopped on an error has changed nothing.
  const std::string storage_error = status == 0 ? storage.flush() : std::string{};
  kavrin_page_ended(status, report.c_str(), storage_error.c_str());
  return status;
}
