#!/usr/bin/env bash
# make install, once the game is built in BUILD for PREFIX: its files below DESTDIR+PREFIX.
# A place the user may not write gets advice, not CMake's "cannot copy file".
#   install.sh BUILD PREFIX      (DESTDIR in the environment)
set -uo pipefail

build=${1:?usage: install.sh BUILD PREFIX}
prefix=${2:?usage: install.sh BUILD PREFIX}
root=${DESTDIR:-}$prefix

# The folder that would be written first on the way to $1: the nearest one that exists.
first_existing() {
  local path=$1
  while [[ ! -e $path ]]; do path=$(dirname "$path"); done
  echo "$path"
}

advise() {
  echo "make install: $1 is not yours to write." >&2
  echo "Install as root (sudo make install) or into a prefix of your own" \
    "(make install PREFIX=\$HOME/.local)." >&2
  exit 1
}

for dir in bin share/man/man6 share/kavrin; do
  place=$(first_existing "$root/$dir")
  [[ -w $place ]] || advise "$place"
done
DESTDIR=${DESTDIR:-} cmake --install "$build" || advise "$root"
