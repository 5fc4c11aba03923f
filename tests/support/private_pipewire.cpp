/*
 * Starts a PipeWire server and a session manager as child processes in a temporary folder, and
 * records what their null sink plays. PrivatePipewire writes the configuration, starts the server,
 * waits for its socket, starts the session manager and polls pw-dump until the sink is the
 * default. MonitorRecording runs a recorder in the same environment, with a thread that gathers
 * bytes and arrival times under a mutex. Its stop() has to come before samples() and time_of(),
 * because it joins that thread and turns the bytes into samples.
 */
#include "support/private_pipewire.h"

#include <glob.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace testing_support {
namespace {

using namespace std::chrono_literals;

// The whole server configuration: PipeWire's own loads modules that need D-Bus (the portal
// module), which a fragment cannot take out again.
std::string server_config(int min_quantum) {
  std::ostringstream c;
  c << "# A headless server for one test: no devices, no D-Bus, one null sink.\n"
       "context.properties = {\n"
       "    core.daemon = true\n"
       "    core.name = pipewire-0\n"
       "    default.clock.rate = 48000\n";
  if (min_quantum > 0) c << "    default.clock.min-quantum = " << min_quantum << "\n";
  c << "    link.max-buffers = 16\n"
       "}\n"
       "context.spa-libs = {\n"
       "    audio.convert.* = audioconvert/libspa-audioconvert\n"
       "    support.* = support/libspa-support\n"
       "}\n"
       "context.modules = [\n"
       "    { name = libpipewire-module-rt\n"
       "      args = { nice.level = -11 rtportal.enabled = false rtkit.enabled = false }\n"
       "      flags = [ ifexists nofail ] }\n"
       "    { name = libpipewire-module-protocol-native }\n"
       "    { name = libpipewire-module-access }\n"
       "    { name = libpipewire-module-metadata }\n"
       "    { name = libpipewire-module-spa-node-factory }\n"
       "    { name = libpipewire-module-client-node }\n"
       "    { name = libpipewire-module-adapter }\n"
       "    { name = libpipewire-module-link-factory }\n"
       "    { name = libpipewire-module-session-manager }\n"
       "]\n"
       "context.objects = [\n"
       "    { factory = spa-node-factory\n"
       "      args = { factory.name = support.node.driver node.name = Dummy-Driver\n"
       "               node.group = pipewire.dummy priority.driver = 20000 } }\n"
       "    { factory = spa-node-factory\n"
       "      args = { factory.name = support.node.driver node.name = Freewheel-Driver\n"
       "               priority.driver = 19000 node.group = pipewire.freewheel\n"
       "               node.freewheel = true } }\n"
       "    { factory = adapter\n"
       "      args = { factory.name = support.null-audio-sink node.name = "
    << test_sink_name
    << "\n"
       "               media.class = Audio/Sink audio.position = [ MONO ] audio.rate = 48000\n"
       "               object.linger = true session.suspend-timeout-seconds = 1 } }\n"
       "]\n";
  return c.str();
}

// Fragments for the session manager's own configuration.
constexpr const char* session_main_fragment =
    "-- No hardware and no D-Bus here: the server has one null sink.\n"
    "alsa_monitor.enabled = false\n"
    "alsa_monitor.properties[\"alsa.reserve\"] = false\n"
    "v4l2_monitor.enabled = false\n"
    "libcamera_monitor.enabled = false\n"
    "default_access.properties[\"enable-flatpak-portal\"] = false\n";
constexpr const char* session_bluetooth_fragment =
    "bluez_monitor.enabled = false\n"
    "bluez_monitor.properties[\"with-logind\"] = false\n";

// An output stream does not create folders, so the parents are made first.
void write_file(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// A file that cannot be opened reads as an empty string, so logs() works even before a log exists.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool any_file(const char* pattern) {
  // Zeroed, so that globfree() has a valid structure to free even when nothing matched.
  glob_t found{};
  const bool any = ::glob(pattern, 0, nullptr, &found) == 0 && found.gl_pathc > 0;
  ::globfree(&found);
  return any;
}

std::filesystem::path make_folder() {
  // mkdtemp() overwrites the six X characters in place, so the name has to be in a writable
  // string, which afterwards holds the real path.
  std::string pattern =
      (std::filesystem::temp_directory_path() / "kavrin-pipewire-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a temporary directory");
  return pattern;
}

}  // namespace

