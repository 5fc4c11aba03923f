#!/usr/bin/env bash
# What the tree says about itself in more than one place, checked against its one source:
#   check-packaging.sh license    LICENSE is debian/copyright's licence text and holder
#   check-packaging.sh packages   the README names each line of scripts/packages.txt as it
#                                 stands there, and debian/control builds with play, sound and
#                                 test (less g++ and make, which build-essential brings)
# Prints what disagrees and fails; silent when all agree.
set -uo pipefail
cd "$(dirname "$0")/.."

license() {
  local status=0 holder text
  # The stand-alone licence paragraph, its " ." lines blank, its one-space indent gone.
  text=$(awk '/^License: MIT$/ { n++; next } n == 2 && /^ / { sub(/^ /, ""); print }' \
           debian/copyright | sed 's/^\.$//')
  holder=$(sed -n 's/^Copyright: //p' debian/copyright | head -n 1)
  if ! diff -u <(echo "$text") <(sed '1,/^Copyright/d' LICENSE | sed '1{/^$/d}'); then
    echo "LICENSE: its text is not the MIT licence of debian/copyright (above, - is debian/)"
    status=1
  fi
  if ! grep -qxF "Copyright (c) $holder" LICENSE; then
    echo "LICENSE: no line 'Copyright (c) $holder', the holder debian/copyright names"
    status=1
  fi
  return $status
}

group() { awk -v group="$1:" '$1 == group { $1 = ""; sub(/^ /, ""); print }' scripts/packages.txt; }

packages() {
  local status=0 name list depends expected
  while read -r name; do
    list=$(group "$name")
    if ! grep -qF "\`$list\`" README.md; then
      echo "README.md: does not name the packages of '$name' as scripts/packages.txt has them:" \
        "\`$list\`"
      status=1
    fi
  done < <(awk '/^[a-z-]+:/ { sub(/:$/, "", $1); print $1 }' scripts/packages.txt)

  # Build-Depends, one name a line, without versions, profiles and debhelper.
  depends=$(awk '/^Build-Depends:/ { on = 1; sub(/^Build-Depends:/, "") }
                 on && /^[A-Z]/ && !/^Build-Depends/ { on = 0 }
                 on { print }' debian/control |
              tr ',' '\n' | sed -E 's/[(<].*//; s/^ +| +$//g' | grep -v '^debhelper-compat$' |
              grep . | sort)
  expected=$(echo "$(group play) $(group sound) $(group test)" | tr ' ' '\n' |
               grep -vxE 'g\+\+|make' | grep . | sort)
  if [[ $depends != "$expected" ]]; then
    echo "debian/control: Build-Depends are not play, sound and test of scripts/packages.txt:"
    diff <(echo "$expected") <(echo "$depends") | sed -n 's/^</  missing:/p; s/^>/  extra:/p'
    status=1
  fi
  return $status
}

case ${1:-} in
  license) license ;;
  packages) packages ;;
  *) echo "usage: check-packaging.sh license|packages" >&2; exit 2 ;;
esac
