// The game on the real terminal and loudspeaker, with its files in the current directory and
// the installed tune as a fallback.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/program.h"
#include "common/random.h"
#include "speaker/open_speaker.h"
#include "tty/terminal_device.h"

// Where `cmake --install` puts the shipped tune; the build passes it in.
#ifndef KAVRIN_DATA_DIR
#error "KAVRIN_DATA_DIR is not defined"
#endif

namespace {

constexpr std::string_view installed_data_dir = KAVRIN_DATA_DIR;

class TerminalFrontend final : public app::Frontend {
 public:
  TerminalFrontend(vt::MouseReporting mouse, tty::Resizing resizing, speaker::Cone cone)
      : mouse_(mouse), resizing_(resizing), cone_(cone) {}

  console::Device* open(std::string& error) override {
    device_ = tty::TerminalDevice::open(STDIN_FILENO, STDOUT_FILENO,
                                        speaker::open_speaker(speaker::system_clock(), cone_),
                                        error, mouse_, resizing_);
    return device_.get();
  }
  void restore() override {
    if (device_) device_->restore();
  }

 private:
  vt::MouseReporting mouse_;
  tty::Resizing resizing_;
  speaker::Cone cone_;
  std::unique_ptr<tty::TerminalDevice> device_;
};

// Help or version that did not all reach standard output (a full disk, a closed descriptor)
// is a failure, as in GNU programs: `kavrin: write error: No space left on device`, status 1.
int answered_in_full(int status) {
  errno = 0;
  std::cout.flush();
  if (std::cout) return status;
  const int cause = errno;
  std::cerr << "kavrin: write error";
  if (cause != 0) std::cerr << ": " << std::strerror(cause);
  std::cerr << '\n';
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::span<const char* const> args(argv + 1,
                                          static_cast<std::size_t>(argc > 0 ? argc - 1 : 0));
  const app::CommandLine line = app::parse_command_line(args);
  if (auto status = app::answer_command_line(line, installed_data_dir, std::cout, std::cerr)) {
    return answered_in_full(*status);
  }
  TerminalFrontend frontend(line.mouse ? vt::MouseReporting::on : vt::MouseReporting::off,
                            line.resize ? tty::Resizing::ask : tty::Resizing::leave_alone,
                            line.cone ? speaker::Cone::on : speaker::Cone::off);
  app::Program program("", std::make_unique<common::TimeMixedRandom>(),
                       std::string(installed_data_dir));
  // Caught here so that the stack unwinds and the terminal is given back before the report.
  try {
    return app::run_program(frontend, program, std::cerr);
  } catch (const std::bad_alloc&) {
    std::cerr << "kavrin: out of memory\n";
    return 1;
  } catch (const std::exception& error) {
    std::cerr << "kavrin: " << error.what() << '\n';
    return 1;
  }
}
