// The game's rhythm and cost, measured: typing pace and pauses on the real
// binary, the plain sleep-then-write typewriter beside it, and the engine's
// speed in virtual time. Prints one table. Run with `make bench`.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "game/balance.hpp"
#include "game/game.hpp"
#include "game/record.hpp"
#include "game/results_code.hpp"
#include "story/answer.hpp"
#include "story/story.hpp"
#include "platform/posix_storage.hpp"
#include "largest_story.hpp"
#include "pty_session.hpp"
#include "scripted_console.hpp"

namespace {

using namespace std::chrono_literals;

std::string file_text(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
using szkolne::test::PtySession;
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// ---- engine throughput, in virtual time -------------------------------------

const char* const whole_game = "1\n1\nNORTH\nWEST\nNORTH\nEAST\nEAST\nSOUTH\nWEST\nWEST\nSOUTH\nEAST\nEAST\n1\n1\n2\n";

void BM_WholeGame(benchmark::State& state) {
    for (auto _ : state) {
        szkolne::test::ScriptedConsole con(whole_game, {5, 0});  // every duel won
        con.keep_events(false);
        szkolne::Game g{{}, con};
        benchmark::DoNotOptimize(szkolne::run(g));
    }
}
BENCHMARK(BM_WholeGame)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_Turns(benchmark::State& state) {
    std::string input = "1\n1\n";
    for (int i = 0; i < 500'000; ++i) input += "SOUTH NORTH ";
    for (auto _ : state) {
        szkolne::test::ScriptedConsole con(input);
        con.keep_events(false);
        szkolne::Game g{{}, con};
        benchmark::DoNotOptimize(szkolne::run(g));
    }
    state.SetItemsProcessed(state.iterations() * 1'000'000);
}
BENCHMARK(BM_Turns)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// ---- the balance report -------------------------------------------------------

void BM_DuelTableOwn(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(szkolne::duel_table(szkolne::builtin_story()));
}
BENCHMARK(BM_DuelTableOwn)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_ThousandPlaythroughs(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(szkolne::play_many(szkolne::builtin_story(), 1000, 20261217));
}
BENCHMARK(BM_ThousandPlaythroughs)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The largest story the format allows: its table, and the whole report
// (a thousand playthroughs asked for, as many as the work bound lets).
void BM_LargestTable(benchmark::State& state) {
    const szkolne::Reading r = szkolne::read_story(szkolne::test::largest_story());
    for (auto _ : state) benchmark::DoNotOptimize(szkolne::duel_table(*r.story));
}
BENCHMARK(BM_LargestTable)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The same story with every teacher asking: each question duel, exactly, for three chances of a right answer.
void BM_LargestQuestionTable(benchmark::State& state) {
    const szkolne::Reading r = szkolne::read_story(szkolne::test::largest_story(true));
    for (auto _ : state) benchmark::DoNotOptimize(szkolne::duel_table(*r.story));
}
BENCHMARK(BM_LargestQuestionTable)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The example story, whose teacher and finale ask: a thousand playthroughs.
void BM_ThousandExamplePlaythroughs(benchmark::State& state) {
    const szkolne::Reading r = szkolne::read_story(file_text(SZKOLNE_SOURCE_DIR "/stories/przyklad.story"));
    for (auto _ : state) benchmark::DoNotOptimize(szkolne::play_many(*r.story, 1000, 20261218));
}
BENCHMARK(BM_ThousandExamplePlaythroughs)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LargestReport(benchmark::State& state) {
    const std::string story = szkolne::test::largest_story();
    for (auto _ : state)
        benchmark::DoNotOptimize(szkolne::balance_story("largest.story", {story, {}}, 1000, 20261217));
}
BENCHMARK(BM_LargestReport)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- answers and results codes ---------------------------------------------------

// A question that accepts a megabyte of spellings, Polish and Cyrillic ones among them.
std::vector<std::string> megabyte_of_answers() {
    std::vector<std::string> spellings;
    std::size_t bytes = 0;
    for (int i = 0; bytes < (1u << 20); ++i) {
        std::string s = (i % 3 == 0 ? "Źródło rzeki nr " : i % 3 == 1 ? "Київ місто " : "Wrocław  ") + std::to_string(i);
        bytes += s.size() + 1;
        spellings.push_back(std::move(s));
    }
    return spellings;
}

void BM_AnswerListFolded(benchmark::State& state) {
    const std::vector<std::string> spellings = megabyte_of_answers();
    for (auto _ : state) benchmark::DoNotOptimize(szkolne::Answers::words(spellings));
}
BENCHMARK(BM_AnswerListFolded)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The answers a pupil might type against it, the longest refused and the longest allowed among them.
void BM_AnswerMatched(benchmark::State& state) {
    const szkolne::Answers answers = szkolne::Answers::words(megabyte_of_answers());
    const std::string typed[] = {"zrodlo rzeki nr 30000", "kyiv misto 40000", "WROCLAW 2", "nie wiem",
                                 std::string(szkolne::answer_limit, 'z'), std::string(1 << 20, 'a')};
    for (auto _ : state)
        for (const std::string& t : typed) benchmark::DoNotOptimize(answers.judge(t));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(typed)));
}
BENCHMARK(BM_AnswerMatched)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// A class's codes pasted as a chat: found and read, a thousand of them.
void BM_ThousandCodes(benchmark::State& state) {
    szkolne::Results r;
    r.day = 20'805;
    for (std::uint32_t i = 0; i < 28; ++i) r.questions.push_back({i % 2 == 0, 1 + i % 3});
    r.duels.assign(7, szkolne::DuelOutcome::won);
    r.endings = {true, false, true, false, false};
    const szkolne::ResultsShape shape = szkolne::shape_of("Szkolne przygody", "q\n", r);
    std::string chat;
    for (int i = 0; i < 1000; ++i) {
        r.name = "Uczeń Żółtowski nr " + std::to_string(i);
        r.attempt = static_cast<std::uint32_t>(1 + i % 5);
        chat += "[10:" + std::to_string(i % 60) + "] " + r.name + ": mój kod " + *szkolne::results_code(r, shape) + "\n";
    }
    for (auto _ : state) {
        std::size_t read = 0;
        for (const szkolne::CodeSpan& at : szkolne::find_results_codes(chat))
            read += szkolne::read_results_code(std::string_view(chat).substr(at.offset, at.length), shape).why ==
                    szkolne::CodeReading::Why::read;
        if (read != 1000) state.SkipWithError("not every code was read");
    }
}
BENCHMARK(BM_ThousandCodes)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// Keeps what Google Benchmark measured, for the one table at the end.
class Collect : public benchmark::BenchmarkReporter {
public:
    std::map<std::string, Run> runs;
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& rs) override {
        for (const Run& r : rs) runs[r.benchmark_name()] = r;
    }
};

