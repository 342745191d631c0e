#!/usr/bin/env bash
# Builds the .deb in a build directory and checks that it carries the game and its manual pages;
# given the browser build too, that it carries that build's two single files, byte for byte.
# Usage: tools/check-deb.sh BUILD_DIR [WEB_BUILD_DIR]
# Exits 77 (skipped) when WEB_BUILD_DIR has no single files: the browser build was not made.
set -euo pipefail
. "$(dirname "$0")/single-files.sh"
web=${2:+$(cd "$2" 2>/dev/null && pwd || echo "$2")}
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
single_files "$web"
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
for file in "${singles[@]}"; do
  cmp "$web/$file" "$unpacked/usr/share/szkolne-rpg/$file" || { echo "$deb: /usr/share/szkolne-rpg/$file is not $web/$file" >&2; exit 1; }
done
echo "$deb: the studio's and the game's single files in /usr/share/szkolne-rpg/, as the browser build made them"
