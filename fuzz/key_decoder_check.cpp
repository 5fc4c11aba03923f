#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "console/pointer_press.h"
#include "vt/key_decoder.h"
#include "vt/terminal_replies.h"

namespace fuzz_checks {
namespace {

// Key characters and pointer presses, as they come, spelled as Console::wait_key gives them.
using Keys = std::vector<int>;

Keys drain(vt::KeyDecoder& decoder) {
  Keys keys;
  while (decoder.has_key()) {
    const console::KeyEvent key = decoder.next_key();
    switch (key.kind) {
      case console::KeyEvent::Kind::character: keys.push_back(key.code); break;
      case console::KeyEvent::Kind::extended: keys.insert(keys.end(), {0, key.code}); break;
      case console::KeyEvent::Kind::press: keys.push_back(console::pointer_code(key.at)); break;
    }
  }
  return keys;
}

void append(Keys& keys, const Keys& more) { keys.insert(keys.end(), more.begin(), more.end()); }

bool is_key_character(int key) { return key >= 0 && key <= 255; }

// All bytes in one read, then the Esc wait.
Keys in_one_read(std::uint8_t erase, std::string_view bytes) {
  vt::KeyDecoder decoder(erase);
  decoder.feed(bytes);
  decoder.esc_timeout();
  return drain(decoder);
}

// The same bytes over reads of 1, 2, 3, ... bytes, taking keys as they come.
Keys in_growing_reads(std::uint8_t erase, std::string_view bytes) {
  vt::KeyDecoder decoder(erase);
  Keys keys;
  for (std::size_t at = 0, size = 1; at < bytes.size(); at += size, ++size) {
    decoder.feed(bytes.substr(at, size));
    append(keys, drain(decoder));
  }
  decoder.esc_timeout();
  append(keys, drain(decoder));
  return keys;
}

std::optional<std::string> check_keys(const Keys& keys, std::size_t input_size) {
  if (keys.size() > 2 * input_size) {
    return std::to_string(keys.size()) + " key characters from " + std::to_string(input_size) +
           " bytes";
  }
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (console::pointer_press_of(keys[i])) continue;
    if (!is_key_character(keys[i])) return "the value " + std::to_string(keys[i]) + " is no key";
    if (keys[i] != 0) continue;
    if (i + 1 == keys.size()) return "a 0 ends the keys without its scan code";
    if (keys[i + 1] == 0) return "a 0 is followed by another 0";
    if (!is_key_character(keys[i + 1])) return "a 0 is followed by a press";
    ++i;
  }
  return std::nullopt;
}

// Once the Esc wait has passed, the decoder starts afresh: a plain key comes out as itself.
std::optional<std::string> check_nothing_held(std::uint8_t erase, std::string_view bytes) {
  vt::KeyDecoder decoder(erase);
  decoder.feed(bytes);
  decoder.esc_timeout();
  drain(decoder);
  if (decoder.pending()) return "bytes still held after the Esc wait";
  decoder.feed("5");
  const Keys after = drain(decoder);
  if (after != Keys{'5'} || decoder.pending()) {
    return "a key typed after the Esc wait was taken as " + std::to_string(after.size()) +
           " characters";
  }
  return std::nullopt;
}

// The Esc wait running out between any two reads never breaks the key characters.
std::optional<std::string> check_with_waits(std::uint8_t erase, std::string_view bytes) {
  vt::KeyDecoder decoder(erase);
  Keys keys;
  for (std::size_t at = 0, size = 1; at < bytes.size(); at += size, size = size % 7 + 1) {
    decoder.feed(bytes.substr(at, size));
    if (size % 3 == 0) decoder.esc_timeout();
    append(keys, drain(decoder));
  }
  decoder.esc_timeout();
  append(keys, drain(decoder));
  return check_keys(keys, bytes.size());
}

// With the start-up query's answers still due: the answers are taken out in front of the
// decoder, over reads of 1, 2, 3, ... bytes with the Esc wait running out now and then.
Keys after_the_query(std::uint8_t erase, std::string_view bytes, std::size_t waits) {
  vt::TerminalReplies replies;
  replies.expect();
  vt::KeyDecoder decoder(erase);
  Keys keys;
  std::size_t reads = 0;
  for (std::size_t at = 0, size = 1; at < bytes.size(); at += size, ++size) {
    decoder.feed(replies.feed(bytes.substr(at, size)));
    if (waits != 0 && ++reads % waits == 0) {
      decoder.feed(replies.esc_timeout());
      decoder.esc_timeout();
    }
    append(keys, drain(decoder));
  }
  decoder.feed(replies.esc_timeout());
  decoder.esc_timeout();
  append(keys, drain(decoder));
  return keys;
}

}  // namespace

std::optional<std::string> check_key_decoder(Bytes input) {
  if (input.empty()) return std::nullopt;
  const std::uint8_t erase = input[0] & 1 ? 0x08 : 0x7F;
  const std::string_view bytes(reinterpret_cast<const char*>(input.data()) + 1, input.size() - 1);

  const Keys whole = in_one_read(erase, bytes);
  if (auto problem = check_keys(whole, bytes.size())) return problem;
  if (in_growing_reads(erase, bytes) != whole) return "split reads decode differently";
  if (auto problem = check_nothing_held(erase, bytes)) return problem;
  if (auto problem = check_with_waits(erase, bytes)) return problem;

  vt::TerminalReplies replies;
  replies.expect();
  vt::KeyDecoder decoder(erase);
  decoder.feed(replies.feed(bytes));
  decoder.feed(replies.esc_timeout());
  decoder.esc_timeout();
  const Keys past_answers = drain(decoder);
  if (auto problem = check_keys(past_answers, bytes.size())) return problem;
  if (after_the_query(erase, bytes, 0) != past_answers) {
    return "split reads take answers out differently";
  }
  return check_keys(after_the_query(erase, bytes, 3), bytes.size());
}

}  // namespace fuzz_checks
