#!/usr/bin/env bash
# make unit T=REGEX: the tests whose names match REGEX (ctest -R), after building only the test
# programs that hold them. Which programs those are comes from the tests the last build
# registered; in a tree where none match yet (a fresh one, or tests only just written) every
# test program is built first. Without T, every test.
#   unit.sh BUILD [REGEX]      (JOBS in the environment; LABEL names the suite, unit if unset)
set -uo pipefail
cd "$(dirname "$0")/.."

build=${1:?usage: unit.sh BUILD [REGEX]}
regex=${2:-}
jobs=${JOBS:-2}
label=${LABEL:-unit}

# The registered tests that match, one a line: the program each runs, or "-" for a test that
# runs no program of the build (a script of the tree).
programs_of() {
  [[ -f $build/CTestTestfile.cmake ]] || return 0
  (cd "$build" && ctest -R "$1" --show-only=json-v1 2>/dev/null) |
    awk -v build="$(cd "$build" && pwd)/" '
      /"command" : *$/ {
        getline; getline; gsub(/^ *"|",? *$/, "")
        n = split($0, p, "/")
        print index($0, build) == 1 ? p[n] : "-"
      }' | sort -u
}

if [[ -z $regex ]]; then
  cmake --build "$build" -j "$jobs" || exit 1
  exec scripts/ctest-brief.sh "$label" "$build"
fi
mapfile -t found < <(programs_of "$regex")
programs=()
for program in "${found[@]}"; do [[ $program == - ]] || programs+=("$program"); done
if [[ ${#programs[@]} -gt 0 ]]; then
  echo "$label: building ${programs[*]}"
  cmake --build "$build" -j "$jobs" --target "${programs[@]}" || exit 1
elif [[ ${#found[@]} -eq 0 ]]; then
  echo "$label: no test registered yet matches '$regex': building every test"
  cmake --build "$build" -j "$jobs" || exit 1
fi
exec scripts/ctest-brief.sh "$label" "$build" -R "$regex" --no-tests=error
