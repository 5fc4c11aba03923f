#!/usr/bin/env bash
# The fuzz runs of mk/reliability.mk, with clang's libFuzzer:
#   fuzz.sh build   the fuzz targets, in FUZZ_BUILD
#   fuzz.sh run     each target for FUZZ_SECONDS, side by side; what they find new is merged
#                   into the committed corpus, keeping only inputs that reach code it did not
#   fuzz.sh ci      the whole committed corpus replayed, then each target for FUZZ_CI_SECONDS
#                   from a copy of it
# Without clang a user who is not root gets one line saying fuzzing is skipped.
# Its settings come from mk/reliability.mk, in the environment: FUZZ_BUILD, FUZZ_SECONDS,
# FUZZ_CI_SECONDS, FUZZ_TARGETS, FUZZ_FLAGS, JOBS.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:?usage: fuzz.sh build|run|ci}
build=${FUZZ_BUILD:?}
read -r -a targets <<<"${FUZZ_TARGETS:?}"
read -r -a flags <<<"${FUZZ_FLAGS:?}"

# Exits the script with status 0 when fuzzing is to be skipped.
ensure_tools() {
  local part status=0
  case $mode in
    run) part=fuzz ;;
    *) part=fuzz-$mode ;;
  esac
  scripts/ensure-deps.sh fuzz "$part" || status=$?
  [[ $status -eq 2 ]] && exit 0
  [[ $status -eq 0 ]] || exit "$status"
  scripts/ensure-deps.sh play
}

build_targets() {
  cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    >/dev/null
  cmake --build "$build" -j "${JOBS:?}" --target "${targets[@]/%/_fuzzer}"
}

executions() {
  grep -o 'stat::number_of_executed_units: *[0-9]*' "$1" | grep -o '[0-9]*$' || true
}

# Every target at once for $1 seconds, logs and findings in $2; the corpus folders of a target
# are those the function named $3 prints for it, one a line. Returns 1 when any target failed.
run_side_by_side() {
  local seconds=$1 out=$2 corpus_of=$3
  local t corpus pids=() status=0
  for t in "${targets[@]}"; do
    mapfile -t corpus < <("$corpus_of" "$t")
    "$build/${t}_fuzzer" "${flags[@]}" -max_total_time="$seconds" \
      -artifact_prefix="$out/artifacts/$t-" "${corpus[@]}" >"$out/$t.log" 2>&1 &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
  return $status
}

# New finds go to a folder of their own, so that only they are merged afterwards.
run_corpus() { printf '%s\n' "$build/new/$1" "fuzz/corpus/$1"; }
ci_corpus() { printf '%s\n' "$build/ci/$1"; }

fuzz_run() {
  local out=$build t status=0
  rm -rf "$out/new" "$out/artifacts"
  mkdir -p "$out/artifacts"
  for t in "${targets[@]}"; do mkdir -p "$out/new/$t"; done
  run_side_by_side "${FUZZ_SECONDS:?}" "$out" run_corpus || status=1
  for t in "${targets[@]}"; do
    echo "$t: $(executions "$out/$t.log") executions"
    "$build/${t}_fuzzer" -merge=1 "fuzz/corpus/$t" "$out/new/$t" >/dev/null 2>&1 ||
      echo "$t: the new finds could not be merged into fuzz/corpus/$t"
  done
  if [[ -n "$(ls -A "$out/artifacts")" ]]; then
    echo "Findings in $out/artifacts:"
    ls "$out/artifacts"
    exit 1
  fi
  exit $status
}

fuzz_ci() {
  local out=$build/ci t status=0
  rm -rf "$out" && mkdir -p "$out/artifacts"
  for t in "${targets[@]}"; do
    "$build/${t}_fuzzer" -runs=0 "fuzz/corpus/$t" >"$out/$t-replay.log" 2>&1 || {
      cat "$out/$t-replay.log"
      exit 1
    }
    mkdir -p "$out/$t"
    cp fuzz/corpus/"$t"/* "$out/$t/"
  done
  run_side_by_side "${FUZZ_CI_SECONDS:?}" "$out" ci_corpus || status=1
  for t in "${targets[@]}"; do
    echo "fuzz-ci $t: $(executions "$out/$t.log") executions"
  done
  if [[ $status -ne 0 ]]; then
    for t in "${targets[@]}"; do tail -n 30 "$out/$t.log"; done
    echo "Findings in $out/artifacts"
    exit 1
  fi
}

ensure_tools
build_targets
case $mode in
  build) ;;
  run) fuzz_run ;;
  ci) fuzz_ci ;;
  *) echo "fuzz.sh: no such mode: $mode" >&2; exit 1 ;;
esac
