#include "speaker/alsa_speaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

#include "speaker/fake_clock.h"
#include "speaker/open_speaker.h"
#include "speaker/pcm_faults.h"

namespace {

using namespace std::chrono_literals;

// The real clock, with every sleep it is asked for written down.
class RecordingClock : public console::Clock {
 public:
  time_point now() override { return speaker::system_clock().now(); }
  void sleep_until(time_point when) override {
    asked.push_back(when);
    speaker::system_clock().sleep_until(when);
  }
  std::vector<time_point> asked;
};

// Without a sound card libasound would print over the game's screen.
TEST(AlsaSpeaker, FailingToOpenPrintsNothing) {
  RecordingClock clock;
  testing::internal::CaptureStderr();
  EXPECT_EQ(speaker::open_alsa_speaker(clock, "no_such_kavrin_device"), nullptr);
  const auto speaker = speaker::open_speaker(clock);
  EXPECT_NE(speaker, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The null device takes samples as fast as they come, so the time must come from the pacing.
TEST(AlsaSpeaker, NullDeviceTakesTheTonesTime) {
  RecordingClock clock;
  const auto speaker = speaker::open_alsa_speaker(clock, "null");
  if (!speaker) GTEST_SKIP() << "no ALSA null device here";
  std::vector<std::uint16_t> sweep(29, 1);
  sweep[0] = sweep[1] = 5;
  const auto start = clock.now();
  for (const std::uint16_t d : sweep) {
    speaker->play_tone(d, 1000);
    EXPECT_GE(clock.now(), clock.asked.back());  // never back before the tone's end
  }
  const auto span = clock.now() - start;
  EXPECT_GE(span, 181ms);  // two tones of 50 ms, then 27 ticks of 3 ms
  EXPECT_LT(span, 5s);     // loose: only that the run is not stuck
}

// A tick takes its own few milliseconds here as in every speaker, not its nominal duration.
TEST(AlsaSpeaker, TicksTakeOnlyTheirOwnFewMilliseconds) {
  speaker_test::FakeClock clock;
  const auto speaker = speaker::open_alsa_speaker(clock, "null");
  if (!speaker) GTEST_SKIP() << "no ALSA null device here";
  const auto start = clock.peek();
  speaker->play_tone(4, 880);  // the click
  speaker->play_tone(4, 660);
  speaker->play_tone(5, 500);
  ASSERT_EQ(clock.sleeps.size(), 3u);
  EXPECT_EQ(clock.sleeps[0] - start, 3ms);
  EXPECT_EQ(clock.sleeps[1] - start, 6ms);
  EXPECT_EQ(clock.sleeps[2] - start, 56ms);
}

// The stream is let go of a while after a sound, while the program waits; before any sound,
// after a silent tone and once rested there is nothing to do.
TEST(AlsaSpeaker, RestIsDueAWhileAfterTheLastSound) {
  speaker_test::FakeClock clock;
  const auto speaker = speaker::open_alsa_speaker(clock, "null");
  if (!speaker) GTEST_SKIP() << "no ALSA null device here";
  EXPECT_FALSE(speaker->rest_due());
  speaker->play_tone(0, 500);
  EXPECT_FALSE(speaker->rest_due()) << "a tone of no duration sounds nothing";
  speaker->play_tone(25, 500);
  const auto end = clock.peek();
  // First, once no tone can follow any more, the run's stop is written.
  const auto stop_due = speaker->rest_due();
  ASSERT_TRUE(stop_due);
  EXPECT_LE(*stop_due, end + 20ms);
  speaker->rest();
  const auto due = speaker->rest_due();
  ASSERT_TRUE(due);
  EXPECT_GT(*due, end + 500ms);
  EXPECT_LE(*due, end + 2s);
  speaker->rest();
  EXPECT_FALSE(speaker->rest_due());
  speaker->play_tone(4, 880);
  EXPECT_TRUE(speaker->rest_due()) << "the next sound starts the stream again";
}

std::vector<std::int16_t> read_samples(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  std::vector<std::int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// A file of this test's own: the tests run side by side.
std::filesystem::path stream_file() {
  const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
  return std::filesystem::path(testing::TempDir()) / ("kavrin_speaker_" + test + ".raw");
}

// What a speaker on ALSA's file plugin writes while `play` runs, paced by `clock`; nothing
// where the plugin is missing.
std::optional<std::vector<std::int16_t>> written_by(
    console::Clock& clock, const std::function<void(console::Speaker&)>& play) {
  const auto path = stream_file();
  std::filesystem::remove(path);
  {
    const std::string device = "file:'" + path.string() + "',raw";
    const auto speaker = speaker::open_alsa_speaker(clock, device.c_str(), speaker::Cone::off);
    if (!speaker) return std::nullopt;
    play(*speaker);
  }
  auto samples = read_samples(path);
  std::filesystem::remove(path);
  return samples;
}

std::optional<std::vector<std::int16_t>> written_by(
    const std::function<void(console::Speaker&)>& play) {
  RecordingClock clock;
  return written_by(clock, play);
}

struct Burst {
  std::size_t start, end;  // in samples
};

// The stretches of sound, split where at least a millisecond is quiet.
std::vector<Burst> bursts_in(const std::vector<std::int16_t>& samples) {
  std::vector<Burst> found;
  std::size_t quiet = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(samples[i]) <= 8) {
      ++quiet;
      continue;
    }
    if (found.empty() || quiet >= 48) found.push_back({i, i + 1});
    found.back().end = i + 1;
    quiet = 0;
  }
  return found;
}

// A click is two ticks of 3 ms each: after its lead of silence only their samples are written,
// and the band-limited stop of the run.
TEST(AlsaSpeaker, AClickWritesOnlyItsTicks) {
  const auto written = written_by([](console::Speaker& s) {
    s.play_tone(4, 880);
    s.play_tone(4, 660);
  });
  if (!written) GTEST_SKIP() << "no ALSA file plugin here";
  const auto& samples = *written;
  const auto bursts = bursts_in(samples);
  ASSERT_FALSE(bursts.empty());
  EXPECT_LE(samples.size() - bursts.front().start, 288u + 32u);
  EXPECT_GT(samples.size() - bursts.front().start, 200u);
}

// A stream stopped at rest starts again from nothing: the next sound gets the whole lead
// before it and is heard whole, whether it is asked for right after the rest or a while later.
// The clock is the test's own, so that a loaded machine cannot turn the one case into the
// other (and the file plugin's device takes samples as fast as they come either way).
TEST(AlsaSpeaker, AfterRestTheNextSoundHasItsLeadAndIsWhole) {
  for (const std::chrono::milliseconds pause : {0ms, 20ms, 2000ms}) {
    speaker_test::FakeClock clock;
    const auto written = written_by(clock, [&](console::Speaker& s) {
      s.play_tone(5, 500);
      while (s.rest_due()) s.rest();  // the run's stop, then the stream's rest
      clock.pass(pause);
      s.play_tone(5, 500);
    });
    if (!written) GTEST_SKIP() << "no ALSA file plugin here";
    const auto& samples = *written;
    const auto bursts = bursts_in(samples);
    ASSERT_EQ(bursts.size(), 2u) << pause.count() << " ms after the rest";
    const std::size_t lead = bursts[0].start;
    EXPECT_NEAR(static_cast<double>(bursts[1].start - bursts[0].end), static_cast<double>(lead),
                32.0)
        << pause.count() << " ms after the rest";
    for (const Burst& b : bursts) {
      EXPECT_NEAR(static_cast<double>(b.end - b.start), 2400.0, 32.0)
          << pause.count() << " ms after the rest";
    }
  }
}

// What reaches the device, through ALSA's file plugin: a short lead of silence before a run
// that starts from rest, then the run's tones back to back with nothing between them.
TEST(AlsaSpeaker, WritesARunOfTonesWithoutGaps) {
  const auto path = stream_file();
  std::filesystem::remove(path);
  {
    RecordingClock clock;
    const std::string device = "file:'" + path.string() + "',raw";
    const auto speaker = speaker::open_alsa_speaker(clock, device.c_str(), speaker::Cone::off);
    if (!speaker) GTEST_SKIP() << "no ALSA file plugin here";
    speaker->play_tone(5, 500);
    speaker->play_tone(5, 370);
    speaker->play_tone(10, 4110);
  }
  const auto samples = read_samples(path);
  std::filesystem::remove(path);
  const auto quiet = [](std::int16_t s) { return std::abs(s) <= 8; };
  const auto first_sound = std::find_if_not(samples.begin(), samples.end(), quiet);
  const double lead_ms = static_cast<double>(first_sound - samples.begin()) / 48.0;
  // The lead covers a sound server's longest cycle, 1024 frames, and 5 ms of the program's own.
  EXPECT_GE(lead_ms, (1024 + 240) / 48.0);
  EXPECT_LT(lead_ms, 50.0);
  ASSERT_GT(samples.end() - first_sound, 9500);  // the three tones' 9600 samples
  std::size_t run = 0, longest = 0;
  // From past the ringing before the first edge to the run's band-limited stop.
  for (auto it = first_sound + 32; it != samples.end() - 32; ++it) {
    run = std::abs(*it) < 1000 ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  EXPECT_LE(longest, 2u) << "a gap in the run of tones";
  const int last = std::abs(*std::max_element(
      samples.end() - 8, samples.end(), [](int a, int b) { return std::abs(a) < std::abs(b); }));
  EXPECT_LE(last, 100) << "the run cut off, not stopped";
}

}  // namespace

// --- faults of the device ---------------------------------------------------------------------

// Each test sets the faults it wants; they are all off again after it.
class AlsaSpeakerFaults : public testing::Test {
 protected:
  void SetUp() override { speaker_test::pcm_faults() = {}; }
  void TearDown() override { speaker_test::pcm_faults() = {}; }
  speaker_test::PcmFaults& faults() { return speaker_test::pcm_faults(); }
};

// The stream is non-blocking: a full buffer is waited out, and a device that ran dry is started
// again; neither is taken for a broken device, and the sound is heard whole.
TEST_F(AlsaSpeakerFaults, AFullBufferOrAnUnderrunIsGotOverAndTheSoundIsWhole) {
  for (const bool underrun : {false, true}) {
    const char* name = underrun ? "underrun" : "full buffer";
    speaker_test::FakeClock clock;
    (underrun ? faults().underruns : faults().busy_writes) = 1;
    const auto written = written_by(clock, [](console::Speaker& s) { s.play_tone(5, 500); });
    if (!written) GTEST_SKIP() << "no ALSA file plugin here";
    const auto bursts = bursts_in(*written);
    ASSERT_EQ(bursts.size(), 1u) << name << ": nothing heard after it";
    EXPECT_NEAR(static_cast<double>(bursts[0].end - bursts[0].start), 2400.0, 32.0) << name;
    EXPECT_EQ(faults().busy_writes + faults().underruns, 0) << name;
  }
}

// A sound asked for while the last one still plays keeps the stream: the silence between them
// is the time between them, not a second lead.
TEST_F(AlsaSpeakerFaults, ASoundWhileTheLastStillPlaysFollowsAfterTheTimeBetween) {
  speaker_test::FakeClock clock;
  faults().room = 0;  // the device still holds what it was given
  const auto written = written_by(clock, [&](console::Speaker& s) {
    s.play_tone(5, 500);
    clock.pass(20ms);  // past the run of tones, within what is queued
    s.play_tone(5, 500);
  });
  if (!written) GTEST_SKIP() << "no ALSA file plugin here";
  const auto& samples = *written;
  const auto bursts = bursts_in(samples);
  ASSERT_EQ(bursts.size(), 2u);
  EXPECT_NEAR(static_cast<double>(bursts[1].start - bursts[0].end), 20.0 * 48, 32.0);
  EXPECT_NEAR(static_cast<double>(bursts[1].end - bursts[1].start), 2400.0, 32.0);
}

// In a buffer too small for the whole lead, the lead leaves a period of room, and the sound
// is not put off by more than the buffer can hold.
TEST_F(AlsaSpeakerFaults, TheLeadFitsASmallBuffer) {
  speaker_test::FakeClock clock;
  faults().buffer_size = 1024;
  const auto written = written_by(clock, [](console::Speaker& s) { s.play_tone(5, 500); });
  if (!written) GTEST_SKIP() << "no ALSA file plugin here";
  const auto& samples = *written;
  const auto bursts = bursts_in(samples);
  ASSERT_EQ(bursts.size(), 1u);
  ASSERT_GT(faults().period_seen, 0u);
  ASSERT_LT(faults().period_seen, 1024u);
  EXPECT_NEAR(static_cast<double>(bursts[0].start), 1024.0 - faults().period_seen, 16.0);
}

struct CloseCase {
  const char* name;
  bool device_fails;
  bool waits;
};

// Closing lets the last sound play out; a device that failed plays nothing, so closing it
// waits for nothing (and quitting is not held up).
TEST_F(AlsaSpeakerFaults, ClosingWaitsForTheLastSoundOnlyOnAWorkingDevice) {
  const CloseCase cases[] = {{"working device", false, true}, {"failed device", true, false}};
  for (const CloseCase& c : cases) {
    speaker_test::FakeClock clock;
    faults().writes_fail = c.device_fails;
    auto speaker = speaker::open_alsa_speaker(clock, "null");
    if (!speaker) GTEST_SKIP() << "no ALSA null device here";
    speaker->play_tone(5, 500);
    ASSERT_EQ(clock.sleeps.size(), 1u) << c.name << ": the tone takes its time either way";
    const auto tone_end = clock.sleeps.back();
    speaker.reset();
    EXPECT_EQ(clock.sleeps.size(), c.waits ? 2u : 1u) << c.name;
    if (c.waits && clock.sleeps.size() == 2) {
      EXPECT_GT(clock.sleeps.back(), tone_end) << c.name;
      EXPECT_LE(clock.sleeps.back(), tone_end + 200ms) << c.name;
    }
  }
}
