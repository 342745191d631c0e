#!/usr/bin/env bash
# Builds the .deb in a build directory and checks that it carries the game and its manual pages.
# Usage: tools/check-deb.sh BUILD_DIR
set -euo pipefail
cd "$1"
cpack -G DEB >/dev/null
deb=$(ls -t szkolne-rpg_*.deb | head -n 1)
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/szkolne-rpg ./usr/share/man/man6/szkolne-rpg.6 ./usr/share/man/pl/man6/szkolne-rpg.6 \
  ./usr/share/man/man5/szkolne-rpg.5 ./usr/share/man/pl/man5/szkolne-rpg.5; do
  grep -q " $path\$" <<<"$contents" || { echo "$deb lacks $path" >&2; exit 1; }
done
[[ "$(dpkg-deb -f "$deb" Section)" == games ]] || { echo "$deb is not in section games" >&2; exit 1; }
echo "$deb: game and its English and Polish manual pages (sections 6 and 5) in place"
