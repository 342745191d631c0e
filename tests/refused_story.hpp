// A story the reader refuses, as a row of a table: its first error at its place, the same from a check's reading.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "story/story.hpp"

namespace szkolne::test {

struct Bad {
    const char* name;
    std::string story;
    int line, column;
    const char* message;  // a part of it
};

inline void expect_refused(const Bad& b) {
    const Reading r = read_story(b.story);
    EXPECT_FALSE(r.story.has_value());
    const auto first_error = std::find_if(r.problems.begin(), r.problems.end(), [](const Problem& p) { return !p.warning; });
    ASSERT_NE(first_error, r.problems.end());
    const Problem& p = *first_error;
    EXPECT_EQ(p.line, b.line) << p.message;
    EXPECT_EQ(p.column, b.column) << p.message;
    EXPECT_NE(p.message.find(b.message), std::string::npos) << p.message;
    EXPECT_EQ(describe("s", read_story(b.story, Keep::problems).problems), describe("s", r.problems));
}

}  // namespace szkolne::test
