# Turns a story file into C++ (a byte array, builtin_story_text() and builtin_story()), so the game's own story travels inside the program.
# Usage: cmake -DSTORY=stories/szkolne-rpg.story -DOUT=builtin_story.cpp -P embed_story.cmake
file(READ ${STORY} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
# A line break every 20 bytes keeps the generated file readable by tools.
string(REGEX REPLACE "(('[^']*',){20})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT}.tmp "// Generated from ${STORY} when the build is configured; do not edit.
#include \"story/story.hpp\"

namespace szkolne {

namespace {
const char bytes[] = {
${bytes}};
}  // namespace

std::string_view builtin_story_text() { return {bytes, sizeof bytes}; }

const Story& builtin_story() {
    static const Story story = [] {
        Reading r = read_story(builtin_story_text());
        Story s = std::move(*r.story);  // the build checks the built-in story
        s.builtin = true;
        return s;
    }();
    return story;
}

}  // namespace szkolne
")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
