#!/usr/bin/env bash
# Runs the Windows build's tests under Wine, then smoke-runs the game with piped input.
# Usage: tools/test-windows.sh BUILD_DIR [LINUX_TESTCLOCK]   (after `make windows`)
# With the Linux build's szkolne-rpg-testclock, a seeded whole game is also
# compared byte for byte with the one it tells.
set -euo pipefail
build=${1:-build-win}
linux_testclock=${2:-}
export WINEPREFIX="$PWD/$build/wineprefix" WINEDEBUG=-all
mkdir -p "$WINEPREFIX"

# A wineserver that outlives each test (without it every test starts its own,
# and ctest waits on the pipe the first one inherited), then one warm-up run
# that fills a fresh prefix.
wineserver -k </dev/null >/dev/null 2>&1 || true
wineserver -p </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
trap 'wineserver -k </dev/null >/dev/null 2>&1 || true' EXIT

ctest --test-dir "$build" --output-on-failure --parallel 2 </dev/null

# The about screen (no key to wait for on a pipe), the menu, the farewell.
set +e
printf '3\n2\n' >"$build/smoke-input.txt"
tools/wine-run.sh "$build/szkolne-rpg.exe" --new <"$build/smoke-input.txt" >"$build/smoke.txt" 2>/dev/null
status=$?
set -e
# A file has no screen: no clears in it, and the farewell ends its line.
if [[ $status -ne 0 ]] || ! grep -q 'Kliknij enter, by wrocic do menu: ' "$build/smoke.txt" ||
   grep -q $'\x1b' "$build/smoke.txt" ||
   [[ "$(tail -c 25 "$build/smoke.txt" | tr '\n' '|')" != 'Gra zostanie wylaczona! |' ]]; then
  echo "Windows smoke run failed (status $status):" >&2
  cat -A "$build/smoke.txt" >&2
  exit 1
fi
echo "Windows smoke run: about screen, menu, farewell and its line break, no clears in a file, exit status 0"

# One seed, one input: the same whole game, byte for byte, as on Linux. Both
# test builds take no time over their pauses; the largest seed shows that all
# 64 bits of it count the same on both.
if [[ -n $linux_testclock ]]; then
  for seed in 20261215 18446744073709551615; do
    tools/wine-run.sh "$build/tests/szkolne-rpg-testclock.exe" --new --seed "$seed" \
      <tests/data/long_game.txt >"$build/seeded-windows.txt" 2>/dev/null ||
      { echo "Windows test build: a seeded game failed (status $?)" >&2; exit 1; }
    state=$(mktemp -d)
    XDG_STATE_HOME=$state XDG_CONFIG_HOME=$state "$linux_testclock" --new --seed "$seed" \
      <tests/data/long_game.txt >"$build/seeded-linux.txt" 2>/dev/null
    rm -rf "$state"
    if ! grep -q 'Gracz zadaje: ' "$build/seeded-linux.txt" ||
       ! cmp "$build/seeded-linux.txt" "$build/seeded-windows.txt"; then
      echo "Windows and Linux told different games with --seed $seed:" >&2
      diff "$build/seeded-linux.txt" "$build/seeded-windows.txt" | head -n 20 >&2
      exit 1
    fi
  done
  echo "Windows --seed: a whole game byte for byte as on Linux, for two seeds"
  # The balance report: the exact duels and the same seed's playthroughs, as
  # on Linux (its lines end as Windows text does, in CR LF).
  balance=(--balance stories/szkolne-rpg.story --runs 300 --seed 20261215)
  env LC_ALL=C tools/wine-run.sh "$build/szkolne-rpg.exe" "${balance[@]}" </dev/null 2>/dev/null |
    tr -d '\r' >"$build/balance-windows.txt" || { echo "Windows --balance failed" >&2; exit 1; }
  env LC_ALL=C "$linux_testclock" "${balance[@]}" </dev/null >"$build/balance-linux.txt" 2>/dev/null
  if ! grep -q '^Class Human: 100 playthroughs' "$build/balance-linux.txt" ||
     ! cmp "$build/balance-linux.txt" "$build/balance-windows.txt"; then
    echo "Windows and Linux gave different balance reports for one seed:" >&2
    diff "$build/balance-linux.txt" "$build/balance-windows.txt" | head -n 20 >&2
    exit 1
  fi
  echo "Windows --balance: the same report byte for byte as on Linux"
