#!/usr/bin/env bash
# Builds the Windows .zip in its build directory (make windows) and checks that it carries the game;
# given the browser build too, that beside the game are that build's two single files, byte for byte.
# Usage: tools/check-zip.sh BUILD_WIN_DIR [WEB_BUILD_DIR]
# Exits 77 (skipped) when WEB_BUILD_DIR has no single files: the browser build was not made.
set -euo pipefail
. "$(dirname "$0")/single-files.sh"
web=${2:+$(cd "$2" 2>/dev/null && pwd || echo "$2")}
cd "$1"
cpack -G ZIP >/dev/null
zip=$(ls -t szkolne-rpg-*-Windows.zip | head -n 1)
top=${zip%.zip}
unzip -l "$zip" | grep -q " $top/bin/szkolne-rpg.exe\$" || { echo "$zip lacks $top/bin/szkolne-rpg.exe" >&2; exit 1; }
echo "$zip: the game in place"
single_files "$web"
for file in "${singles[@]}"; do
  unzip -p "$zip" "$top/bin/$file" | cmp - "$web/$file" || { echo "$zip: $top/bin/$file is not $web/$file" >&2; exit 1; }
done
echo "$zip: the studio's and the game's single files beside the game, as the browser build made them"
