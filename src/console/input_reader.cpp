// Number and word parsing: blanks skipped, the rest of the line left for later.
#include "console/input_reader.hpp"

#include <climits>

#include "console/console.hpp"

namespace szkolne {

namespace {
// Parses numbers, words and lines from one buffer, which peek() refills only when it has run empty
// and another byte is wanted. Each reader skips blanks first, and that is where the end of the
// input throws; once a token has begun, the end merely finishes it. Bytes a reader does not take
// stay buffered for the next call.
bool is_digit(int c) { return c >= '0' && c <= '9'; }
}  // namespace

int InputReader::peek() {
    if (pos_ == end_) {
        // The end is remembered, so refill() is not called again once it has returned 0.
        if (ended_) return -1;
        pos_ = 0;
        end_ = refill(buf_.data(), buf_.size());
        if (end_ == 0) {
            ended_ = true;
            return -1;
        }
    }
    return static_cast<unsigned char>(buf_[pos_]);
}

void InputReader::skip_blanks() {
    for (int c = peek(); is_blank(c); c = peek()) take();
    if (peek() < 0) SZKOLNE_THROW(InputEnded());
}

void InputReader::drop_line() {
    for (int c = peek(); c >= 0; c = peek()) {
        take();
        if (c == '\n') return;
    }
}

std::optional<int> InputReader::read_number() {
    skip_blanks();
    bool negative = false;
    if (peek() == '+' || peek() == '-') {
        negative = peek() == '-';
        take();
    }
    if (!is_digit(peek())) {
        drop_line();
        return std::nullopt;
    }
    // Accumulate as a negative value so that INT_MIN fits too.
    long long value = 0;
    bool too_big = false;
    for (int c = peek(); is_digit(c); c = peek()) {
        take();
        // Further digits are still taken but no longer added, so a number of any length cannot
        // overflow value.
        if (!too_big) {
            value = value * 10 - (c - '0');
            too_big = value < static_cast<long long>(INT_MIN) - 1;
        }
    }
    if (!negative) value = -value;
    if (too_big || value > INT_MAX || value < INT_MIN) {
        drop_line();
        return std::nullopt;
    }
    return static_cast<int>(value);
}

std::string InputReader::read_word() {
    skip_blanks();
    std::string word;
    for (int c = peek(); c >= 0 && !is_blank(c); c = peek()) {
        take();
        if (word.size() < max_word) word += static_cast<char>(c);
    }
    return word;
}

std::string InputReader::read_line(std::size_t most) {
    skip_blanks();
    std::string line;
    for (int c = peek(); c >= 0 && c != '\n'; c = peek()) {
        take();
        if (line.size() <= most) line += static_cast<char>(c);
    }
    if (peek() == '\n') take();
    // A line cut at most + 1 bytes keeps them all, since that length tells the caller it was
    // longer.
    if (line.size() <= most && line.ends_with('\r')) line.pop_back();
    return line;
}

}  // namespace szkolne