fi

# Wine gives a program the user's UI language from LC_ALL (or LANG): the
# runs that read the game's lines about its record ask for Polish; into a
# file it comes without diacritics.
polish=(env LC_ALL=pl_PL.UTF-8)

# The kept game: the class selection kept when the input ends, restored at
# the next start; then a torn record moved aside and a fresh start.
printf '1\n' | tools/wine-run.sh "$build/szkolne-rpg.exe" --new >/dev/null 2>&1
record=$(find "$WINEPREFIX/drive_c/users" -path '*/AppData/Local/szkolne-rpg/zapis.txt' | head -n 1)
[[ -n $record ]] && grep -q '^activity=klasa$' "$record" || { echo "Windows: no record kept under LOCALAPPDATA" >&2; exit 1; }
"${polish[@]}" tools/wine-run.sh "$build/szkolne-rpg.exe" </dev/null >"$build/resume.txt" 2>"$build/resume-err.txt"
if ! grep -q 'Wczytano zapisana gre. Nowa gra od zera: szkolne-rpg --new' "$build/resume-err.txt" ||
   ! head -n 1 "$build/resume.txt" | grep -q 'Wybierz klase postaci!'; then
  echo "Windows resume failed:" >&2
  cat "$build/resume-err.txt" "$build/resume.txt" >&2
  exit 1
fi
head -c 30 "$record" >"$record.torn" && mv "$record.torn" "$record"
"${polish[@]}" tools/wine-run.sh "$build/szkolne-rpg.exe" </dev/null >"$build/bad.txt" 2>"$build/bad-err.txt"
if ! grep -q 'Zapis gry byl uszkodzony (niepelny zapis), odlozono go jako zapis.txt.bad-' "$build/bad-err.txt" ||
   ! ls "$(dirname "$record")" | grep -q '^zapis.txt.bad-' || ! grep -q '^activity=menu' "$record"; then
  echo "Windows bad record:" >&2
  cat "$build/bad-err.txt" >&2
  exit 1
fi
echo "Windows kept game: kept under LOCALAPPDATA, restored with its notice, a torn record set aside"