std::string pipewire_missing() {
  std::string missing;
  for (const char* program : {"pipewire", "wireplumber", "pw-dump"}) {
    // The separator goes before every entry but the first, as in "wireplumber, PipeWire's ALSA
    // plugin".
    if (!on_path(program)) missing += std::string(missing.empty() ? "" : ", ") + program;
  }
  // The first pattern covers multiarch folders such as /usr/lib/x86_64-linux-gnu, the second a
  // plain /usr/lib.
  if (!any_file("/usr/lib/*/alsa-lib/libasound_module_pcm_pipewire.so") &&
      !any_file("/usr/lib/alsa-lib/libasound_module_pcm_pipewire.so")) {
    missing += std::string(missing.empty() ? "" : ", ") + "PipeWire's ALSA plugin";
  }
  return missing;
}

PrivatePipewire::PrivatePipewire(int min_quantum) : folder_(make_folder()) {
  const auto runtime = folder_ / "runtime";
  // A runtime folder has to be accessible to its owner alone under the XDG rules, hence the mode
  // set next.
  std::filesystem::create_directories(runtime);
  ::chmod(runtime.c_str(), 0700);
  write_file(folder_ / "server" / "pipewire.conf", server_config(min_quantum));
  write_file(folder_ / "config" / "wireplumber" / "main.lua.d" / "51-kavrin-test.lua",
             session_main_fragment);
  write_file(folder_ / "config" / "wireplumber" / "bluetooth.lua.d" / "51-kavrin-test.lua",
             session_bluetooth_fragment);
  std::filesystem::create_directories(folder_ / "state");
  environment_ = {{"XDG_RUNTIME_DIR", runtime.string()},
                  {"XDG_CONFIG_HOME", (folder_ / "config").string()},
                  {"XDG_STATE_HOME", (folder_ / "state").string()},
                  {"PIPEWIRE_RUNTIME_DIR", runtime.string()}};
  // Only the server gets PIPEWIRE_CONFIG_DIR: that folder holds nothing but pipewire.conf, and
  // clients would look there for their own configuration too.
  Environment server_environment = environment_;
  server_environment.emplace_back("PIPEWIRE_CONFIG_DIR", (folder_ / "server").string());
  server_ = std::make_unique<ChildProcess>(std::vector<std::string>{"pipewire"}, server_environment,
                                           folder_ / "pipewire.log");
  // The session manager gives up at once when the server's socket is not there yet.
  const auto socket = runtime / "pipewire-0";
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // Ends early if the server dies. The session manager is started in any case, so session_ is set
  // when ready_ is worked out.
  while (!std::filesystem::exists(socket) && server_->running() &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  session_ = std::make_unique<ChildProcess>(std::vector<std::string>{"wireplumber"}, environment_,
                                            folder_ / "wireplumber.log");
  ready_ = server_->started() && session_->started() && wait_until_ready();
}

PrivatePipewire::~PrivatePipewire() {
  // The reverse of the starting order, and the folder last, since both processes have their logs
  // or socket in it.
  session_.reset();
  server_.reset();
  // With an error code remove_all() reports a failure there instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

bool PrivatePipewire::wait_until_ready() {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // The quote before name matters: without it the text would also match the sink's own "node.name"
  // property.
  const std::string sink = std::string("\"name\": \"") + test_sink_name + "\"";
  while (std::chrono::steady_clock::now() < deadline) {
    // A process that has ended will not come back, so the rest of the ten seconds is not waited
    // out.
    if (!server_->running() || !session_->running()) return false;
    const std::string dump = output_of({"pw-dump"}, environment_);
    const auto key = dump.find("\"default.audio.sink\"");
    // The sink's name counts only after the metadata key; before it, it would say nothing about
    // the default.
    if (key != std::string::npos && dump.find(sink, key) != std::string::npos) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

// Searches the dump as text. The name is matched with both quotes, so "Dummy" does not find
// "Dummy-Driver".
std::string PrivatePipewire::node_state(const std::string& node_name) const {
  const std::string dump = output_of({"pw-dump"}, environment_);
  // In each object of the dump the node's state comes before its properties.
  const auto name = dump.find("\"node.name\": \"" + node_name + "\"");
  if (name == std::string::npos) return {};
  const std::string key = "\"state\": \"";
  // Searching backwards from the name finds the nearest state before it, which is the one in the
  // same object.
  const auto state = dump.rfind(key, name);
  if (state == std::string::npos) return {};
  // For "state": "idle" this is the position of the i, and the text up to the next quote is idle.
  const auto from = state + key.size();
  return dump.substr(from, dump.find('"', from) - from);
}

std::string PrivatePipewire::logs() const {
  return "pipewire:\n" + read_file(folder_ / "pipewire.log") + "wireplumber:\n" +
         read_file(folder_ / "wireplumber.log");
}

MonitorRecording::MonitorRecording(const PrivatePipewire& pipewire,
                                   const std::string& recorder_program) {
  // A capture stream aimed at a sink records what the sink plays.
  recorder_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{recorder_program, std::string("pipewire:NODE=") + test_sink_name},
      pipewire.client_environment(), pipewire.folder() / "recorder.log", true);
  // Without a descriptor there is nothing to read and no thread starts; stop() allows for that
  // with joinable().
  if (recorder_->output_fd() < 0) return;
  reader_ = std::thread([this] { read_all(); });
}

MonitorRecording::~MonitorRecording() { stop(); }

// Runs on reader_ until the recorder's output ends or a read fails.
void MonitorRecording::read_all() {
  std::vector<std::uint8_t> buffer(1 << 16);
  for (;;) {
    const ssize_t n = ::read(recorder_->output_fd(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    // Taken before the lock, so that waiting for sample_count() does not make the piece look later
    // than it was.
    const auto now = Clock::now();
    const std::lock_guard lock(mutex_);
    // Has to come before the insert, while the size still counts only earlier bytes: after 960
    // bytes the next piece starts at sample 480.
    pieces_.push_back({now, bytes_.size() / 2});
    bytes_.insert(bytes_.end(), buffer.begin(), buffer.begin() + n);
  }
}

std::size_t MonitorRecording::sample_count() const {
  const std::lock_guard lock(mutex_);
  return bytes_.size() / 2;
}

// A second call returns at once, so the destructor does no harm after an explicit stop. The
// recorder object is kept until the thread is joined, because read_all() uses its descriptor;
// after the join the bytes need no lock.
void MonitorRecording::stop() {
  if (!recorder_) return;
  recorder_->stop(SIGINT);
  if (reader_.joinable()) reader_.join();
  recorder_.reset();
  samples_.resize(bytes_.size() / 2);
  // The size comes from the samples, so an odd last byte is left out.
  std::memcpy(samples_.data(), bytes_.data(), samples_.size() * 2);
}

// Each nearby piece gives an estimate of when sample 0 passed: its arrival less the playing time
// before it. Delays only make a piece late, so the earliest estimate is the best. For index 48000,
// a piece at 48000 arriving at 11.020 s gives 10.020 s, and one at 48480 arriving at 11.015 s
// gives 10.005 s; the result is 10.005 + 1 = 11.005 s.
MonitorRecording::Clock::time_point MonitorRecording::time_of(std::size_t index) const {
  const auto sample_time = [](std::size_t i) {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(i) / recording_rate));
  };
  // Within half a second of the sample, where the two clocks cannot drift apart noticeably.
  constexpr std::size_t near = recording_rate / 2;
  std::optional<Clock::time_point> zero;
  for (const Piece& piece : pieces_) {
    // The smaller is taken from the larger, as an unsigned difference would otherwise wrap round.
    const std::size_t distance = piece.first > index ? piece.first - index : index - piece.first;
    if (distance > near) continue;
    const Clock::time_point at = piece.arrived - sample_time(piece.first);
    if (!zero || at < *zero) zero = at;
  }
  // With no piece near the index the result is the clock's epoch, which callers can tell from a
  // real time.
  return zero ? *zero + sample_time(index) : Clock::time_point{};
}

}  // namespace testing_support
