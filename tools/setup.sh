#!/usr/bin/env bash
# Installs the Debian packages the test stages need, only those missing.
# Usage: tools/setup.sh [STAGE...]   (no stage: every stage)
# As root it runs apt-get itself; as another user it goes through sudo, whose
# password prompt is the consent; with neither it prints the line to run.
set -euo pipefail

# The one list: what each stage of `make test` needs beyond g++, cmake and make.
declare -A needs=(
  [main]="g++ cmake make libgtest-dev libbenchmark-dev"     # the suite, pty tests, benchmark
  [asan]="g++ cmake make libgtest-dev"                      # the suite under ASan and UBSan
  [fuzz]="clang libclang-rt-14-dev"                         # libFuzzer and its sanitizer runtimes
  [windows]="g++-mingw-w64-x86-64-posix wine wine64"        # the Windows build, tested under Wine
  [web]="emscripten chromium node-acorn"                    # WebAssembly build, tested in Chromium
)
stages=(main asan fuzz windows web)

(($#)) && stages=("$@")
missing=()
for stage in "${stages[@]}"; do
  [[ -v "needs[$stage]" ]] || { echo "setup: no stage '$stage' (stages: ${!needs[*]})" >&2; exit 2; }
  for pkg in ${needs[$stage]}; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' && continue
    [[ " ${missing[*]-} " == *" $pkg "* ]] || missing+=("$pkg")
  done
  # The web tests run on Node and npm, which may come from Debian or elsewhere.
  if [[ $stage == web ]] && ! command -v npm >/dev/null; then
    [[ " ${missing[*]-} " == *" npm "* ]] || missing+=(nodejs npm)
  fi
done

((${#missing[@]})) || { echo "setup: everything ${stages[*]} needs is installed"; exit 0; }

install_line="apt-get install -y --no-install-recommends ${missing[*]}"
if ((EUID == 0)); then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  echo "setup: missing ${missing[*]}; as root, run:" >&2
  echo "  apt-get update && $install_line" >&2
  exit 1
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive $install_line -qq