# The command line answers before the console is touched.
version=$(tools/wine-run.sh "$build/szkolne-rpg.exe" --version </dev/null 2>/dev/null | head -n 1 | tr -d '\r')
[[ $version =~ ^szkolne-rpg\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "Windows --version said: $version" >&2; exit 1; }
set +e
env LC_ALL=C tools/wine-run.sh "$build/szkolne-rpg.exe" --bogus </dev/null >/dev/null 2>"$build/bogus.txt"
status=$?
set -e
if [[ $status -ne 2 ]] || ! grep -q "unknown argument '--bogus'" "$build/bogus.txt"; then
  echo "Windows unknown option: status $status, said: $(cat "$build/bogus.txt")" >&2
  exit 1
fi
# --help into a pipe whose reader has gone: the lost output is status 1, as
# the help says. Started by wine directly (wine-run.sh would take the output
# itself); a start that Wine fails (another status, nothing run) is tried again.
for attempt in 1 2 3; do
  status=$(python3 -c '
import os, subprocess, sys
r, w = os.pipe()
os.close(r)
sys.stdout.write(str(subprocess.run(sys.argv[1:], stdout=w, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL).returncode))
' wine "$build/szkolne-rpg.exe" --help)
  [[ $status -eq 0 || $status -eq 1 ]] && break
done
if [[ $status -ne 1 ]]; then
  echo "Windows --help into a closed pipe: status $status, not 1" >&2
  exit 1
fi
echo "Windows command line: --version, an unknown option refused with status 2, --help into a closed pipe status 1"

# The language around the game follows the user's UI language: Polish (here
# into a file, so without diacritics) or English.
help_pl=$("${polish[@]}" tools/wine-run.sh "$build/szkolne-rpg.exe" --help </dev/null 2>/dev/null | head -n 1 | tr -d '\r')
help_en=$(env LC_ALL=C tools/wine-run.sh "$build/szkolne-rpg.exe" --help </dev/null 2>/dev/null | head -n 1 | tr -d '\r')
if [[ $help_pl != "Uzycie: szkolne-rpg "* || $help_en != "Usage: szkolne-rpg "* ]]; then
  echo "Windows --help by language: Polish said '$help_pl', English said '$help_en'" >&2
  exit 1
fi
echo "Windows language: --help in Polish (without diacritics into a file) and in English"

# A story written with Polish letters: into a file the UTF-8 goes as it is
# (a console would get it through its wide-character output).
printf '1\n1\n' | tools/wine-run.sh "$build/szkolne-rpg.exe" --new --story tests/data/litery.story \
  >"$build/letters.txt" 2>/dev/null || true
if ! grep -q 'Zażółć gęślą jaźń.' "$build/letters.txt" || ! grep -q 'Źdźbło łąki, żółw i ćma.' "$build/letters.txt"; then
  echo "Windows: a story's Polish letters did not reach the file as UTF-8:" >&2
  cat -A "$build/letters.txt" >&2
  exit 1
fi
echo "Windows letters: a story's Polish letters written into a file as UTF-8"

# A story whose name has letters beyond the code page (Wine's here is a
# Western one, without ł): --check and --story open it by its wide name.
names="$build/names"
rm -rf "$names" && mkdir -p "$names"
cp tests/data/litery.story "$names/Szkoła.story"
if ! out=$(tools/wine-run.sh "$build/szkolne-rpg.exe" --check "$names/Szkoła.story" </dev/null 2>&1) || [[ -n $out ]]; then
  echo "Windows --check of Szkoła.story: $out" >&2
  exit 1
fi
printf '1\n1\n' | tools/wine-run.sh "$build/szkolne-rpg.exe" --new --story "$names/Szkoła.story" \
  >"$build/names.txt" 2>&1 || true
if ! grep -q 'Zażółć gęślą jaźń.' "$build/names.txt"; then
  echo "Windows --story Szkoła.story did not play it:" >&2
  cat "$build/names.txt" >&2
  exit 1
fi
# A message naming such a file, on a console (Wine's, on a pseudo-terminal,
# which turns the console's wide characters into the terminal's UTF-8): the
# name whole, as typed.
printf '*bogus\n' >"$names/Zła szkoła.story"
for attempt in 1 2 3; do
  said=$(LC_ALL=C.UTF-8 python3 -c '
import os, pty, sys
pid, fd = pty.fork()
if pid == 0:
    os.execvp(sys.argv[1], sys.argv[1:])
out = b""
while True:
    try:
        chunk = os.read(fd, 4096)
    except OSError:
        break
    if not chunk:
        break
    out += chunk
os.waitpid(pid, 0)
sys.stdout.write(out.decode("utf-8", "replace"))
' wine "$build/szkolne-rpg.exe" --check "$names/Zła szkoła.story")
  [[ -n $said ]] && break
done
if ! grep -qF "$names/Zła szkoła.story:1:1: unknown keyword '*bogus'" <<<"$said"; then
  echo "Windows console: the check did not name Zła szkoła.story whole:" >&2
  printf '%s\n' "$said" | cat -A >&2
  exit 1
fi
echo "Windows file names: Szkoła.story checked and played, and named whole on the console"
