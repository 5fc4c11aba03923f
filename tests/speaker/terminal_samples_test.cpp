// The samples the page tests hold the browser's sound to are the terminal's own: the click, the
// sweep and the first phrase of the tune, rendered here by the synthesis the ALSA speaker runs
// and kept in terminal_samples.txt. This test keeps that file true to the synthesis; with
// KAVRIN_WRITE_TERMINAL_SAMPLES set it writes the file anew instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "speaker/tone_synth.h"

namespace {

using speaker::Continuity;
using speaker::ToneSynth;

struct ToneList {
  std::string name;
  std::vector<int> tones;  // duration in hundredths, frequency; and so on
  std::size_t stride;      // every stride-th sample is kept
};

std::vector<ToneList> tone_lists() {
  ToneList sweep{"sweep", {25, 500, 25, 370}, 47};
  for (const int f :
       {500,  570,  660,  750,  840,  930,  1020, 1110, 1200, 1300, 1400, 1510, 1625, 1740,
        1860, 1995, 2135, 2250, 2400, 2550, 2710, 2945, 3180, 3425, 3685, 3965, 4110}) {
    sweep.tones.insert(sweep.tones.end(), {5, f});
  }
  // The tune's first phrase at its factor of 5, without the rest that ends it.
  ToneList tune{"tune", {}, 47};
  for (const int f : {330, 392, 523, 392, 440, 392, 330, 392, 349, 440, 587, 440}) {
    tune.tones.insert(tune.tones.end(), {20, f});
  }
  tune.tones.insert(tune.tones.end(), {40, 392, 40, 330});
  return {{"click", {4, 880, 4, 660}, 1}, sweep, tune};
}

// A run as the speaker plays it: the first tone from rest, the others following, then the
// run's stop.
std::vector<std::int16_t> run_samples(const ToneList& list) {
  ToneSynth synth;
  std::vector<std::int16_t> samples;
  for (std::size_t i = 0; i + 1 < list.tones.size(); i += 2) {
    const auto tone =
        speaker::render_tone(synth, static_cast<std::uint16_t>(list.tones[i]), list.tones[i + 1],
                             i == 0 ? Continuity::fresh : Continuity::follows);
    samples.insert(samples.end(), tone.begin(), tone.end());
  }
  const auto stop = speaker::render_stop(synth);
  samples.insert(samples.end(), stop.begin(), stop.end());
  return samples;
}

std::vector<std::int16_t> kept(const std::vector<std::int16_t>& samples, std::size_t stride) {
  std::vector<std::int16_t> out;
  for (std::size_t i = 0; i < samples.size(); i += stride) out.push_back(samples[i]);
  return out;
}

// A line of values, wrapped to stay readable.
void write_values(std::ostream& out, const char* key, const auto& values) {
  std::string line = key;
  for (const auto v : values) {
    const std::string item = " " + std::to_string(v);
    if (line.size() + item.size() > 99) {
      out << line << '\n';
      line = " ";
      line += item.substr(1);
      continue;
    }
    line += item;
  }
  out << line << '\n';
}

const std::string file = KAVRIN_TERMINAL_SAMPLES;

TEST(TerminalSamples, FileHoldsWhatTheSynthesisPlays) {
  if (std::getenv("KAVRIN_WRITE_TERMINAL_SAMPLES")) {
    std::ofstream out(file);
    out << "# The terminal's samples for the page tests (tests/speaker/terminal_samples_test.cpp\n"
           "# writes them): per list its tones (hundredths, Hz), the stride of the samples kept,\n"
           "# the run's length in samples, then the kept samples, the cone on.\n";
    for (const ToneList& list : tone_lists()) {
      const auto samples = run_samples(list);
      out << "list " << list.name << '\n';
      write_values(out, "tones", list.tones);
      out << "stride " << list.stride << "\nlength " << samples.size() << '\n';
      write_values(out, "samples", kept(samples, list.stride));
    }
    GTEST_SKIP() << "wrote " << file;
  }
  std::ifstream in(file);
  ASSERT_TRUE(in) << file;
  std::stringstream text;
  text << in.rdbuf();
  for (const ToneList& list : tone_lists()) {
    SCOPED_TRACE(list.name);
    const std::string start = "list " + list.name + "\n";
    const auto at = text.str().find(start);
    ASSERT_NE(at, std::string::npos);
    std::istringstream words(text.str().substr(at + start.size()));
    std::string word;
    std::vector<int> tones, values;
    std::size_t stride = 0, length = 0;
    std::vector<int>* into = nullptr;
    while (words >> word && word != "list") {
      if (word == "tones")
        into = &tones;
      else if (word == "samples")
        into = &values;
      else if (word == "stride")
        words >> stride, into = nullptr;
      else if (word == "length")
        words >> length, into = nullptr;
      else if (into)
        into->push_back(std::stoi(word));
    }
    EXPECT_EQ(tones, list.tones);
    EXPECT_EQ(stride, list.stride);
    const auto samples = run_samples(list);
    EXPECT_EQ(length, samples.size());
    const auto want = kept(samples, list.stride);
    ASSERT_EQ(values.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      ASSERT_EQ(values[i], want[i]) << "kept sample " << i << " (rerun with "
                                    << "KAVRIN_WRITE_TERMINAL_SAMPLES=1 after changing the sound)";
    }
  }
}

}  // namespace
