// Readable names for table-driven test cases, so CTest lists what each row is.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace szkolne::test {

// "1\n4\n" -> "1_4_3" (with the row number last, to keep names unique).
inline std::string identifier(std::string_view text, std::size_t index) {
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c))
            out += static_cast<char>(c);
        else if (c == '-')
            out += "minus";
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    if (!out.empty() && out.back() != '_') out += '_';
    return out + std::to_string(index);
}

}  // namespace szkolne::test

// The name generator for INSTANTIATE_TEST_SUITE_P: NAMED_BY(p.name) with p the row.
#define NAMED_BY(expr)                                          \
    [](const auto& info) {                                      \
        const auto& p = info.param;                             \
        return ::szkolne::test::identifier((expr), info.index); \
    }
