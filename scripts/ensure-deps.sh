#!/usr/bin/env bash
# Makes sure the Debian packages a make target needs are installed: as root with apt it
# installs what is missing, otherwise it names the packages and fails.
#   ensure-deps.sh play|test
set -euo pipefail

need=(g++ cmake make pkg-config libasound2-dev)
if [[ "${1:-play}" == test ]]; then
  need+=(libgtest-dev libvterm-dev)
fi

missing=()
for pkg in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]] && command -v apt-get >/dev/null; then
  echo "Installing ${missing[*]} ..."
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  exit 0
fi

echo "Kavrin needs these Debian packages: ${missing[*]}" >&2
echo "Install them with:  sudo apt-get install ${missing[*]}" >&2
exit 1
