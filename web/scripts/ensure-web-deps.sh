#!/usr/bin/env bash
# Makes sure what the browser build needs is here: Debian's emscripten and fonts-pc, whose IBM
# VGA face the page draws its text in; for the tests also chromium, Node and npm's
# playwright-core. The Debian packages are scripts/ensure-deps.sh's groups web and web-test:
# as root with apt it installs what is missing, otherwise it names what is missing and exits
# with status 2, so the caller can skip. Given the name of the part that is then skipped, it
# says so in one line.
#   ensure-web-deps.sh build|test [PART]
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-build}
part=${2:-}
group=web
[[ $mode == test ]] && group=web-test
../scripts/ensure-deps.sh "$group" "$part"

# npm keeps its cache in the home folder; a user without one keeps it beside the build.
[[ -w ${HOME:-/nonexistent} ]] || export npm_config_cache="$PWD/../build-web/npm-cache"
if [[ $mode == test && ! -d node_modules/playwright-core ]]; then
  log=$(mktemp)
  trap 'rm -f "$log"' EXIT
  if ! npm ci --no-audit --no-fund --loglevel=error >/dev/null 2>"$log"; then
    # As root nothing is skipped: a failed install fails.
    if [[ $(id -u) -eq 0 ]] && command -v apt-get >/dev/null; then
      cat "$log" >&2
      exit 1
    fi
    echo "${part:-The browser tests}: skipped, npm could not install playwright-core" \
      "(run  npm ci  in web/)"
    exit 2
  fi
fi
exit 0
