# Turns a gettext catalogue into C++: cmake -DPO=pl.po -DOUT=catalogue.cpp -P po_to_cpp.cmake
# With -DLEAVE_OUT=<sources>, a message said only by those sources (its "#:"
# lines) is left out: a build that never runs them need not carry it.
# The strings keep their C escapes (a .po file uses the same), so each is
# written out as the literal it already is; a message of several lines
# becomes adjacent literals. Entries without a translation are left out.
cmake_policy(VERSION 3.20)
file(READ "${PO}" text)
# CMake lists split at ';', which the messages contain: hide them first.
string(REPLACE ";" "@SEMICOLON@" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

set(entries "")
set(part "")
set(msgid "")
set(msgstr "")
set(said_by "")       # the sources of the entry being read
set(next_said_by "")  # those of the entry to come, read before its msgid
macro(finish_entry)
  set(needed TRUE)
  if(said_by AND LEAVE_OUT)
    set(needed FALSE)
    foreach(source IN LISTS said_by)
      if(NOT source IN_LIST LEAVE_OUT)
        set(needed TRUE)
      endif()
    endforeach()
  endif()
  # The header (an empty msgid) and untranslated messages are left out.
  if(needed AND NOT msgid STREQUAL "" AND NOT msgid STREQUAL "\"\"" AND NOT msgstr STREQUAL "" AND NOT msgstr STREQUAL "\"\"")
    string(APPEND entries "    {${msgid},\n     ${msgstr}},\n")
  endif()
  set(msgid "")
  set(msgstr "")
  set(part "")
endmacro()

foreach(line IN LISTS lines)
  if(line MATCHES "^#: (.*)$")
    string(REPLACE " " ";" sources "${CMAKE_MATCH_1}")
    list(APPEND next_said_by ${sources})
  elseif(line MATCHES "^msgid (\".*\")$")
    finish_entry()
    set(said_by "${next_said_by}")
    set(next_said_by "")
    set(part msgid)
    set(msgid "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^msgstr (\".*\")$")
    set(part msgstr)
    set(msgstr "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^(\".*\")$" AND NOT part STREQUAL "")
    # A message goes on: an empty start ("") is dropped.
    if(${part} STREQUAL "\"\"")
      set(${part} "${CMAKE_MATCH_1}")
    else()
      string(APPEND ${part} "\n     ${CMAKE_MATCH_1}")
    endif()
  endif()
endforeach()
finish_entry()
string(REPLACE "@SEMICOLON@" ";" entries "${entries}")

get_filename_component(name "${PO}" NAME)
file(WRITE "${OUT}.new" "// Made from po/${name} by cmake/po_to_cpp.cmake: change the catalogue, not this.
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
