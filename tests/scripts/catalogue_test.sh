#!/usr/bin/env bash
# The catalogue generator on a catalogue with a bracket, a fuzzy entry and a
# wrong count of %s: the wrong count is refused (by msgfmt and by the
# generator itself), and without it the bracket is built in, whole, and the
# fuzzy entry is not. Usage: catalogue_test.sh SOURCE_DIR C++_COMPILER
set -u
src=$1 cxx=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fails=0
check() {  # check NAME COMMAND...: one case, reported
  if "${@:2}"; then echo "ok   $1"; else echo "FAIL $1"; fails=$((fails + 1)); fi
}
po=$src/tests/data/catalogue_test.po

# As the build runs it: refused, and nothing written.
cmake -DPO="$po" -DOUT="$work/refused.cpp" -P "$src/cmake/po_to_cpp.cmake" >"$work/said" 2>&1
check "the build refuses a wrong count" test $? -ne 0
check "and says where" grep -Eq 'took %s and %s|catalogue_test.po:29: ' "$work/said"
check "and writes nothing" test ! -e "$work/refused.cpp"

# The generator alone (a machine without msgfmt): refused too, by name.
awk -f "$src/cmake/po_to_cpp.awk" "$po" >"$work/entries" 2>"$work/said"
check "the generator refuses a wrong count" test $? -eq 1
check "and names it" grep -q 'msgid "took %s and %s" puts in 2 %s, its translation 1: refused' "$work/said"

# Without that entry: built, and the table says what the catalogue says.
awk -v RS= -v ORS='\n\n' '!/took %s/' "$po" >"$work/fixed.po"
cmake -DPO="$work/fixed.po" -DOUT="$work/catalogue.cpp" -P "$src/cmake/po_to_cpp.cmake"
check "the rest is built" test -s "$work/catalogue.cpp"
cat >"$work/main.cpp" <<'CPP'
#include <cstdio>
#include "console/language.hpp"
int main() {
    szkolne::set_speech({szkolne::Language::polish, true});
    for (const char* m : {"open [x", "one; two [three]\n\"four\"", "guessed"}) std::printf("%s|", szkolne::tr(m).c_str());
}
CPP
"$cxx" -std=c++20 -I"$src/src" "$src/src/console/language.cpp" "$src/src/console/text.cpp" "$work/catalogue.cpp" "$work/main.cpp" -o "$work/say"
said=$("$work/say")
check "the bracket survives, the semicolon too, and the fuzzy entry stays English" \
  test "$said" = $'otwórz [x|jeden; dwa [trzy]\n"cztery"|guessed|'
[[ $fails -eq 0 ]]
