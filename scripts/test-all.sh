#!/usr/bin/env bash
# make test: the build, then every suite in turn, each shown briefly as it runs, and one line
# over all of them at the end, such as
#   make test: 1699 passed, 0 failed, 2 skipped (ctest 833, sanitizers 833, page 31,
#   package 4) in 9 min
# on one line (each suite's figure counts its tests, skipped ones too; fuzzing is named only
# when it fails or is skipped). A suite that fails does not stop
# the others; a failed build stops it all. Status 1 when anything failed.
#   test-all.sh      (MAKE and JOBS in the environment, from the Makefile)
set -uo pipefail
cd "$(dirname "$0")/.."

make=${MAKE:-make}
jobs=${JOBS:-2}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
start=$SECONDS

# Measured from empty build folders: 12 min at 4 jobs, 9 at 6, 7 at 15; an up-to-date tree
# takes the time of the tests alone, 2 to 3 min.
echo "make test: the build (about 1.3 GB of folders), the C++ tests, the same under the"
echo "  sanitizers, the page tests, brief fuzzing and the package test: up to about" \
  "$((4 + 32 / jobs)) min"
echo "  at $jobs jobs (JOBS=N for another number; make unit T=REGEX runs only the tests named)."

step() { echo "-- make test: $1"; }
if ! { step "building the game and its tests"; $make KAVRIN_DEPS_CHECKED=1 build; }; then
  echo "make test: the build failed, so no test ran"
  exit 1
fi

passed=0 failed=0 skipped=0 parts=()
# One suite: its name in the total, what it is, its make target and variables. Its own last line
# "[word: ]N passed, N failed[, N skipped]" gives its figures; a suite skipped for want of its
# tools says "skipped" in a line of its own and counts nothing.
suite() {
  local name=$1 what=$2 log=$logs/$1.log status counts p f s
  shift 2
  step "$what (make $1)"
  $make KAVRIN_DEPS_CHECKED=1 "$@" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  counts=$(grep -E '^([a-z-]+: )?[0-9]+ passed, [0-9]+ failed(, [0-9]+ skipped)?( in .*)?$' "$log" |
    tail -n 1 | sed -E 's/^[a-z-]+: //; s/ in .*//; s/[a-z,]//g')
  read -r p f s <<<"$counts"
  p=${p:-0} f=${f:-0} s=${s:-0}
  if [[ $status -ne 0 && $f -eq 0 ]]; then
    f=1  # it failed without a failed test: a sanitizer report, a crash, a fuzz find, ...
    parts+=("$name failed")
  elif [[ -z $counts ]]; then
    if grep -q 'skipped' "$log"; then parts+=("$name skipped"); fi
  else
    parts+=("$name $((p + f + s))")
  fi
  passed=$((passed + p)) failed=$((failed + f)) skipped=$((skipped + s))
}

suite ctest "the C++ tests" unit UNIT_LABEL=ctest
suite sanitizers "the C++ tests again under AddressSanitizer and UBSan" check
suite page "the browser page tests" test-web
suite fuzzing "each fuzz target briefly, after its corpus" fuzz-ci
suite package "the Debian package" test-deb

took=$((SECONDS - start))
if [[ $took -ge 60 ]]; then took="$(((took + 30) / 60)) min"; else took="$took s"; fi
list=$(IFS=,; echo "${parts[*]}" | sed 's/,/, /g')
echo "make test: $passed passed, $failed failed, $skipped skipped ($list) in $took"
[[ $failed -eq 0 ]]
