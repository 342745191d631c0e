#!/usr/bin/env bash
# What writers copy must be sound: every story that ships and each story page's
# EXAMPLE pass --check, and the manual pages format without a warning.
# The English page's EXAMPLE, played, is English. Usage:
# docs_test.sh SOURCE_DIR GAME_BINARY TEST_CLOCK_BINARY (the game with pauses that take no time)
set -u
src=$1
game=$2
clock=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fails=0

# A story --check finds sound: nothing printed, status 0.
sound() {  # sound NAME FILE
  local out status
  out=$("$game" --check "$2" 2>&1)
  status=$?
  if [ "$status" -eq 0 ] && [ -z "$out" ]; then
    echo "ok   $1"
  else
    echo "FAIL $1 (status $status)"
    printf '%s\n' "$out"
    fails=$((fails + 1))
  fi
}

for story in "$src"/stories/*.story; do sound "stories/${story##*/}" "$story"; done
# The studio's empty stories, which a first visit offers.
for story in "$src"/web/studio/*.story; do sound "web/studio/${story##*/}" "$story"; done

# A story that plays in English: its menus, its map and a duel, up to the
# turn after it, show no line of the game's Polish defaults.
english() {  # english NAME FILE
  local out
  mkdir -p "$work/home"
  out=$(printf '1\n1\nEAST\n' | XDG_STATE_HOME="$work/home" XDG_CONFIG_HOME="$work/home" \
        "$clock" --new --seed=1 --story "$2" 2>&1)
  local polish
  polish=$(printf '%s\n' "$out" | grep -E 'Start gry|Wyjscie|O grze|Wybierz klase|Twoja pozycja|ZDROWIE|Gdzie chcesz|Rozpoczyna|Gracz zadaje|zadaje:|wygrales|Nie ma')
  if [ -z "$polish" ] && printf '%s\n' "$out" | grep -q '^1\. Start the game' &&
     printf '%s\n' "$out" | grep -q 'The duel with Ms Reed begins!'; then
    echo "ok   $1 plays in English"
  else
    echo "FAIL $1 does not play in English:"
    printf '%s\n' "${polish:-$out}"
    fails=$((fails + 1))
  fi
}

# The example as a reader of the page copies it: the lines between .nf and
# .fi under the EXAMPLE heading, with roff's escapes for '-' and '\' undone.
for page in man/szkolne-rpg.5 man/pl/man5/szkolne-rpg.5; do
  story="$work/$(echo "$page" | tr / _).story"
  awk '/^\.SH (EXAMPLE|PRZYKŁAD)/ { on = 1; next }
       /^\.SH / { on = 0 }
       on && /^\.fi/ { exit }
       on && shown { print }
       on && /^\.nf/ { shown = 1 }' "$src/$page" | sed -e 's/\\-/-/g' -e 's/\\e/\\/g' >"$story"
  if [ -s "$story" ]; then
    sound "$page EXAMPLE" "$story"
    [ "$page" = man/szkolne-rpg.5 ] && english "$page EXAMPLE" "$story"
  else
    echo "FAIL $page has no EXAMPLE between .nf and .fi"
    fails=$((fails + 1))
  fi
done

# groff's warnings (a misspelt request, a glyph it cannot set) on every page,
# laid out as man does, tables through tbl (some warnings come only with output).
if command -v groff >/dev/null; then
  for page in man/szkolne-rpg.6 man/pl/man6/szkolne-rpg.6 man/szkolne-rpg.5 man/pl/man5/szkolne-rpg.5; do
    out=$(LC_ALL=C.UTF-8 groff -man -t -ww -Tutf8 -K utf8 "$src/$page" 2>&1 >/dev/null)
    if [ -z "$out" ]; then echo "ok   $page formats cleanly"; else echo "FAIL $page: $out"; fails=$((fails + 1)); fi
  done
else
  echo "skip the manual pages' formatting: no groff"
fi

echo "$fails failed"
[ "$fails" -eq 0 ]
