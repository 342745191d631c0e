#!/usr/bin/env bash
# Installs what the test stages need and this machine lacks, from Debian's packages.
# Usage: tools/setup.sh [STAGE...]   (no stage: every stage)
# Each need is checked as a command, header or file first, so a machine that
# has it another way (its own Emscripten, Chrome or Wine) installs nothing.
# As root it runs apt-get itself; as another user it goes through sudo, whose
# password prompt is the consent; with neither it prints the line to run.
# Written for bash 3.2 as well (macOS): no associative arrays.
set -eu

all_stages="main asan fuzz windows web"

# The one list: per stage, one need a line, "CHECK ARGUMENT: DEBIAN PACKAGES".
needs() {
  case $1 in
    main) cat <<'EOF'
command g++: g++
command cmake: cmake
command make: make
header gtest/gtest.h: libgtest-dev
header benchmark/benchmark.h: libbenchmark-dev
command msgfmt: gettext
EOF
      ;;
    asan) cat <<'EOF'
command g++: g++
command cmake: cmake
command make: make
header gtest/gtest.h: libgtest-dev
EOF
      ;;
    fuzz) cat <<'EOF'
command clang++: clang
fuzzer clang++: libclang-rt-dev
EOF
      ;;
    windows) cat <<'EOF'
command x86_64-w64-mingw32-g++-posix: g++-mingw-w64-x86-64-posix
command wine: wine wine64
EOF
      ;;
    web) cat <<'EOF'
command emcc: emscripten
acorn emcc: node-acorn
browser chromium: chromium
command firefox-esr: firefox-esr
command WebKitWebDriver: webkit2gtk-driver
command xvfb-run: xvfb
command node: nodejs
command npm: npm
EOF
      ;;
    *) return 1 ;;
  esac
}

# Whether one need is met on this machine, however it got there.
met() {
  local check=$1 arg=$2
  case $check in
    command) command -v "$arg" >/dev/null 2>&1 ;;
    header) echo "#include <$arg>" | c++ -fsyntax-only -x c++ - >/dev/null 2>&1 ;;
    # libFuzzer's runtime: link an empty fuzz target.
    fuzzer)
      local dir
      dir=$(mktemp -d)
      echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$dir/f.cpp"
      "$arg" -fsanitize=fuzzer "$dir/f.cpp" -o "$dir/f" >/dev/null 2>&1
      local ok=$?
      rm -rf "$dir"
      return $ok
      ;;
    # Debian's emcc finds its JavaScript parser through NODE_PATH; another
    # Emscripten brings its own.
    acorn)
      [ "$(command -v "$arg" 2>/dev/null)" = /usr/bin/emcc ] || return 0
      NODE_PATH=/usr/share/nodejs node -e 'require("acorn")' >/dev/null 2>&1
      ;;
    # The browser the tests drive: $CHROMIUM if set, else Debian's.
    browser) [ -x "${CHROMIUM:-/usr/bin/chromium}" ] ;;
  esac
}

stages=${*:-$all_stages}
missing_needs=""   # "stage: need" lines, for a machine without apt
missing_pkgs=" "
for stage in $stages; do
  if ! needs "$stage" >/dev/null; then
    echo "setup: no stage '$stage' (stages: $all_stages)" >&2
    exit 2
  fi
  while IFS= read -r line; do
    check_arg=${line%%:*}
    pkgs=${line#*: }
    met "${check_arg%% *}" "${check_arg#* }" && continue
    missing_needs="$missing_needs  $stage: ${check_arg#* } (Debian: $pkgs)
"
    for pkg in $pkgs; do
      case $missing_pkgs in *" $pkg "*) ;; *) missing_pkgs="$missing_pkgs$pkg " ;; esac
    done
  done <<EOF
$(needs "$stage")
EOF
done

missing_pkgs=$(echo $missing_pkgs)
if [ -z "$missing_pkgs" ]; then
  echo "setup: everything $(echo $stages) need is here"
  exit 0
fi

if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg-query >/dev/null 2>&1; then
  echo "setup: not a Debian-like machine (no apt-get); install these yourself, then run again:" >&2
  printf '%s' "$missing_needs" >&2
  exit 1
fi

# Packages wait for the package manager's lock (another install running)
# rather than fail on it.
install_line="apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends $missing_pkgs"
if [ "$(id -u)" -eq 0 ]; then
  as_root=""
elif command -v sudo >/dev/null 2>&1; then
  as_root=sudo
else
  echo "setup: missing $missing_pkgs; as root, run:" >&2
  echo "  apt-get update && $install_line" >&2
  exit 1
fi
echo "setup: installing $missing_pkgs"
$as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -qq
$as_root env DEBIAN_FRONTEND=noninteractive $install_line -qq
