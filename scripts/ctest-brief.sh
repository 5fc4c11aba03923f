#!/usr/bin/env bash
# ctest in BUILD, told briefly: no line for a test that passes (on a terminal one line counts
# them), a failure with its output, every skip with its reason in one line, and at the end
#   LABEL: N passed, N failed, N skipped in N s
# where passed leaves out the skipped. More ctest options may follow (-R REGEX, ...).
#   ctest-brief.sh LABEL BUILD [ctest option...]      (JOBS in the environment)
set -uo pipefail

label=${1:?usage: ctest-brief.sh LABEL BUILD [ctest option...]}
build=${2:?usage: ctest-brief.sh LABEL BUILD [ctest option...]}
shift 2
junit=$(mktemp)
summary=$(mktemp)
trap 'rm -f "$junit" "$summary"' EXIT
cd "$build" || exit 1
on_terminal=0
[[ -t 1 ]] && on_terminal=1
start=$SECONDS

# ctest's line per test, "12/745 Test  #12: Name .....   Passed  0.01 sec", is kept for a test
# that did not pass, without its dots; its summary is replaced by the line above.
ctest --output-on-failure --output-junit "$junit" -j "${JOBS:-2}" "$@" 2>&1 |
  awk -v label="$label" -v tty="$on_terminal" -v summary="$summary" '
    function clear() { if (tty && shown) { printf "\r\033[K"; shown = 0 } }
    /^Test project |^Total Test time|^ *Start +[0-9]+: |^$/ { next }
    /^The following tests did not run:$/ { listing_skips = 1; next }
    listing_skips && /^\t/ { next }
    { listing_skips = 0 }
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: .* +Passed +[0-9.]+ sec$/ {
      if (tty) { split($1, n, "/"); printf "\r%s: %d of %d tests passed", label, ++passes, n[2] }
      shown = 1
      next
    }
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: .*\*\*\*Skipped / { next }
    /^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+$/ {
      print $NF, $4 >summary
      next
    }
    { clear(); sub(/ \.+ */, " "); print }
    END { clear() }'
status=${PIPESTATUS[0]}

# ctest counts a skip as passed; the junit report tells them apart and holds each test's output,
# where the reason of a skip is the line after gtest's "file:line: Skipped".
read -r tests failed <"$summary" || { tests=0 failed=0; }
awk -v label="$label" -v took=$((SECONDS - start)) -v tests="$tests" -v failed="$failed" '
  function unescape(s) {
    gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s); gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s)
    gsub(/&amp;/, "\\&", s)
    return s
  }
  /^\t<testcase / {
    match($0, / name="[^"]*"/)
    name = unescape(substr($0, RSTART + 7, RLENGTH - 8))
    sub(/  # GetParam\(\) = .*/, "", name)  # the parameter again, as the name ends with it
    skipped = 0; reason = ""
    next
  }
  /^\t\t<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/ { skipped = 1; next }
  skipped && reason == "" && /: Skipped$/ { if ((getline line) > 0) reason = unescape(line); next }
  /^\t<\/testcase>/ {
    if (!skipped) next
    skips++
    if (reason == "" || reason ~ /^\[  SKIPPED \]/) reason = "no reason given"
    print "  skipped: " name ": " reason
  }
  END {
    printf "%s: %d passed, %d failed, %d skipped in %d s\n", label, tests - failed - skips, failed,
      skips, took
  }' "$junit"
exit "$status"
