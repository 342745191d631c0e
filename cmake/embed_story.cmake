# Turns a story file into C++ (a byte array and builtin_story_text()), so the game's own story travels inside the program.
# Usage: cmake -DSTORY=stories/szkolne-rpg.story -DOUT=builtin_story.cpp -P embed_story.cmake
file(READ ${STORY} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
# A line break every 20 bytes keeps the generated file readable by tools.
string(REGEX REPLACE "(('[^']*',){20})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT}.tmp "// Generated from ${STORY} when the build is configured; do not edit.
#include \"game/story.hpp\"

namespace szkolne {

namespace {
const char bytes[] = {
${bytes}};
}  // namespace

std::string_view builtin_story_text() { return {bytes, sizeof bytes}; }

}  // namespace szkolne
")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
