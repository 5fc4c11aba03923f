#pragma once

// A PipeWire sound server of a test's own, headless: pipewire and wireplumber with their own
// runtime, config and state folders, one null sink and nothing that needs D-Bus (no device
// reservation, portals, bluetooth, logind or hardware monitors). A client reaches it, and
// ALSA's "default" device through PipeWire's plugin, with client_environment(). Every process
// it starts is stopped again.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"

namespace testing_support {

inline constexpr const char* test_sink_name = "kavrin_test_sink";
inline constexpr int recording_rate = 48'000;

// What is missing for a private PipeWire here (from the Debian packages pipewire,
// pipewire-bin, pipewire-alsa, wireplumber); empty when nothing is.
std::string pipewire_missing();

class PrivatePipewire {
 public:
  // min_quantum 0 keeps PipeWire's own default; 1024 forces every cycle to at least 1024
  // frames, as PipeWire does on virtual machines.
  explicit PrivatePipewire(int min_quantum);
  ~PrivatePipewire();
  PrivatePipewire(const PrivatePipewire&) = delete;
  PrivatePipewire& operator=(const PrivatePipewire&) = delete;

  // The server runs and the session manager has made the null sink the default.
  bool ready() const { return ready_; }
  const Environment& client_environment() const { return environment_; }
  pid_t server_pid() const { return server_ ? server_->pid() : -1; }
  const std::filesystem::path& folder() const { return folder_; }

  // The state PipeWire reports for a node ("suspended", "idle", "running", ...); empty when
  // there is no node of that name.
  std::string node_state(const std::string& node_name) const;

  // What went wrong, for a failure message: the logs of the server and the session manager.
  std::string logs() const;

 private:
  bool wait_until_ready();

  std::filesystem::path folder_;
  Environment environment_;
  std::unique_ptr<ChildProcess> server_;
  std::unique_ptr<ChildProcess> session_;
  bool ready_ = false;
};

// The null sink's monitor recorded as mono 16-bit samples at recording_rate by the
// monitor_recorder program, in pieces of a few milliseconds, with the time each arrived.
class MonitorRecording {
 public:
  using Clock = std::chrono::steady_clock;

  MonitorRecording(const PrivatePipewire& pipewire, const std::string& recorder_program);
  ~MonitorRecording();  // stop()
  MonitorRecording(const MonitorRecording&) = delete;
  MonitorRecording& operator=(const MonitorRecording&) = delete;

  // Samples so far (while recording).
  std::size_t sample_count() const;
  // Ends the recording; then samples() and time_of() tell what was heard, and when.
  void stop();
  const std::vector<std::int16_t>& samples() const { return samples_; }
  // When sample `index` passed the sink: the earliest that pieces around it could have arrived
  // had each come as soon as its first sample was there.
  Clock::time_point time_of(std::size_t index) const;

 private:
  struct Piece {
    Clock::time_point arrived;
    std::size_t first;  // index of its first sample
  };
  void read_all();

  std::unique_ptr<ChildProcess> recorder_;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::vector<std::uint8_t> bytes_;
  std::vector<Piece> pieces_;
  std::vector<std::int16_t> samples_;
};

}  // namespace testing_support
