#pragma once

// Where a recording of the loudspeaker sounds and where it falls silent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace testing_support {

// The loudspeaker's square wave stands at 8000; below this a sample is quiet.
inline constexpr int quiet_level = 1000;

struct SoundStretch {
  std::size_t start = 0;  // first sample above quiet_level
  std::size_t end = 0;    // one past the last
};

// The stretches of sound, split where at least `quiet_between` samples are quiet.
inline std::vector<SoundStretch> sound_stretches(const std::vector<std::int16_t>& samples,
                                                 std::size_t quiet_between) {
  std::vector<SoundStretch> found;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(samples[i]) <= quiet_level) continue;
    if (found.empty() || i - found.back().end >= quiet_between) found.push_back({i, i});
    found.back().end = i + 1;
  }
  return found;
}

// The longest run of quiet samples inside a stretch. A square wave crosses zero within a
// sample or two, so anything longer is a gap.
inline std::size_t longest_quiet_run(const std::vector<std::int16_t>& samples,
                                     SoundStretch stretch) {
  std::size_t run = 0, longest = 0;
  for (std::size_t i = stretch.start; i < stretch.end; ++i) {
    run = std::abs(samples[i]) <= quiet_level ? run + 1 : 0;
    if (run > longest) longest = run;
  }
  return longest;
}

}  // namespace testing_support
