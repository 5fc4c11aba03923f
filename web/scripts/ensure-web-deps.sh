#!/usr/bin/env bash
# Makes sure what the browser build needs is here: as root with apt it installs what is
# missing (Debian's emscripten and fonts-pc, whose IBM VGA face the page draws its text in;
# for the tests also chromium and npm's playwright-core),
# otherwise it names what is missing and exits with status 2, so the caller can skip. Given
# the name of the part that is then skipped, it says so in one line.
#   ensure-web-deps.sh build|test [PART]
set -euo pipefail
cd "$(dirname "$0")/.."

need=(emscripten fonts-pc)
if [[ "${1:-build}" == test ]]; then
  need+=(chromium nodejs npm)
fi

missing=()
for pkg in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
# npm may come with a Node that is not Debian's.
if [[ " ${missing[*]} " == *" npm "* ]] && command -v npm >/dev/null; then
  missing=("${missing[@]/npm}")
fi
if [[ " ${missing[*]} " == *" nodejs "* ]] && command -v node >/dev/null; then
  missing=("${missing[@]/nodejs}")
fi
read -r -a missing <<<"${missing[*]}"

root=no
[[ $(id -u) -eq 0 ]] && command -v apt-get >/dev/null && root=yes

part=${2:-}

if [[ ${#missing[@]} -gt 0 ]]; then
  if [[ $root == no ]]; then
    if [[ -n $part ]]; then
      packages=${missing[*]}
      echo "$part: skipped, it needs $packages" \
        "(sudo apt-get install $packages; as root make installs them)"
    else
      echo "The browser build needs these Debian packages: ${missing[*]}" >&2
      echo "Install them with:  sudo apt-get install ${missing[*]}" >&2
    fi
    exit 2
  fi
  echo "Installing ${missing[*]} ..."
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=600 update -qq
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" \
    >/dev/null
fi

# npm keeps its cache in the home folder; a user without one keeps it beside the build.
[[ -w ${HOME:-/nonexistent} ]] || export npm_config_cache="$PWD/../build-web/npm-cache"
if [[ "${1:-build}" == test && ! -d node_modules/playwright-core ]]; then
  log=$(mktemp)
  trap 'rm -f "$log"' EXIT
  if ! npm ci --no-audit --no-fund --loglevel=error >/dev/null 2>"$log"; then
    # As root nothing is skipped: a failed install fails.
    if [[ $root == yes ]]; then
      cat "$log" >&2
      exit 1
    fi
    echo "${part:-The browser tests}: skipped, npm could not install playwright-core" \
      "(run  npm ci  in web/)"
    exit 2
  fi
fi
exit 0
