#!/usr/bin/env bash
# Makes sure the Debian packages a make target needs are installed. As root with apt it
# installs what is missing. Otherwise it names what is missing, once:
#   - what the target cannot do without: it fails (status 1);
#   - what only an optional part needs (fuzzing, the Debian package): status 2, with one line
#     saying that PART is skipped when PART is given, else naming the packages;
#   - libasound2-dev: one line saying the game is built silent, status 0.
#   ensure-deps.sh play|test|fuzz|deb|screenshot [PART]
# KAVRIN_DEPS_CHECKED=1 says the caller already checked the packages of play and test (make
# test sets it for the makes it runs).
set -euo pipefail

group=${1:-play}
part=${2:-}

needed=()
optional=()
sound=()
case $group in
  play) needed=(g++ cmake make pkg-config) sound=(libasound2-dev) ;;
  test) needed=(g++ cmake make pkg-config libgtest-dev libvterm-dev) sound=(libasound2-dev) ;;
  # libFuzzer comes with clang; its runtime is in libclang-rt-14-dev.
  fuzz) optional=(clang libclang-rt-14-dev) ;;
  deb) optional=(build-essential debhelper dpkg-dev lintian cmake pkg-config libasound2-dev) ;;
  screenshot) needed=(xvfb xterm xdotool imagemagick xfonts-base) ;;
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

# The tests of the sound through a real sound server want PipeWire; without it they are skipped.
if [[ $group == test ]]; then
  server=(pipewire pipewire-bin pipewire-alsa wireplumber)
  server_missing=()
  for pkg in "${server[@]}"; do installed "$pkg" || server_missing+=("$pkg"); done
  if [[ ${#server_missing[@]} -gt 0 ]]; then
    if ! can_install || ! apt_install "${server_missing[@]}"; then
      echo "(no ${server_missing[*]}: the tests through a PipeWire sound server are skipped)"
    fi
  fi
fi

missing_of() {
  local pkg
  for pkg in "$@"; do installed "$pkg" || echo "$pkg"; done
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
    packages=${missing_optional[*]}
    echo "$part: skipped, it needs $packages" \
      "(sudo apt-get install $packages; as root make installs them)"
  else
    echo "This needs these Debian packages: ${missing_optional[*]}" >&2
    echo "Install them with:  sudo apt-get install ${missing_optional[*]}" >&2
  fi
  exit 2
fi
echo "Sound needs libasound2-dev: this build is silent (sudo apt-get install libasound2-dev)"
exit 0
