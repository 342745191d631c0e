// The example's question duel on the real binary: won by right answers, lost by wrong ones, in a UTF-8 and an ASCII locale.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "param_names.hpp"
#include "pty_session.hpp"

namespace szkolne::test {
namespace {

using namespace std::chrono_literals;

// Each of the PE teacher's questions (a chemistry test), by a piece of its text that is
// the same on every screen, with an answer typed right and one typed wrong.
struct Asked {
    const char* piece;
    const char* right;
    const char* wrong;
};
const std::vector<Asked> chemistry = {
    {"H2O?", "woda", "sok"},          {"pH czystej", "7,2", "2"},    {"Ile proton", "6", "9"},
    {"gasi p", "2", "1"},             {"symbolu Ag", "srebro", "zloto"}, {"chlorek sodu", "SOL.", "cukier"},
    {"tlenu ma", "2", "3"},
};

struct DuelCase {
    const char* name;
    const char* lang;
    const char* north;  // the compass word, as this screen shows it
    bool right;        // every answer right, or every one wrong
    const char* end;   // the line the duel ends on
};

class ExampleQuestionDuel : public ::testing::TestWithParam<DuelCase> {};

TEST_P(ExampleQuestionDuel, EndsAsTheAnswersSay) {
    const DuelCase& c = GetParam();
    PtySession s(SZKOLNE_BINARY, {.args = {"--new", "--speed=instant", "--seed=7", "--story",
                                           std::string(SZKOLNE_TEST_DATA "/../../stories/przyklad.story")},
                                  .lang = c.lang});
    ASSERT_TRUE(s.expect("1. Zacznij gr", 5s)) << s.output();
    s.send("1\n");
    ASSERT_TRUE(s.expect("2. Humanista", 5s)) << s.output();
    s.send("2\n");
    ASSERT_TRUE(s.expect("Gdzie chcesz i", 15s)) << s.output();  // after the entrance's pause
    s.send(std::string(c.north) + "\n");
    std::size_t from = 0;
    for (int n = 1;; ++n) {
        // The next question, or the duel's end.
        const std::string number = "Pytanie " + std::to_string(n) + ":";
        for (int waited = 0; waited < 100 && s.output().find(number, from) == std::string::npos &&
                             s.output().find(c.end, from) == std::string::npos;
             ++waited)
            s.expect(number, 200ms, from);
        if (s.output().find(number, from) == std::string::npos) break;
        from = s.output().find(number, from);
        ASSERT_TRUE(s.expect("?", 5s, from)) << s.output();
        const std::string shown = s.output().substr(from);
        const Asked* q = nullptr;
        for (const Asked& a : chemistry)
            if (shown.find(a.piece) != std::string::npos && (q == nullptr || shown.find(a.piece) < shown.find(q->piece)))
                q = &a;
        ASSERT_NE(q, nullptr) << shown;
        s.send(std::string(c.right ? q->right : q->wrong) + "\n");
        const char* verdict = c.right ? "Dobrze!" : "\r\nPoprawna odpowied";
        ASSERT_TRUE(s.expect(verdict, 5s, from)) << s.output().substr(from);
        from += number.size();
        ASSERT_LT(n, 40) << "a duel that never ends";
    }
    ASSERT_TRUE(s.expect(c.end, 5s, from)) << s.output();
    if (std::string(c.lang) == "C") {
        for (unsigned char b : s.output()) ASSERT_LT(b, 0x80) << "beyond ASCII on an ASCII terminal";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Locales, ExampleQuestionDuel,
    ::testing::Values(DuelCase{"won_utf8", "pl_PL.UTF-8", "PÓŁNOC", true, "Gratulacje! Pan Wróbel ustępuje"},
                      DuelCase{"lost_utf8", "pl_PL.UTF-8", "PÓŁNOC", false, "Niestety, Pan Wróbel wygrywa"},
                      DuelCase{"won_c", "C", "POLNOC", true, "Gratulacje! Pan Wrobel ustepuje"},
                      DuelCase{"lost_c", "C", "POLNOC", false, "Niestety, Pan Wrobel wygrywa"}),
    NAMED_BY(p.name));

}  // namespace
}  // namespace szkolne::test