// ---- the plain typewriter, for comparison -----------------------------------

// Sleeps 50 ms, then writes, for every character: what the pace would be
// without deadlines. Writes into a pipe nobody waits on.
double plain_ratio(std::size_t chars) {
    int fds[2];
    if (::pipe(fds) != 0) return 0;
    std::thread drain([fd = fds[0]] {
        char buf[256];
        while (::read(fd, buf, sizeof buf) > 0) {
        }
    });
    const auto start = Clock::now();
    for (std::size_t i = 0; i < chars; ++i) {
        std::this_thread::sleep_for(50ms);
        if (::write(fds[1], "x", 1) != 1) break;
    }
    const auto end = Clock::now();
    ::close(fds[1]);
    drain.join();
    ::close(fds[0]);
    return ms(end - start) / (50.0 * static_cast<double>(chars));
}

// ---- the real binary on a terminal ------------------------------------------

struct Figures {
    double to_menu_ms = 0;
    std::vector<double> about_steps_ms;
    double pace_ratio = 0, gap_median_ms = 0, gap_p99_ms = 0;
    std::size_t typed = 0;
    double hold_ms = 0;
    double cpu_share = 0;
    long peak_kib = -1;
    double plain_ratio = 0;
    bool ok = false;
};

Figures play_on_terminal(const char* binary) {
    Figures f;
    PtySession s(binary);
    const auto menu = s.expect("3. O grze \r\n", 5s);
    if (!menu) return f;
    f.to_menu_ms = ms(s.arrival(s.output().find("3. O grze ")) - s.started());

    // The about screen: six lines, each held 1.5 s, then the prompt.
    s.send("3\n");
    const std::string prompt = "Kliknij enter, by wrocic do menu: ";
    if (!s.expect(prompt, 20s)) return f;
    std::size_t about = s.output().find("Gra odbywa sie");
    std::vector<std::size_t> starts;
    for (std::size_t at = about; at != std::string::npos && starts.size() < 7;
         at = s.output().find("\r\n", at) == std::string::npos ? std::string::npos : s.output().find("\r\n", at) + 2)
        starts.push_back(at);
    for (std::size_t i = 1; i < starts.size(); ++i)
        f.about_steps_ms.push_back(ms(s.arrival(starts[i]) - s.arrival(starts[i - 1])));
    s.send("k");
    if (!s.expect("3. O grze \r\n", 5s, s.output().find(prompt))) return f;

    // The entrance scene, typed while the plain typewriter runs beside it.
    const std::size_t before = s.output().size();
    s.send("1\n");
    if (!s.expect("3. Biolchem\r\n", 5s, before)) return f;
    double plain = 0;
    std::thread side([&plain] { plain = plain_ratio(431); });
    s.send("1\n");
    const std::string place = "Glowne wejscie\r\n";
    if (!s.expect("Gdzie chcesz isc?", 60s, before)) {
        side.join();
        return f;
    }
    side.join();
    f.plain_ratio = plain;

    const std::string& out = s.output();
    const std::size_t text_from = out.find(place, before) + place.size();
    const std::size_t clear_at = out.find("\x1b[H", text_from);
    std::vector<Clock::time_point> typed;
    for (std::size_t i = text_from; i < clear_at; ++i) {
        if (out[i] == '\r' || (out[i] == '\n' && i > 0 && out[i - 1] == '\r'))
            continue;  // the typewriter's own line breaks
        typed.push_back(s.arrival(i));
    }
    f.typed = typed.size();
    const auto line_time = s.arrival(text_from - 1);
    f.pace_ratio = ms(typed.back() - line_time) / (50.0 * static_cast<double>(typed.size()));
    std::vector<double> gaps;
    for (std::size_t i = 1; i < typed.size(); ++i) gaps.push_back(ms(typed[i] - typed[i - 1]));
    std::sort(gaps.begin(), gaps.end());
    f.gap_median_ms = gaps[gaps.size() / 2];
    f.gap_p99_ms = gaps[gaps.size() * 99 / 100];
    f.hold_ms = ms(s.arrival(clear_at) - typed.back());

    f.peak_kib = s.peak_resident_kib();
    s.send("\x04");  // end of input: the game leaves
    const auto status = s.wait_exit(5s);
    if (!status) return f;
    const auto& u = s.usage();
    const double cpu = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
                       static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
    f.cpu_share = cpu / ms(s.exited() - s.started());
    f.ok = true;
    return f;
}

