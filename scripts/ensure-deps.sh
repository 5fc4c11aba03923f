#!/usr/bin/env bash
# Makes sure the Debian packages a make target needs are installed; the packages of each group
# are in scripts/packages.txt. As root with apt it installs what is missing. Otherwise it names
# what is missing, once:
#   - what the target cannot do without: it fails (status 1);
#   - what only an optional part needs (fuzzing, the Debian package, the browser build, some
#     figures): status 2, with one line saying that PART is skipped when PART is given, else
#     naming the packages;
#   - libasound2-dev: one line saying the game is built silent, status 0.
#   ensure-deps.sh play|test|fuzz|deb|web|web-test|bench|screenshot|format [PART]
# KAVRIN_DEPS_CHECKED=1 says the caller already checked the packages of play and test (make
# test sets it for the makes it runs).
set -euo pipefail
cd "$(dirname "$0")/.."

group=${1:-play}
part=${2:-}

# The packages of the groups named, from scripts/packages.txt.
packages() {
  local name
  for name in "$@"; do
    awk -v group="$name:" '$1 == group { $1 = ""; print }' scripts/packages.txt
  done | xargs
}
read_packages() { read -r -a "$1" <<<"$(packages "${@:2}")"; }

needed=()
optional=()
sound=()
case $group in
  play) read_packages needed play && read_packages sound sound ;;
  test) read_packages needed play test && read_packages sound sound ;;
  fuzz) read_packages optional fuzz ;;
  deb) read_packages optional deb play sound ;;
  web) read_packages optional web ;;
  web-test) read_packages optional web web-test ;;
  bench) read_packages optional bench ;;
  screenshot) read_packages needed screenshot ;;
  format) read_packages needed format ;;
  *) echo "ensure-deps.sh: no such group: $group" >&2; exit 1 ;;
esac
if [[ ${KAVRIN_DEPS_CHECKED:-} == 1 && ( $group == play || $group == test ) ]]; then
  exit 0
fi

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
can_install() { [[ $(id -u) -eq 0 ]] && command -v apt-get >/dev/null; }
apt_install() {
  echo "Installing $* ..."
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=600 update -qq
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "$@" >/dev/null
}

# Node and npm may come from elsewhere than Debian.
present() {
  installed "$1" || { [[ $1 == nodejs ]] && command -v node >/dev/null; } ||
    { [[ $1 == npm ]] && command -v npm >/dev/null; }
}

# The tests of the sound through a real sound server want PipeWire; without it they are skipped.
if [[ $group == test ]]; then
  read_packages server sound-server
  server_missing=()
  for pkg in "${server[@]}"; do present "$pkg" || server_missing+=("$pkg"); done
  if [[ ${#server_missing[@]} -gt 0 ]]; then
    if ! can_install || ! apt_install "${server_missing[@]}"; then
      echo "(no ${server_missing[*]}: the tests through a PipeWire sound server are skipped)"
    fi
  fi
fi

missing_of() {
  local pkg
  for pkg in "$@"; do present "$pkg" || echo "$pkg"; done
}
mapfile -t missing_needed < <(missing_of "${needed[@]}")
mapfile -t missing_optional < <(missing_of "${optional[@]}")
mapfile -t missing_sound < <(missing_of "${sound[@]}")
missing=("${missing_needed[@]}" "${missing_optional[@]}" "${missing_sound[@]}")
[[ ${#missing[@]} -eq 0 ]] && exit 0

if can_install; then
  apt_install "${missing[@]}"
  exit 0
fi

if [[ ${#missing_needed[@]} -gt 0 ]]; then
  echo "Kavrin needs these Debian packages: ${missing_needed[*]}" >&2
  echo "Install them with:  sudo apt-get install ${missing_needed[*]}" >&2
  exit 1
fi
if [[ ${#missing_optional[@]} -gt 0 ]]; then
  if [[ -n $part ]]; then
    list=${missing_optional[*]}
    echo "$part: skipped, it needs $list (sudo apt-get install $list; as root make installs them)"
  else
    echo "This needs these Debian packages: ${missing_optional[*]}" >&2
    echo "Install them with:  sudo apt-get install ${missing_optional[*]}" >&2
  fi
  exit 2
fi
list=${missing_sound[*]}
echo "Sound needs $list: this build is silent (sudo apt-get install $list)"
exit 0
