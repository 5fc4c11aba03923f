#!/usr/bin/env bash
# The Debian package as a user gets it: unpacked into a scratch root with dpkg -x, its files
# where Debian keeps a game's, its binary's --version, its manual page rendered without a
# warning, and a short session of that binary on a pseudo-terminal (the menu, a move of the
# bar, quit), driven by the pty tests of the build in BUILD.
#   test-deb.sh OUT BUILD     (OUT as given to make-deb.sh)
set -uo pipefail
cd "$(dirname "$0")/.."

out=${1:?usage: test-deb.sh OUT BUILD}
build=${2:?usage: test-deb.sh OUT BUILD}
deb=$(ls "$out"/kavrin_*.deb)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root" || exit 1

passed=0
failed=0
check() {
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "test-deb: FAILED: $what"
  fi
}

has_files() {
  local file ok=0
  for file in usr/games/kavrin usr/share/man/man6/kavrin.6.gz usr/share/games/kavrin/tiletune.dmz \
              usr/share/doc/kavrin/copyright; do
    [[ -f $root/$file ]] || { echo "missing: /$file"; ok=1; }
  done
  return $ok
}

prints_version() {
  local version
  version=$("$root/usr/games/kavrin" --version) || return 1
  [[ $version == "kavrin 2.0" ]] || { echo "--version printed: $version"; return 1; }
}

# man reports the manual page's mistakes on standard error.
man_page_renders() {
  local warnings
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
               "$root/usr/share/man/man6/kavrin.6.gz" 2>&1 >/dev/null) || return 1
  [[ -z $warnings ]] || { echo "$warnings"; return 1; }
}

# The pty tests take the game from KAVRIN_BUILD_DIR: here the unpacked one. GoogleTest's own
# report is shown only when the session fails.
plays_on_a_terminal() {
  local log=$root/pty-test.log
  KAVRIN_BUILD_DIR="$root/usr/games" "$build/tests/tty/tty_game_test" --gtest_brief=1 \
    --gtest_filter='BinaryOnATerminal.MenuMovesWithArrowKeysAndQuitRestoresTheTerminal' \
    >"$log" 2>&1 || { cat "$log"; return 1; }
}

check "the package holds the game, its manual page, its tune and its copyright" has_files
check "the unpacked game prints its version" prints_version
check "the manual page renders without warnings" man_page_renders
check "the unpacked game plays on a terminal" plays_on_a_terminal
echo "test-deb: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
