#!/usr/bin/env bash
# Runs the Windows build's tests under Wine, then smoke-runs the game with piped input.
# Usage: tools/test-windows.sh BUILD_DIR   (after `make windows`)
set -euo pipefail
build=${1:-build-win}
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
tools/wine-run.sh "$build/szkolne-rpg.exe" <"$build/smoke-input.txt" >"$build/smoke.txt" 2>/dev/null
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

# The command line answers before the console is touched.
version=$(tools/wine-run.sh "$build/szkolne-rpg.exe" --version </dev/null 2>/dev/null | head -n 1 | tr -d '\r')
[[ $version =~ ^szkolne-rpg\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "Windows --version said: $version" >&2; exit 1; }
set +e
tools/wine-run.sh "$build/szkolne-rpg.exe" --bogus </dev/null >/dev/null 2>"$build/bogus.txt"
status=$?
set -e
if [[ $status -ne 2 ]] || ! grep -q "unknown argument '--bogus'" "$build/bogus.txt"; then
  echo "Windows unknown option: status $status, said: $(cat "$build/bogus.txt")" >&2
  exit 1
fi
echo "Windows command line: --version, and an unknown option refused with status 2"
