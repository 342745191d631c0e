#!/usr/bin/env bash
# The build's own scripts: the Makefile's flags and order, and tools/setup.sh
# on a machine without apt. Usage: build_test.sh SOURCE_DIR
set -u
src=$1
fails=0
check() {  # check NAME COMMAND...: one case, reported
  if "${@:2}"; then echo "ok   $1"; else echo "FAIL $1"; fails=$((fails + 1)); fi
}

# CMAKE_FLAGS from the command line adds to CI's flags.
dry=$(make -C "$src" -n CI=true CMAKE_FLAGS=-DSZKOLNE_EXTRA=ON all 2>&1)
check "command-line flags keep -Werror" grep -q -- '-DSZKOLNE_WERROR=ON -DSZKOLNE_EXTRA=ON' <<<"$dry"
# The build is bounded by the cores: a bare --parallel means no bound at all.
check "parallel build is bounded" grep -Eq -- '--parallel [0-9]+' <<<"$dry"
check "no unbounded --parallel" bash -c '! grep -Eq -- "--parallel( |$)[^0-9]" <<<"$1"' _ "$dry"
# make -j test still runs its stages one after another.
check "stages in order under -j" grep -q '^\.NOTPARALLEL:' "$src/Makefile"

# setup.sh without apt (another distribution, macOS): one line per missing
# need, exit 1, and no bash-4-only syntax on the way.
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
for tool in bash env cat mktemp rm id c++ g++ cmake make; do
  p=$(command -v "$tool") && ln -s "$p" "$fake/$tool"
done
out=$(PATH=$fake "$fake/bash" "$src/tools/setup.sh" windows 2>&1)
status=$?
check "setup without apt stops with 1" test "$status" -eq 1
check "setup names what windows needs" grep -q 'windows: wine (Debian: wine wine64)' <<<"$out"
check "setup says nothing of apt-get install" bash -c '! grep -q "apt-get install" <<<"$1"' _ "$out"
# A stage whose commands are all here installs nothing, whatever dpkg says.
out=$(PATH=$fake "$fake/bash" "$src/tools/setup.sh" asan 2>&1)
check "setup with the commands at hand installs nothing" grep -q 'everything asan need is here' <<<"$out"

echo "$fails failed"
[ "$fails" -eq 0 ]
