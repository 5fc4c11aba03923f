#pragma once

namespace console {

// The PC loudspeaker sounds at the timer's input clock divided by a whole divisor, and the
// program's divisor comes from a slightly wrong clock figure, so tones sound about a tenth low.
inline constexpr long program_timer_clock = 1'331'000;
inline constexpr double timer_input_hz = 1'193'182.0;

// The program leaves the loudspeaker alone for these; they also keep the divisor finite.
constexpr bool sounds_at_all(int frequency) { return frequency > 40; }

// The divisor the timer is loaded with for this frequency (above 0). A divisor of 0 counts as
// 65536 in the timer, as a frequency beyond the program's clock figure would give.
constexpr long pc_timer_divisor(int frequency) {
  const long divisor = program_timer_clock / frequency;
  return divisor == 0 ? 65'536 : divisor;
}

// The pitch, in Hz, that the loudspeaker really sounds for this frequency (above 0).
constexpr double pc_timer_pitch(int frequency) {
  return timer_input_hz / static_cast<double>(pc_timer_divisor(frequency));
}

}  // namespace console
