// Editing keys into lines: echo at the read, Backspace by character, Ctrl+U, Ctrl+W, Ctrl+D.
#include "console/line_editor.hpp"

#include <algorithm>
#include <cstring>

#include "console/console.hpp"
#include "console/text.hpp"

namespace szkolne {

namespace {

constexpr char esc = '\x1b';
constexpr std::size_t max_sequence = 32;  // a longer "escape sequence" is noise, taken in pieces

std::size_t utf8_length(std::string_view s, bool settled) {
    const auto c = static_cast<unsigned char>(s[0]);
    std::size_t need = 1;
    unsigned char lo = 0x80, hi = 0xBF;  // the second byte's range, which rules out overlong forms
    if (c >= 0xC2 && c <= 0xDF) {
        need = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    }
    for (std::size_t i = 1; i < need; ++i) {
        if (i >= s.size()) return settled ? 1 : 0;
        const auto b = static_cast<unsigned char>(s[i]);
        if (i == 1 ? (b < lo || b > hi) : !is_continuation(b)) return 1;
    }
    return need;
}

}  // namespace

std::size_t key_length(std::string_view s, bool settled) {
    if (s.empty()) return 0;
    if (s[0] != esc) return utf8_length(s, settled);
    if (s.size() == 1) return settled ? 1 : 0;
    if (s[1] == '[') {
        if (s.size() >= 3 && s[2] == '[') return s.size() >= 4 ? 4 : (settled ? 3 : 0);  // Linux console F1-F5
        for (std::size_t i = 2; i < s.size() && i < max_sequence; ++i) {
            const auto b = static_cast<unsigned char>(s[i]);
            if (b >= 0x40 && b <= 0x7E) return i + 1;  // the final byte
            if (b < 0x20 || b > 0x7E) return i;        // cannot belong: the sequence was cut short
        }
        if (s.size() >= max_sequence) return max_sequence;
        return settled ? s.size() : 0;
    }
    if (s[1] == 'O') return s.size() >= 3 ? 3 : (settled ? s.size() : 0);
    return 1;  // Escape alone; what follows is a key of its own (no Alt+key in a line)
}

void LineEditor::feed(std::string_view keys) {
    compact();
    pending_.append(keys.substr(0, std::min(keys.size(), room())));
}

void LineEditor::compact() {
    if (head_ == 0) return;
    pending_.erase(0, head_);
    head_ = 0;
}

void LineEditor::insert(std::string_view key, std::string& echo) {
    if (line_.size() + key.size() >= max_line) return;  // room is kept for the line break
    line_ += key;
    echo += key;
}

// One character as the screen shows it: combining marks go with the letter before them.
void LineEditor::erase_last(std::string& echo) {
    if (line_.empty()) return;
    for (bool mark = true; mark && !line_.empty();) {
        std::size_t start = line_.size() - 1;
        while (start > 0 && is_continuation(static_cast<unsigned char>(line_[start]))) --start;
        std::size_t i = start;
        mark = cells(next_char(line_, i)) == 0;
        line_.resize(start);
    }
    echo += EchoLine::erase;
}

void LineEditor::drop_rest_of_cut_key(bool settled) {
    if (cut_key_.empty()) return;
    if (!has_pending()) {
        if (settled) cut_key_.clear();  // nothing more came: it was all there was
        return;
    }
    const std::string_view rest = std::string_view(pending_).substr(head_);
    const std::string joined = cut_key_ + std::string(rest.substr(0, max_sequence));
    const std::size_t n = key_length(joined, settled);
    if (n == 0) {
        cut_key_ = joined;  // still more to come
        head_ = pending_.size();
        return;
    }
    if (n > cut_key_.size()) head_ += n - cut_key_.size();
    cut_key_.clear();
}

LineEditor::Status LineEditor::edit(std::string& echo, bool settled) {
    drop_rest_of_cut_key(settled);
    while (cut_key_.empty() && has_pending()) {
        const std::string_view rest = std::string_view(pending_).substr(head_);
        const std::size_t n = key_length(rest, settled);
        if (n == 0) break;
        const std::string_view key = rest.substr(0, n);
        head_ += n;
        const bool after_cr = skip_lf_;
        skip_lf_ = false;
        if (n > 1) {
            // A UTF-8 letter. Escape sequences, and the C1 controls U+0080 to
            // U+009F (which some terminals act on, as on ESC sequences), do nothing.
            const bool c1 = n == 2 && static_cast<unsigned char>(key[0]) == 0xC2 &&
                            static_cast<unsigned char>(key[1]) <= 0x9F;
            if (key[0] != esc && !c1) insert(key, echo);
            continue;
        }
        const auto c = static_cast<unsigned char>(key[0]);
        if (c == '\n' && after_cr) continue;  // CR LF: one Enter
        if (c == '\n' || c == '\r') {
            skip_lf_ = c == '\r';
            line_ += '\n';
            echo += '\n';
            return Status::line;
        }
        if (c == keys_.erase || c == 0x7F || c == '\b') {
            erase_last(echo);
        } else if (c == keys_.kill) {
            while (!line_.empty()) erase_last(echo);
        } else if (c == keys_.werase) {  // the last word and the blanks after it
            while (!line_.empty() && line_.back() == ' ') erase_last(echo);
            while (!line_.empty() && line_.back() != ' ') erase_last(echo);
        } else if (c == keys_.eof) {
            if (line_.empty()) return Status::ended;  // only on an empty line
        } else if (c == '\t') {
            insert(" ", echo);
        } else if (c >= 0x20 && c < 0x7F) {
            insert(key, echo);  // other control keys and stray bytes: nothing
        }
    }
    return Status::more;
}

bool LineEditor::take_key(bool settled) {
    drop_rest_of_cut_key(settled);
    while (cut_key_.empty()) {
        const std::string_view rest = std::string_view(pending_).substr(head_);
        const std::size_t n = key_length(rest, settled);
        if (n == 0 && !rest.empty() && rest[0] == esc) {
            cut_key_ = rest;  // the key was pressed; the rest of its sequence is dropped as it comes
            head_ = pending_.size();
            skip_lf_ = false;
            return true;
        }
        if (n == 0) return false;
        head_ += n;
        const bool same_enter = skip_lf_ && n == 1 && rest[0] == '\n';
        skip_lf_ = false;
        if (!same_enter) return true;
    }
    return false;
}

bool Keyboard::pull(bool& settled) {
    char buf[512];
    const std::size_t cap = std::min(sizeof buf, editor_.room());
    const long n = source_.keys(buf, cap, editor_.has_pending() ? escape_wait_ms : -1);
    if (n < 0) return false;
    settled = n == 0;
    editor_.feed(std::string_view(buf, static_cast<std::size_t>(n)));
    return true;
}

std::size_t Keyboard::refill(char* buf, std::size_t cap) {
    if (!have_line_ || handed_ == editor_.line().size()) {
        editor_.next_line();
        have_line_ = false;
        handed_ = 0;
        std::string echo;
        for (bool settled = false;;) {
            echo.clear();
            const LineEditor::Status status = editor_.edit(echo, settled);
            if (!echo.empty()) source_.echo(echo);
            if (status == LineEditor::Status::ended) return 0;
            if (status == LineEditor::Status::line) break;
            if (!pull(settled)) return 0;
        }
        have_line_ = true;
    }
    const std::size_t n = std::min(cap, editor_.line().size() - handed_);
    std::memcpy(buf, editor_.line().data() + handed_, n);
    handed_ += n;
    return n;
}

void Keyboard::wait_key() {
    for (bool settled = false; !editor_.take_key(settled);)
        if (!pull(settled)) SZKOLNE_THROW(InputEnded());
}

}  // namespace szkolne
