#!/usr/bin/env bash
# Runs every benchmark against a build tree and prints the figures. Nothing here passes or
# fails; a figure that cannot be taken on this machine says why.
#   bench/run.sh BUILD_DIR
set -uo pipefail

build=${1:?usage: bench/run.sh BUILD_DIR}
bin=$build/bench
[[ -x $bin/bench_terminal_bytes ]] || { echo "no benchmarks in $bin: build first (make bench)" >&2; exit 1; }

# valgrind counts instructions; ncurses-term brings the xterm-direct terminal type that ncurses
# needs for 24-bit colour. As root with apt, missing ones are installed; without them those
# figures say that they are not taken.
"$(dirname "$0")/../scripts/ensure-deps.sh" bench \
  "the instruction counts and the ncurses figure in truecolor" || true

section() { printf '\n== %s\n' "$1"; }

section "1. Bytes written to the terminal"
"$bin/bench_terminal_bytes"

section "1b. The same steps fed to a real xterm under Xvfb, ours and ncurses'"
"$(dirname "$0")/../scripts/ensure-deps.sh" screenshot "the xterm figures" || true
if [[ -x $bin/bench_xterm_steps ]] && command -v Xvfb >/dev/null && command -v xterm >/dev/null; then
  "$bin/bench_xterm_steps"
else
  echo "  not taken: Xvfb and xterm are missing (Debian: xvfb xterm)"
fi

# Instructions of a whole headless run under callgrind; the run with twice the keys, less the
# run with once the keys, over the extra keys, is what one key costs.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$bin/bench_key_cost" "$1" "$2" 2>&1 |
    awk '/Collected :/ { print $NF }'
}
section "2. Instructions per key (callgrind; frames rendered to truecolor bytes; tones take no time)"
if command -v valgrind >/dev/null; then
  keys=200
  for kind in tile menu palette entry; do
    once=$(instructions "$kind" "$keys")
    twice=$(instructions "$kind" $((2 * keys)))
    if [[ -n $once && -n $twice ]]; then
      printf '  %-8s %9d instructions per key  (%d keys: %d, %d keys: %d)\n' "$kind" \
        $(((twice - once) / keys)) "$keys" "$once" $((2 * keys)) "$twice"
    fi
  done
else
  echo "  not taken: valgrind is missing"
fi

section "3-5, 7, 9. The real program on a pseudo-terminal: start-up, latency, idle, key burst, memory"
"$bin/bench_live_session" "$build/kavrin"

section "6. Tone timing (the ALSA default PCM is the null device here, through a scratch ~/.asoundrc)"
alsa_home=$(mktemp -d)
printf 'pcm.!default {\n  type null\n}\n' >"$alsa_home/.asoundrc"
HOME=$alsa_home "$bin/bench_tone_timing"
rm -rf "$alsa_home"

section "10. Sound through a private PipeWire (skipped where PipeWire is not installed)"
if [[ -x $bin/bench_sound_server ]]; then
  "$bin/bench_sound_server" "$build/kavrin"
else
  echo "  not taken: bench_sound_server was not built (it needs the tests' libraries and ALSA)"
fi

section "Other figures"
for other in bench_console_tile_move bench_puzzle_keys bench_load_facts; do
  if [[ -x $bin/$other ]]; then
    echo "-- $other"
    "$bin/$other"
  fi
done
