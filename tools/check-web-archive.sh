#!/usr/bin/env bash
# Builds the web archive in the browser build (make web) and checks that it carries the whole
# site folder and the two single files, each byte for byte as the build made it, and nothing else.
# Usage: tools/check-web-archive.sh WEB_BUILD_DIR
set -euo pipefail
cd "$1"
cmake --build . --target web-archive >/dev/null
archive=$(ls -t szkolne-rpg-*-web.zip | head -n 1)
expected=$( (find site -type f; echo szkolne-studio.html; echo szkolne-rpg.html) | sort)
listed=$(unzip -Z1 "$archive" | grep -v '/$' | sort)
[[ $listed == "$expected" ]] || { echo "$archive holds other files than the build's:" >&2; diff <(echo "$expected") <(echo "$listed") >&2; exit 1; }
while read -r file; do
  unzip -p "$archive" "$file" | cmp - "$file" || { echo "$archive: $file is not the build's" >&2; exit 1; }
done <<<"$expected"
echo "$archive: the site ($(find site -type f | wc -l) files) and szkolne-studio.html and szkolne-rpg.html, as the build made them"
