#include "speaker/alsa_speaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>

#include "speaker/fake_clock.h"
#include "speaker/open_speaker.h"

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
  EXPECT_LT(span, 5s);  // loose: only that the run is not stuck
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

// What a speaker on ALSA's file plugin writes while `play` runs.
std::vector<std::int16_t> written_by(const std::function<void(console::Speaker&)>& play) {
  const auto path = stream_file();
  std::filesystem::remove(path);
  {
    RecordingClock clock;
    const std::string device = "file:'" + path.string() + "',raw";
    const auto speaker = speaker::open_alsa_speaker(clock, device.c_str());
    if (!speaker) return {};
    play(*speaker);
  }
  auto samples = read_samples(path);
  std::filesystem::remove(path);
  return samples;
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

// A click is two ticks of 3 ms each: after its lead of silence only their samples are written.
TEST(AlsaSpeaker, AClickWritesOnlyItsTicks) {
  const auto samples = written_by([](console::Speaker& s) {
    s.play_tone(4, 880);
    s.play_tone(4, 660);
  });
  if (samples.empty()) GTEST_SKIP() << "no ALSA file plugin here";
  const auto bursts = bursts_in(samples);
  ASSERT_FALSE(bursts.empty());
  EXPECT_LE(samples.size() - bursts.front().start, 288u);
  EXPECT_GT(samples.size() - bursts.front().start, 200u);
}

// A stream stopped at rest starts again from nothing: the next sound gets the whole lead
// before it and is heard whole.
TEST(AlsaSpeaker, AfterRestTheNextSoundHasItsLeadAndIsWhole) {
  const auto samples = written_by([](console::Speaker& s) {
    s.play_tone(5, 500);
    s.rest();
    s.play_tone(5, 500);
  });
  if (samples.empty()) GTEST_SKIP() << "no ALSA file plugin here";
  const auto bursts = bursts_in(samples);
  ASSERT_EQ(bursts.size(), 2u);
  const std::size_t lead = bursts[0].start;
  EXPECT_NEAR(static_cast<double>(bursts[1].start - bursts[0].end), static_cast<double>(lead),
              32.0);
  for (const Burst& b : bursts) EXPECT_NEAR(static_cast<double>(b.end - b.start), 2400.0, 32.0);
}

// What reaches the device, through ALSA's file plugin: a short lead of silence before a run
// that starts from rest, then the run's tones back to back with nothing between them.
TEST(AlsaSpeaker, WritesARunOfTonesWithoutGaps) {
  const auto path = stream_file();
  std::filesystem::remove(path);
  {
    RecordingClock clock;
    const std::string device = "file:'" + path.string() + "',raw";
    const auto speaker = speaker::open_alsa_speaker(clock, device.c_str());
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
  EXPECT_GT(lead_ms, 5.0);
  EXPECT_LT(lead_ms, 50.0);
  ASSERT_GT(samples.end() - first_sound, 9500);  // the three tones' 9600 samples
  std::size_t run = 0, longest = 0;
  // From past the ringing before the first edge to the end.
  for (auto it = first_sound + 32; it != samples.end(); ++it) {
    run = std::abs(*it) < 1000 ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  EXPECT_LE(longest, 2u) << "a gap in the run of tones";
}

}  // namespace
