#!/usr/bin/env bash
# Makes sure the Debian packages a make target needs are installed: as root with apt it
# installs what is missing, otherwise it names the packages and fails.
#   ensure-deps.sh play|test
set -euo pipefail

need=(g++ cmake make pkg-config libasound2-dev)
if [[ "${1:-play}" == test ]]; then
  need+=(libgtest-dev libvterm-dev)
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
if [[ "${1:-play}" == test ]]; then
  server=(pipewire pipewire-bin pipewire-alsa wireplumber)
  server_missing=()
  for pkg in "${server[@]}"; do installed "$pkg" || server_missing+=("$pkg"); done
  if [[ ${#server_missing[@]} -gt 0 ]]; then
    if ! can_install || ! apt_install "${server_missing[@]}"; then
      echo "(no ${server_missing[*]}: the tests through a PipeWire sound server are skipped)"
    fi
  fi
fi

missing=()
for pkg in "${need[@]}"; do
  installed "$pkg" || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if can_install; then
  apt_install "${missing[@]}"
  exit 0
fi

echo "Kavrin needs these Debian packages: ${missing[*]}" >&2
echo "Install them with:  sudo apt-get install ${missing[*]}" >&2
exit 1
