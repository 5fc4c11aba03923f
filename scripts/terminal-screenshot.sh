#!/usr/bin/env bash
# The picture of the game in a real terminal, docs/terminal-puzzle.png: xterm on a virtual X
# display (Xvfb) runs the built game in a scratch folder with the shipped tune, xdotool types
# W and one arrow, ImageMagick takes the window; then the game is left with M and Q.
#   scripts/terminal-screenshot.sh [BUILD] [OUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
shot=${2:-docs/terminal-puzzle.png}
scripts/ensure-deps.sh screenshot
game=$(cd "$build" && pwd)/kavrin
[[ -x $game ]] || { echo "No game at $game: run make build first" >&2; exit 1; }

work=$(mktemp -d)
display=:$((90 + RANDOM % 100))
cleanup() {
  kill ${xterm_pid:-} ${xvfb_pid:-} 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cp data/tiletune.dmz "$work/"

Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY=$display

# The exact PC colours through 24-bit SGR, in a common monospaced font.
(cd "$work" && exec xterm -geometry 80x25 -fa 'DejaVu Sans Mono' -fs 13 -fbx -tn xterm-256color \
   -title kavrin -e env COLORTERM=truecolor "$game") &
xterm_pid=$!
window=$(timeout 20 xdotool search --sync --name '^kavrin$' | head -n 1)
# Without a window manager the keyboard goes where the pointer is; xterm ignores keys sent
# to a window directly, so the keys are typed through XTEST.
xdotool windowfocus "$window" 2>/dev/null || true
xdotool mousemove --window "$window" 10 10
type_key() { xdotool key "$1"; sleep "$2"; }
type_key w 3      # the tiles are dealt one by one, each with its click
type_key Down 0.5
import -window "$window" "$shot"
type_key m 0.3
type_key q 0
timeout 10 tail --pid="$xterm_pid" -f /dev/null || true
xterm_pid=
echo "Wrote $shot"
