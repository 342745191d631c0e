# Turns a gettext catalogue into C++: cmake -DPO=pl.po -DOUT=catalogue.cpp -P po_to_cpp.cmake
# With -DLEAVE_OUT=<sources>, a message said only by those sources (its "#:"
# lines) is left out: a build that never runs them need not carry it.
# The catalogue is read as text by po_to_cpp.awk (CMake's own lists would
# take its brackets and semicolons for syntax), on the machine that builds,
# whatever the target. Where msgfmt is found it checks the catalogue first
# (--check-format: every translation puts in what its English does).
cmake_policy(VERSION 3.20)

find_program(MSGFMT msgfmt)
if(MSGFMT)
  execute_process(COMMAND ${MSGFMT} --check-format -o "${OUT}.mo" "${PO}"
                  RESULT_VARIABLE checked ERROR_VARIABLE said)
  file(REMOVE "${OUT}.mo")
  if(NOT checked EQUAL 0)
    message(FATAL_ERROR "msgfmt --check-format refuses ${PO}:\n${said}")
  endif()
endif()

find_program(AWK NAMES awk gawk mawk nawk)
if(NOT AWK)
  message(FATAL_ERROR "turning ${PO} into C++ needs awk (on Windows, Git for Windows has one in usr/bin)")
endif()
# A list would be split into separate arguments: awk gets it with commas.
string(REPLACE ";" "," leave_out "${LEAVE_OUT}")
execute_process(COMMAND ${AWK} -v "leave_out=${leave_out}" -f "${CMAKE_CURRENT_LIST_DIR}/po_to_cpp.awk" "${PO}"
                OUTPUT_FILE "${OUT}.entries" RESULT_VARIABLE made ERROR_VARIABLE said)
if(NOT made EQUAL 0)
  file(REMOVE "${OUT}.entries")
  message(FATAL_ERROR "${PO} cannot be built in:\n${said}")
endif()
file(READ "${OUT}.entries" entries)
file(REMOVE "${OUT}.entries")

get_filename_component(name "${PO}" NAME)
file(WRITE "${OUT}.new" "// Made from po/${name} by cmake/po_to_cpp.awk: change the catalogue, not this.
#include \"console/language.hpp\"

namespace szkolne {

const Translation polish[] = {
${entries}};
const std::size_t polish_size = sizeof polish / sizeof polish[0];

}  // namespace szkolne
")
# Only a change touches the file, so nothing rebuilds for nothing.
configure_file("${OUT}.new" "${OUT}" COPYONLY)
file(REMOVE "${OUT}.new")
