#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The properties each fuzz target checks, shared with the unit test that replays the corpus.
// Each returns what went wrong, or nothing when the input was handled soundly.
namespace fuzz_checks {

using Bytes = std::span<const std::uint8_t>;

// A fact line: a valid one survives writing and reading back unchanged; an invalid one is an
// error with a position inside the line. Every line of the input is tried, and the whole input
// as a file.
std::optional<std::string> check_fact_lines(Bytes input);

// The key decoder: the first byte picks the Backspace byte, the rest are terminal input.
// Output never outgrows the input, every 0 has its scan code, the way the bytes are split over
// reads changes nothing, and after the Esc wait nothing stays held. The same with the terminal's
// answers to the start-up query taken out in front of the decoder.
std::optional<std::string> check_key_decoder(Bytes input);

// The whole program from PC key characters and pointer presses in a fresh directory, which may
// start with a tune and with settings of any value: the board, the windows and the settings
// file stay sound throughout.
std::optional<std::string> check_program(Bytes input);

}  // namespace fuzz_checks