// One save as the game makes it (a synced temporary file renamed over the
// record, then the folder synced), in a folder of its own: median and p99, ms.
std::pair<double, double> time_saves() {
    std::string tmpl = "/tmp/szkolne-bench-XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) return {-1, -1};
    std::vector<double> took;
    {
        szkolne::PosixStorage storage(tmpl + "/szkolne-rpg");
        std::string why;
        if (storage.claim(why) != szkolne::Storage::Claim::ours) return {-1, -1};
        szkolne::State st;
        for (int i = 0; i < 300; ++i) {
            st.x = i;  // a new record each time, as a walk makes
            const std::string record = szkolne::to_record(st, szkolne::Activity::gra);
            const auto t0 = std::chrono::steady_clock::now();
            if (!storage.store(record, why)) return {-1, -1};
            took.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
    }
    std::filesystem::remove_all(tmpl);
    std::sort(took.begin(), took.end());
    return {took[took.size() / 2], took[took.size() * 99 / 100]};
}

// ---- checking a large story -------------------------------------------------

// A story of about a megabyte: a 9 x 9 school with a teacher in every room
// but the locked one, each with a long scene.
std::string megabyte_story() {
    std::string s = "*title Wielka szkola\n*welcome Witaj!\n*about\nO grze\n*class Uczen\n*health 30\n*damage 6\n"
                    "*map 9 9\n*start 1 1\n*place 9 9 Gabinet\n*locked\n*step start\nKoniec?\n*choice\n"
                    "*option 1 end\n*otherwise start\n*step end\nKoniec.\n*end\n";
    const std::string line =
        "Idziesz korytarzem, mijasz schody, tlumy uczniow i plakaty wiszace na scianach, az widzisz nauczyciela.\n";
    for (int y = 1; y <= 9; ++y)
        for (int x = 1; x <= 9; ++x) {
            if (x == 9 && y == 9) continue;
            s += "*place " + std::to_string(x) + " " + std::to_string(y) + " Sala " + std::to_string(x * 10 + y) +
                 "\n*teacher\n*health 20\n*damage 3\n";
            for (int i = 0; i < 130; ++i) s += line;
            s += "*pause 5000\n";
        }
    return s;
}

// The largest shapes a story file can take, each filling the reader's whole
// bound: what `--check` must read in linear time and bounded memory.
const std::string four_mb_school = "*title Ksztalt\n*welcome Witaj!\n*about\nO grze\n*class Uczen\n*health 20\n*damage 4\n"
                                   "*map 2 1\n*start 1 1\n*place 1 1 Sala\n*teacher\n*health 5\n*damage 2\n";
const std::string four_mb_head = four_mb_school + "Pani!\n*pause 100\n*place 2 1 Gabinet\n*locked\n";

// As many lines made by `line(i)` as fit between the head and the tail.
template <class Line>
std::string fill(std::string head, const std::string& tail, Line line) {
    for (int i = 0;; ++i) {
        const std::string next = line(i);
        if (head.size() + next.size() + tail.size() > szkolne::max_story_bytes) break;
        head += next;
    }
    return head + tail;
}

// A step name of letters: a, b, ... z, ba, bb ...
std::string letters(int i) {
    std::string s;
    do {
        s.insert(s.begin(), static_cast<char>('a' + i % 26));
        i /= 26;
    } while (i > 0);
    return s;
}

// A finale of one step after another, each going on into the next, the last ending.
std::string chain_story() {
    return fill(four_mb_head, "*end\n", [](int i) { return "*step " + letters(i) + "\n"; });
}
// One question with as many answers as fit (fewer than its million numbers).
std::string choice_story() {
    return fill(four_mb_head + "*choice\n", "*otherwise a\n*step a\n*end\n",
                [](int i) { return "*option " + std::to_string(i) + " a\n"; });
}
// A sound story whose teacher's scene is every line that fits, a letter each.
std::string scene_story() {
    return fill(four_mb_school, "*pause 100\n*place 2 1 Gabinet\n*locked\n*end\n",
                [](int) { return std::string("x\n"); });
}
// Nothing but faults: a line of story text outside any part, two bytes each.
std::string errors_story() { return fill({}, {}, [](int) { return std::string("x\n"); }); }
// Nothing but faults along one line: a word's placeholders that it does not take, three bytes each.
std::string placeholders_story() {
    return fill("*words\nnorth ", "\n", [](int) { return std::string("{a}"); });
}

struct CheckFigures {
    double bytes = 0;
    double median_ms = -1;
    long peak_kib = -1;
};

// `szkolne-rpg --check` on a story (or with `balance`, `--balance` with a
// thousand playthroughs), from start to exit, `runs` times: the median time
// and the largest peak resident memory. `status`: its exit status, 0 for a
// sound story and 1 for one with errors.
CheckFigures time_check(const char* binary, std::string story, int status, int runs, bool balance = false) {
    CheckFigures f;
    const std::string path = (std::filesystem::temp_directory_path() / "szkolne-bench-check.story").string();
    f.bytes = static_cast<double>(story.size());
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(story.data(), 1, story.size(), out);
        std::fclose(out);
    }
    // A child's peak counts what it had from this process before its exec,
    // so this process gives its memory back first: the figure is the check's.
    std::string().swap(story);
    ::malloc_trim(0);
    std::vector<double> took;
    std::fflush(stdout);  // the child sends its output away: none of ours may go with it
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        const pid_t pid = ::fork();
        if (pid == 0) {
            std::freopen("/dev/null", "w", stdout);
            if (balance)
                ::execl(binary, binary, "--balance", path.c_str(), "--runs", "1000", "--seed", "1", static_cast<char*>(nullptr));
            else
                ::execl(binary, binary, "--check", path.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int got = 0;
        rusage usage{};
        if (::wait4(pid, &got, 0, &usage) != pid || !WIFEXITED(got) || WEXITSTATUS(got) != status) {
            std::remove(path.c_str());
            return {};
        }
        took.push_back(ms(Clock::now() - start));
        f.peak_kib = std::max(f.peak_kib, usage.ru_maxrss);
    }
    std::remove(path.c_str());
    std::sort(took.begin(), took.end());
    f.median_ms = took[took.size() / 2];
    return f;
}

void row(const char* what, const std::string& value, const char* target, bool met) {
    std::printf("| %-44s | %-30s | %-16s | %-4s |\n", what, value.c_str(), target, met ? "yes" : "NO");
}

std::string fmt(const char* f, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The terminal first, while this process is still small and quick to fork.
    const char* binary = argc > 1 ? argv[1] : SZKOLNE_BINARY;
    std::fprintf(stderr, "playing %s on a terminal (about 40 s)...\n", binary);
    const Figures f = play_on_terminal(binary);
    if (!f.ok) {
        std::fprintf(stderr, "the terminal run failed\n");
        return 1;
    }
    // Also before the engine's runs: the child's peak memory counts the
    // process it was forked from.
    const CheckFigures check = time_check(binary, megabyte_story(), 0, 11);
    std::fprintf(stderr, "timing the engine in virtual time...\n");
    Collect engine;
    benchmark::RunSpecifiedBenchmarks(&engine);

    std::printf("| %-44s | %-30s | %-16s | %-4s |\n", "measure", "this run", "target", "met");
    std::printf("|%s|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(32, '-').c_str(),
                std::string(18, '-').c_str(), std::string(6, '-').c_str());
    row(("typing pace, " + std::to_string(f.typed) + " characters (ratio)").c_str(), fmt("%.5f", f.pace_ratio),
        "<= 1.001", f.pace_ratio <= 1.001);
    row("plain sleep-then-write, same run (ratio)", fmt("%.5f", f.plain_ratio), "(comparison)", true);
    row("gap between characters, median / p99 (ms)", fmt("%.2f", f.gap_median_ms) + " / " + fmt("%.2f", f.gap_p99_ms),
        "50", std::abs(f.gap_median_ms - 50) < 2);
    double worst = 0;
    for (double step : f.about_steps_ms) worst = std::max(worst, std::abs(step - 1500));
    std::string steps;
    for (double step : f.about_steps_ms) steps += fmt("%+.1f ", step - 1500);
    row("about screen, six 1.5 s steps (overshoot ms)", steps, "within 2 ms", worst <= 2);
    row("scene hold, 5 s (overshoot ms)", fmt("%+.2f", f.hold_ms - 5000), "within 2 ms",
        std::abs(f.hold_ms - 5000) <= 2);
    row("CPU time / wall time while playing", fmt("%.3f %%", 100 * f.cpu_share), "<= 0.5 %", f.cpu_share <= 0.005);
    row("peak resident memory (KiB)", std::to_string(f.peak_kib), "<= 4096", f.peak_kib >= 0 && f.peak_kib <= 4096);
    row("start until the menu is on screen (ms)", fmt("%.2f", f.to_menu_ms), "<= 10", f.to_menu_ms <= 10);
    const auto [save_median, save_p99] = time_saves();
    row("one save, median / p99 (ms)", fmt("%.2f", save_median) + " / " + fmt("%.2f", save_p99), "<= 5",
        save_median >= 0 && save_p99 <= 5);
    row(("--check, a story of " + fmt("%.2f", check.bytes / (1 << 20)) + " MB (ms)").c_str(), fmt("%.2f", check.median_ms),
        "<= 50", check.median_ms >= 0 && check.median_ms <= 50);
    row("--check, peak resident memory (KiB)", std::to_string(check.peak_kib), "<= 8192",
        check.peak_kib >= 0 && check.peak_kib <= 8192);
    const struct {
        const char* what;
        std::string (*story)();
        int status;
    } shapes[] = {{"4 MB chain of steps", chain_story, 0},
                  {"4 MB choice of options", choice_story, 0},
                  {"4 MB scene of one-letter lines", scene_story, 0},
                  {"4 MB of errors", errors_story, 1},
                  {"4 MB line of refused placeholders", placeholders_story, 1}};
    for (const auto& shape : shapes) {
        const CheckFigures worst = time_check(binary, shape.story(), shape.status, 5);
        row(("--check, " + std::string(shape.what) + " (ms / KiB)").c_str(),
            fmt("%.1f", worst.median_ms) + " / " + std::to_string(worst.peak_kib), "<= 500 / 32768",
            worst.median_ms >= 0 && worst.median_ms <= 500 && worst.peak_kib <= 32768);
    }
    const struct {
        const char* what;
        std::string (*story)();
    } balanced[] = {{"the largest story", [] { return szkolne::test::largest_story(); }},
                    {"a 240,000-option choice", [] { return szkolne::test::widest_choice(); }},
                    {"200,000 unreached steps", [] { return szkolne::test::unreached_steps(); }},
                    {"a 4 MB chain of steps", [] { return szkolne::test::chain_of_steps(); }}};
    for (const auto& shape : balanced) {
        const CheckFigures worst = time_check(binary, shape.story(), 0, 3, true);
        row(("--balance, " + std::string(shape.what) + " (ms / KiB)").c_str(),
            fmt("%.1f", worst.median_ms) + " / " + std::to_string(worst.peak_kib), "<= 5000 / 65536",
            worst.median_ms >= 0 && worst.median_ms <= 5000 && worst.peak_kib <= 65536);
    }
    if (engine.runs.count("BM_WholeGame/process_time") != 0) {
        const double game_ms = engine.runs["BM_WholeGame/process_time"].GetAdjustedCPUTime();
        row("complete game in virtual time, CPU (ms)", fmt("%.3f", game_ms), "<= 5", game_ms <= 5);
    }
    if (engine.runs.count("BM_Turns/process_time") != 0) {
        const double million_s = engine.runs["BM_Turns/process_time"].GetAdjustedCPUTime() / 1000.0;
        row("a million turns, CPU (s)", fmt("%.3f", million_s), "<= 2", million_s <= 2);
    }
    const auto figure = [&](const char* name, const char* what, double target_ms, const char* target) {
        if (engine.runs.count(name) == 0) return;
        const double took = engine.runs[name].GetAdjustedCPUTime();
        row(what, fmt("%.1f", took), target, took <= target_ms);
    };
    figure("BM_DuelTableOwn/process_time", "balance: the game's own duels, exact (ms)", 20, "<= 20");
    figure("BM_ThousandPlaythroughs/iterations:3/process_time", "balance: 1000 playthroughs, own story (ms)", 1000,
           "<= 1000");
    figure("BM_LargestTable/iterations:3/process_time", "balance: largest story's duels, exact (ms)", 5000, "<= 5000");
    figure("BM_LargestReport/iterations:1/process_time", "balance: largest story, whole report (ms)", 5000,
           "<= 5000");
    figure("BM_LargestQuestionTable/iterations:3/process_time", "balance: largest story's question duels, exact (ms)",
           1000, "<= 1000");
    figure("BM_ThousandExamplePlaythroughs/iterations:3/process_time", "balance: 1000 playthroughs, the example (ms)",
           1000, "<= 1000");
    figure("BM_AnswerListFolded/iterations:3/process_time", "1 MB answer list folded once (ms)", 500,
           "<= 500");
    if (engine.runs.count("BM_AnswerMatched/process_time") != 0) {
        // Per line typed: the figure is for all six lines of a run.
        const double us = engine.runs["BM_AnswerMatched/process_time"].GetAdjustedCPUTime() / 6;
        row("answer matched, 1 MB answer list (us)", fmt("%.2f", us), "<= 1000", us <= 1000);
    }
    figure("BM_ThousandCodes/process_time", "1000 results codes found and read (ms)", 100, "<= 100");
    return 0;
}
