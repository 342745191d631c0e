// The kept game on the real binary: killed at any instant, bad records, a
// folder that cannot be written, a full disk, two games at once, a hang-up;
// and whole games replayed with --seed.
// Each test keeps its records in a folder of its own (XDG_STATE_HOME).
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "console/dice.hpp"
#include "game/record.hpp"
#include "story/file.hpp"
#include "memory_storage.hpp"
#include "old_names.hpp"
#include "pty_session.hpp"
#include "scripted_console.hpp"

namespace szkolne::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A folder of the test's own, removed at the end.
struct TempFolder {
    fs::path path;
    TempFolder() {
        std::string tmpl = (fs::temp_directory_path() / "szkolne-keep-XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~TempFolder() {
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
    fs::path game() const { return path / "szkolne-rpg"; }
};

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Options {
    std::vector<std::string> args{};
    std::vector<std::string> env{};  // NAME=value, added
    rlim_t file_size_limit = RLIM_INFINITY;
    rlim_t open_files_limit = RLIM_INFINITY;
    uid_t as_user = static_cast<uid_t>(-1);  // runs as this user (and group of the same number)
    bool keep_stdin_open = false;  // the game waits for input until told to stop
};

// The game with piped input, its output and errors collected.
class Game {
public:
    Game(const char* binary, const fs::path& state_home, const std::string& input, const Options& o = {}) {
        int in[2], out[2], err[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw 1;
        std::vector<std::string> env = {"XDG_STATE_HOME=" + state_home.string(),
                                        "XDG_CONFIG_HOME=" + state_home.string(), "HOME=/nonexistent", "LANG=pl_PL",
                                        "PATH=/usr/bin:/bin"};
        env.insert(env.end(), o.env.begin(), o.env.end());
        std::vector<char*> envp, argv{const_cast<char*>(binary)};
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> args = o.args;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            if (o.file_size_limit != RLIM_INFINITY) {
                const rlimit lim{o.file_size_limit, o.file_size_limit};
                ::setrlimit(RLIMIT_FSIZE, &lim);
            }
            if (o.open_files_limit != RLIM_INFINITY) {
                // Only standard input, output and errors, whatever the test runner left open.
                for (int fd = 3; fd < 1024; ++fd) ::close(fd);
                const rlimit lim{o.open_files_limit, o.open_files_limit};
                ::setrlimit(RLIMIT_NOFILE, &lim);
            }
            if (o.as_user != static_cast<uid_t>(-1) && (::setgid(o.as_user) != 0 || ::setuid(o.as_user) != 0)) ::_exit(126);
            ::execve(binary, argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
        // Small inputs fit the pipe at once.
        const ssize_t n = ::write(in[1], input.data(), input.size());
        EXPECT_EQ(n, static_cast<ssize_t>(input.size()));
        if (o.keep_stdin_open) {
            in_ = in[1];
        } else {
            ::close(in[1]);
        }
    }
    ~Game() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            wait();
        }
        for (int fd : {in_, out_, err_})
            if (fd >= 0) ::close(fd);
    }

    pid_t pid() const { return pid_; }
    void close_input() {
        if (in_ >= 0) ::close(in_);
        in_ = -1;
    }
    // Waits for the end; the raw status.
    int wait() {
        std::thread drain_err([this] { err_text_ = drain(err_); });
        out_text_ = drain(out_);
        drain_err.join();
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
        return status;
    }
    const std::string& out() const { return out_text_; }
    const std::string& err() const { return err_text_; }

private:
    static std::string drain(int fd) {
        std::string text;
        char buf[4096];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            text.append(buf, static_cast<std::size_t>(n));
        }
        return text;
    }

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    bool reaped_ = false;
    std::string out_text_, err_text_;
};

int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

std::size_t count(const std::string& hay, const std::string& needle) {
    std::size_t n = 0;
    for (auto p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
    return n;
}

const std::string restored = "Wczytano zapisana gre. Nowa gra od zera: szkolne-rpg --new\n";
// The same line for a story played from `file`, whose command it names.
std::string restored_from(const fs::path& file) {
    return "Wczytano zapisana gre. Nowa gra od zera: szkolne-rpg --story " + file.string() + " --new\n";
}

TEST(KeptGame, ARunThatStoppedGoesOnWhereItWasAndNewStartsAfresh) {
    TempFolder t;
    Game first(SZKOLNE_BINARY, t.path, "1\n");  // the class selection is next when the input ends
    EXPECT_EQ(exit_code(first.wait()), 0);
    EXPECT_EQ(first.err(), "");  // nothing kept before: nothing to say
    const fs::path record = t.game() / "zapis.txt";
    EXPECT_EQ((fs::status(t.game()).permissions() & fs::perms::all), fs::perms::owner_all);
    EXPECT_EQ((fs::status(record).permissions() & fs::perms::all), fs::perms::owner_read | fs::perms::owner_write);

    Game second(SZKOLNE_BINARY, t.path, "");
    EXPECT_EQ(exit_code(second.wait()), 0);
    EXPECT_EQ(second.err(), restored);
    EXPECT_TRUE(second.out().starts_with("Wybierz klase postaci! \n")) << second.out();

    Game fresh(SZKOLNE_BINARY, t.path, "", {.args = {"--new"}});
    EXPECT_EQ(exit_code(fresh.wait()), 0);
    EXPECT_EQ(fresh.err(), "");
    EXPECT_TRUE(fresh.out().starts_with("Witaj w grze")) << fresh.out();
    const Parsed kept = from_record(read_file(record));
    ASSERT_TRUE(kept.kept);
    EXPECT_EQ(kept.kept->next, Activity::menu);
    EXPECT_EQ(kept.kept->st, State{});
}

TEST(KeptGame, ABadRecordIsMovedAsideWithALineAndTheGamePlaysFresh) {
    TempFolder t;
    fs::create_directories(t.game());
    const std::string junk = "szkolne-rpg=1\nactivity=gra\nhp=9";
    std::ofstream(t.game() / "zapis.txt", std::ios::binary) << junk;
    for (int run = 0; run < 2; ++run) {  // twice: the second never overwrites the first one set aside
        if (run == 1) std::ofstream(t.game() / "zapis.txt", std::ios::binary) << junk;
        Game g(SZKOLNE_BINARY, t.path, "");
        EXPECT_EQ(exit_code(g.wait()), 0);
        EXPECT_TRUE(g.err().starts_with("Zapis gry byl uszkodzony (niepelny zapis), odlozono go jako zapis.txt.bad-"))
            << g.err();
        EXPECT_EQ(count(g.err(), "\n"), 1u);
        EXPECT_TRUE(g.out().starts_with("Witaj w grze")) << g.out();
    }
    std::set<std::string> aside;
    for (const auto& e : fs::directory_iterator(t.game())) {
        const std::string name = e.path().filename().string();
        if (!name.starts_with("zapis.txt.bad-")) continue;
        aside.insert(name);
        EXPECT_EQ(read_file(e.path()), junk);
    }
    EXPECT_EQ(aside.size(), 2u);
    EXPECT_TRUE(from_record(read_file(t.game() / "zapis.txt")).kept);  // a fresh one in its place
}

struct TroubleCase {
    const char* name;
    bool folder_is_a_file;
    rlim_t file_size_limit;
    const char* said;
};

class StorageTrouble : public ::testing::TestWithParam<TroubleCase> {};

// The folder cannot be made, or the disk is full: said once, and the game
// plays on to the same end with status 0.
TEST_P(StorageTrouble, IsSaidOnceAndTheGamePlaysOn) {
    const TroubleCase& c = GetParam();
    TempFolder t;
    fs::path home = t.path;
    if (c.folder_is_a_file) {
        std::ofstream(t.path / "plik") << "x";
        home = t.path / "plik";  // the folder would have to be made inside a file
    }
    Game g(SZKOLNE_BINARY, home, "1\n", {.file_size_limit = c.file_size_limit});
    EXPECT_EQ(exit_code(g.wait()), 0);
    EXPECT_EQ(g.err(), std::string(c.said) + "\n") << c.name;
    EXPECT_NE(g.out().find("Wybierz klase postaci!"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StorageTrouble,
    ::testing::Values(TroubleCase{"folder_cannot_be_made", true, RLIM_INFINITY,
                                  "Nie mozna zapisac gry (plik w miejscu katalogu); grasz dalej bez zapisu."},
                      // One hand-over before the input ends: the store is to be tried again at the next.
                      TroubleCase{"disk_full", false, 16,
                                  "Nie mozna teraz zapisac gry (plik za duzy); gra sprobuje znowu przy nastepnym kroku."}),
    [](const auto& info) { return std::string(info.param.name); });

struct UnreadableCase {
    const char* name;
    bool no_permission;      // the record is not the player's to read
    rlim_t open_files_limit;  // no file handle left for the record
    const char* why;
};

class UnreadableRecord : public ::testing::TestWithParam<UnreadableCase> {};

// A record that is there but cannot be read now is neither empty nor
// damaged: said once, played without keeping, and left exactly as it was.
TEST_P(UnreadableRecord, IsSaidAndLeftAsItWas) {
    const UnreadableCase& c = GetParam();
#ifdef SZKOLNE_SANITIZED
    // The sanitizers' runtime needs file handles of its own (a pipe to test
    // memory) and misreports without them.
    if (c.open_files_limit != RLIM_INFINITY) GTEST_SKIP() << "no spare file handles under the sanitizers";
#endif
    TempFolder t;
    {
        Game first(SZKOLNE_TEST_CLOCK_BINARY, t.path, "1\n");
        ASSERT_EQ(exit_code(first.wait()), 0);
    }
    const fs::path record = t.game() / "zapis.txt";
    const std::string kept = read_file(record);
    ASSERT_TRUE(from_record(kept).kept);
    Options o{.open_files_limit = c.open_files_limit};
    if (c.no_permission) {
        fs::permissions(record, fs::perms::none);
        if (::geteuid() == 0) {
            // Root reads anything: the game runs as nobody, in a folder of
            // nobody's, and the record stays root's.
            constexpr uid_t nobody = 65534;
            for (const fs::path& p : {t.path, t.game(), t.game() / "zapis.lock"})
                ASSERT_EQ(::chown(p.c_str(), nobody, nobody), 0) << p;
            o.as_user = nobody;
        }
    }
    Game g(SZKOLNE_TEST_CLOCK_BINARY, t.path, "1\n1\n", o);  // pauses that take no time
    EXPECT_EQ(exit_code(g.wait()), 0);
    EXPECT_EQ(g.err(), "Nie mozna teraz odczytac zapisu gry (" + std::string(c.why) +
                           "); grasz bez zapisu, a zapis zostaje nietkniety.\n");
    EXPECT_TRUE(g.out().starts_with("Witaj w grze")) << g.out();
    EXPECT_NE(g.out().find("Glowne wejscie"), std::string::npos);  // and it plays
    fs::permissions(record, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(read_file(record), kept);
    for (const auto& e : fs::directory_iterator(t.game()))
        EXPECT_FALSE(e.path().filename().string().starts_with("zapis.txt.bad-")) << e.path();
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnreadableRecord,
    // Standard input, output and errors, the folder and the lock: the record would be the sixth.
    ::testing::Values(UnreadableCase{"no_permission", true, RLIM_INFINITY, "brak uprawnien"},
                      UnreadableCase{"no_file_handles", false, 5, "za duzo otwartych plikow"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeptGame, ASecondGameAtOnceSaysSoAndKeepsNothing) {
    TempFolder t;
    Game first(SZKOLNE_BINARY, t.path, "1\n", {.keep_stdin_open = true});
    // Wait until the first game holds the record (it keeps the class selection).
    const fs::path record = t.game() / "zapis.txt";
    for (int i = 0; i < 500 && read_file(record).find("activity=klasa") == std::string::npos; ++i)
        std::this_thread::sleep_for(10ms);
    const std::string before = read_file(record);
    ASSERT_NE(before.find("activity=klasa"), std::string::npos);

    Game second(SZKOLNE_BINARY, t.path, "1\n");
    EXPECT_EQ(exit_code(second.wait()), 0);
    EXPECT_EQ(second.err(), "Gra jest juz otwarta w innym oknie; tutaj grasz bez zapisu.\n");
    EXPECT_EQ(read_file(record), before);  // the first game's record, untouched

    first.close_input();
    EXPECT_EQ(exit_code(first.wait()), 0);
}

// The test build of the game: no pause lasts; the blows come from --seed.
constexpr std::uint32_t seed = 20261215;
const std::vector<std::string> seeded = {"--seed", std::to_string(seed)};

// The blows of a game given --seed, for the same game played in-process.
void draw_as_seeded(ScriptedConsole& con, std::uint64_t with = seed) {
    auto dice = std::make_shared<Dice>(with, 0);
    con.set_random([dice] { return dice->next(); });
}

// A whole game with walks off the map and back (turns with no pause at all,
// so records come densely), every duel, and the finale's endings. After each
// duel "1" and "1": a new start with Matfiz if it was lost, two unknown words
// at the turn if it was won, so the walk goes on either way. The browser
// build's whole-game test plays the same input.
std::string long_game() { return read_file(fs::path(SZKOLNE_TEST_DATA) / "long_game.txt"); }

// The same game in-process, with the same blows: every record the real
// game stores at a hand-over, in order.
std::vector<std::string> records_of(const std::string& input) {
    ScriptedConsole con(input);
    draw_as_seeded(con);
    con.keep_events(false);
    MemoryStorage storage;
    szkolne::Game g{{}, con, 0, &storage};
    run(g, begin(g, false));
    return storage.stored;
}

// What the game shows from a record when the input is already over, played in-process.
std::string first_screen_of(const std::string& record) {
    ScriptedConsole con("");
    draw_as_seeded(con);
    const Parsed p = from_record(record);
    szkolne::Game g{p.kept->st, con};
    run(g, p.kept->next);
    return con.output();
}

// A small story of one teacher, and the same story with its teacher gone.
std::string school(bool with_teacher) {
    std::string s =
        "*title Mala szkola\n*welcome Witaj w malej szkole!\n*about\nO grze\n*class Uczen\n*health 20\n*damage 4\n"
        "*map 2 2\n*start 1 1\n*place 1 1 Hol\n*place 2 1 Gabinet\n*locked\nKoniec.\n*end\n";
    s += with_teacher ? "*place 1 2 Sala\n*teacher\n*health 1\n*damage 2\nPani Kowalska!\n"
                      : "*place 2 2 Sala\n*teacher\n*health 1\n*damage 2\nPan Nowak!\n*place 1 2 Pusta sala\n";
    return s;
}

// The kept games in the folder, by file name.
std::set<std::string> kept_files(const TempFolder& t) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(t.game(), ec)) names.insert(e.path().filename().string());
    return names;
}

TEST(KeptGame, EachStoryKeepsAGameOfItsOwn) {
    TempFolder t;
    const fs::path story = t.path / "mala.story";
    std::ofstream(story) << school(true);
    const std::vector<std::string> args = {"--story", story.string()};

    Game own(SZKOLNE_BINARY, t.path, "1\n", {.args = args});  // the class selection is next
    EXPECT_EQ(exit_code(own.wait()), 0);
    EXPECT_TRUE(own.out().starts_with("Witaj w malej szkole!\n")) << own.out();
    Game game(SZKOLNE_BINARY, t.path, "1\n");  // the game's own
    EXPECT_EQ(exit_code(game.wait()), 0);
    EXPECT_EQ(game.err(), "");  // nothing of the other story's game
    EXPECT_TRUE(game.out().starts_with("Witaj w grze")) << game.out();

    const std::set<std::string> files = kept_files(t);
    std::string story_record;
    for (const std::string& f : files)
        if (f.starts_with("zapis-mala-szkola-") && f.ends_with(".txt")) story_record = f;
    ASSERT_FALSE(story_record.empty()) << ::testing::PrintToString(files);
    EXPECT_EQ(files.count("zapis.txt"), 1u);
    EXPECT_NE(read_file(t.game() / story_record).find("activity=klasa\n"), std::string::npos);

    Game again(SZKOLNE_TEST_CLOCK_BINARY, t.path, "", {.args = args});
    EXPECT_EQ(exit_code(again.wait()), 0);
    EXPECT_EQ(again.err(), restored_from(story));
    EXPECT_TRUE(again.out().starts_with("Wybierz klase postaci! \n\n1. Uczen\n")) << again.out();
}

TEST(KeptGame, AStoryWithErrorsIsRefusedAndNothingIsKept) {
    TempFolder t;
    const fs::path story = t.path / "zla.story";
    std::string bad = school(true);
    bad.replace(bad.find("*damage 4"), 9, "*damage 0");
    std::ofstream(story) << bad;
    Game g(SZKOLNE_BINARY, t.path, "1\n1\n", {.args = {"--story", story.string()}});
    EXPECT_EQ(exit_code(g.wait()), 2);
    EXPECT_EQ(g.out(), "");
    EXPECT_EQ(g.err(), story.string() + ":7:9: 0 jest poza zakresem: od 1 do 99\n");
    EXPECT_FALSE(fs::exists(t.game()));

    Game check(SZKOLNE_BINARY, t.path, "", {.args = {"--check", story.string()}});
    EXPECT_EQ(exit_code(check.wait()), 1);
    EXPECT_EQ(check.out(), story.string() + ":7:9: 0 jest poza zakresem: od 1 do 99\n");
    std::ofstream(story) << school(true);
    Game clean(SZKOLNE_BINARY, t.path, "", {.args = {"--check", story.string()}});
    EXPECT_EQ(exit_code(clean.wait()), 0);
    EXPECT_EQ(clean.out() + clean.err(), "");
}

// The kept games of "Mala szkola", whatever its map: file names of its own
// (zapis-mala-szkola-HASH.txt), not those set aside.
std::set<std::string> school_records(const TempFolder& t) {
    std::set<std::string> names;
    for (const std::string& f : kept_files(t))
        if (f.starts_with("zapis-mala-szkola-") && f.ends_with(".txt")) names.insert(f);
    return names;
}

// A story edited while its game is kept: what a writer tunes keeps the game
// going; another map is another story, whose game does not touch this one's;
// a game play could not go on from is set aside, with the reason.
TEST(KeptGame, AChangedStoryKeepsItsGameGoingUnlessItsMapChangedOrThePlayCannotGoOn) {
    TempFolder t;
    const fs::path story = t.path / "mala.story";
    std::ofstream(story) << school(true);
    const std::vector<std::string> args = {"--story", story.string(), "--speed=instant"};
    // North to the teacher: the scene, the duel (won at the first blow of 1 or more), a new turn there.
    // The test build, whose pauses take no time.
    Game first(SZKOLNE_TEST_CLOCK_BINARY, t.path, "1\n1\nNORTH\n", {.args = args});
    EXPECT_EQ(exit_code(first.wait()), 0);
    const std::set<std::string> ours = school_records(t);
    ASSERT_EQ(ours.size(), 1u);
    const std::string kept = read_file(t.game() / *ours.begin());

    std::string edited = school(true);
    edited.replace(edited.find("Pani Kowalska!"), 14, "Pani Kowalska wstaje.");
    edited.replace(edited.find("*damage 2"), 9, "*damage 3");
    std::ofstream(story) << edited;  // texts and numbers
    Game tuned(SZKOLNE_TEST_CLOCK_BINARY, t.path, "", {.args = args});
    EXPECT_EQ(exit_code(tuned.wait()), 0);
    EXPECT_EQ(tuned.err(), restored_from(story));
    EXPECT_TRUE(tuned.out().starts_with("Sala\nZ tym bosem juz wygrales!\n")) << tuned.out();

    std::ofstream(story) << school(false);  // the same title, another map: its own game
    Game other(SZKOLNE_BINARY, t.path, "1\n", {.args = args});
    EXPECT_EQ(exit_code(other.wait()), 0);
    EXPECT_EQ(other.err(), "");
    EXPECT_TRUE(other.out().starts_with("Witaj w malej szkole!")) << other.out();
    EXPECT_EQ(school_records(t).size(), 2u);
    EXPECT_EQ(read_file(t.game() / *ours.begin()), kept);

    std::string weaker = school(true);
    weaker.replace(weaker.find("*health 20"), 10, "*health 10");
    std::ofstream(story) << weaker;  // the class weaker than the health kept
    Game refused(SZKOLNE_TEST_CLOCK_BINARY, t.path, "", {.args = args});
    EXPECT_EQ(exit_code(refused.wait()), 0);
    EXPECT_NE(refused.err().find("Zapisana gra nie pasuje juz do historii (pole hp poza zakresem) "
                                 "i zostala odlozona jako zapis-mala-szkola-"),
              std::string::npos)
        << refused.err();
    std::size_t aside = 0;
    for (const std::string& f : kept_files(t)) aside += f.find(".txt.bad-") != std::string::npos;
    EXPECT_EQ(aside, 1u);
    EXPECT_TRUE(refused.out().starts_with("Witaj w malej szkole!")) << refused.out();
}

// The version before kept a story's game under its title alone: the first
// start of this one moves it to the story's own name and goes on from it.
TEST(KeptGame, AGameKeptUnderTheTitleAloneGoesOnUnderTheStorysOwnName) {
    TempFolder t;
    const fs::path story = t.path / "mala.story";
    std::ofstream(story) << school(true);
    const std::vector<std::string> args = {"--story", story.string()};
    Game first(SZKOLNE_BINARY, t.path, "1\n", {.args = args});  // the class selection is next
    EXPECT_EQ(exit_code(first.wait()), 0);
    const std::set<std::string> ours = school_records(t);
    ASSERT_EQ(ours.size(), 1u);
    const fs::path before = t.game() / "zapis-mala-szkola-ed5c4cf0.txt";  // FNV-1a of "Mala szkola"
    fs::rename(t.game() / *ours.begin(), before);

    Game again(SZKOLNE_TEST_CLOCK_BINARY, t.path, "", {.args = args});
    EXPECT_EQ(exit_code(again.wait()), 0);
    EXPECT_EQ(again.err(), restored_from(story));
    EXPECT_TRUE(again.out().starts_with("Wybierz klase postaci! \n")) << again.out();
    EXPECT_FALSE(fs::exists(before));
    EXPECT_EQ(school_records(t), ours);
}

TEST(KeptGame, ARecordWrittenByVersion100GoesOnInTheGamesOwnStoryAtTheSameTurn) {
    // Kept by szkolne-rpg 1.0.0 after "1 1 NORTH WEST": Korytarz and Blok D met, a turn in Blok D next.
    const std::string record = read_file(fs::path(SZKOLNE_TEST_DATA) / "record-1.0.0.txt");
    ASSERT_NE(record.find("activity=gra\n"), std::string::npos);
    for (const bool through_the_file : {false, true}) {
        TempFolder t;
        fs::create_directories(t.game());
        std::ofstream(t.game() / "zapis.txt", std::ios::binary) << record;
        Options o;
        const std::string file = std::string(SZKOLNE_SOURCE_DIR) + "/stories/szkolne-rpg.story";
        if (through_the_file) o.args = {"--story", file};
        Game g(SZKOLNE_BINARY, t.path, "", o);
        EXPECT_EQ(exit_code(g.wait()), 0);
        EXPECT_EQ(g.err(), through_the_file ? restored_from(file) : restored);
        const Parsed p = from_record(record);
        ASSERT_TRUE(p.kept) << p.why;
        EXPECT_EQ(g.out(), first_screen_of(record));
        EXPECT_TRUE(g.out().starts_with("Blok D\nZ tym bosem juz wygrales!\n")) << g.out();
    }
}

// The line a resumed game begins with is the story's, in its language
// whatever the computer's, and the command it gives starts that story afresh
// (quoted for a shell: its folder's name has blanks and a quote).
TEST(KeptGame, TheResumedLineGivesTheCommandThatStartsThisStoryAfresh) {
    TempFolder t;
    const fs::path folder = t.path / "my school's games";
    fs::create_directories(folder);
    const fs::path story = folder / "small.story";
    std::string english = school(true);
    english.replace(english.find("*welcome"), 0, "*language en\n*words\nresumed Your game goes on. To start afresh: {new_game}\n");
    std::ofstream(story) << english;
    const std::vector<std::string> args = {"--story", story.string()};
    Game first(SZKOLNE_BINARY, t.path, "1\n", {.args = args});  // the class selection is next
    EXPECT_EQ(exit_code(first.wait()), 0);

    Game again(SZKOLNE_TEST_CLOCK_BINARY, t.path, "", {.args = args});  // on a Polish computer (LANG=pl_PL)
    EXPECT_EQ(exit_code(again.wait()), 0);
    const std::string quoted = "'" + (folder / "small.story").string() + "'";
    const std::string command = "szkolne-rpg --story " + quoted.substr(0, quoted.find("school'") + 6) + "'\\''" +
                                quoted.substr(quoted.find("school'") + 7) + " --new";
    EXPECT_EQ(again.err(), "Your game goes on. To start afresh: " + command + "\n");
    EXPECT_TRUE(again.out().starts_with("Wybierz klase postaci! \n")) << again.out();

    // The command, as a shell reads it: this story from its menu, and its game the fresh one.
    Game afresh("/bin/sh", t.path, "",
                {.args = {"-c", std::string(SZKOLNE_BINARY) + command.substr(std::string("szkolne-rpg").size())}});
    EXPECT_EQ(exit_code(afresh.wait()), 0);
    EXPECT_TRUE(afresh.out().starts_with("Witaj w malej szkole!\n")) << afresh.out() << afresh.err();
    Game after(SZKOLNE_BINARY, t.path, "", {.args = args});
    EXPECT_EQ(exit_code(after.wait()), 0);
    EXPECT_TRUE(after.out().starts_with("Witaj w malej szkole!\n")) << after.out();
}

// A copy of the game's own story with a typo fixed in a scene is the game's
// own story still: its game is zapis.txt, whichever way it is started.
TEST(KeptGame, AnEditedCopyOfTheGamesOwnStoryKeepsItsGame) {
    TempFolder t;
    std::string text = read_file(fs::path(SZKOLNE_SOURCE_DIR) / "stories" / "szkolne-rpg.story");
    const std::string typo = "Okazuje sie ze cala";
    ASSERT_NE(text.find(typo), std::string::npos);
    text.replace(text.find(typo), typo.size(), "Okazuje sie, ze cala");  // the comma it lacked
    const fs::path copy = t.path / "szkolne-rpg.story";
    std::ofstream(copy, std::ios::binary) << text;

    Game own(SZKOLNE_BINARY, t.path, "1\n");  // the game's own, at its class selection
    EXPECT_EQ(exit_code(own.wait()), 0);
    Game edited(SZKOLNE_TEST_CLOCK_BINARY, t.path, "", {.args = {"--story", copy.string()}});
    EXPECT_EQ(exit_code(edited.wait()), 0);
    EXPECT_EQ(edited.err(), restored_from(copy));
    EXPECT_TRUE(edited.out().starts_with("Wybierz klase postaci! \n")) << edited.out();
    EXPECT_EQ(kept_files(t), (std::set<std::string>{"zapis.lock", "zapis.txt"}));
}

// Two stories whose names the version before made the same (their titles
// share their first 32 letters, and the rest was made to collide in the
// 32-bit hash) keep a game each. The version before's game under that name
// goes to the story it fits, never to the other; a game that says it is
// the other story's is left where it is, whatever its name.
TEST(KeptGame, StoriesWhoseEarlierNamesCollideKeepAGameEach) {
    TempFolder t;
    const std::string prefix = "Mala szkola imienia Jana Kowalskiego w Krakowie ";
    std::string ours_text = school(true), theirs_text = school(false);
    ours_text.replace(ours_text.find("Mala szkola"), 11, prefix + "A");
    const Story ours = *read_story(ours_text).story;
    Story theirs = *read_story(theirs_text).story;
    const auto title = colliding_title(prefix, theirs, old_hash(ours.title + old_map_part(ours)));
    ASSERT_TRUE(title);
    theirs_text.replace(theirs_text.find("Mala szkola"), 11, *title);
    theirs = *read_story(theirs_text).story;
    const std::string before = earlier_keep_names(ours)[0];
    ASSERT_EQ(earlier_keep_names(theirs)[0], before);
    const fs::path ours_file = t.path / "ours.story", theirs_file = t.path / "theirs.story";
    std::ofstream(ours_file) << ours_text;
    std::ofstream(theirs_file) << theirs_text;

    // The version before's game of ours: Sala's duel under way, which the other map has no teacher for.
    State st = fresh_state(ours);
    st.walka1 = false;
    st.wejsciex = false;
    st.hp = 20;
    st.dmg = 4;
    st.y = 2;
    st.ehp = 1;
    st.edmg = 2;
    const std::string duel = first_version(to_record(st, Activity::fight, ours));
    fs::create_directories(t.game());
    std::ofstream(t.game() / (before + ".txt"), std::ios::binary) << duel;

    Game theirs_first(SZKOLNE_BINARY, t.path, "1\n", {.args = {"--story", theirs_file.string()}});
    EXPECT_EQ(exit_code(theirs_first.wait()), 0);
    EXPECT_EQ(theirs_first.err(), "");
    EXPECT_EQ(read_file(t.game() / (before + ".txt")), duel) << "not theirs: left where it was";
    Game ours_next(SZKOLNE_TEST_CLOCK_BINARY, t.path, "", {.args = {"--story", ours_file.string()}});
    EXPECT_EQ(exit_code(ours_next.wait()), 0);
    EXPECT_EQ(ours_next.err(), restored_from(ours_file));
    EXPECT_TRUE(ours_next.out().starts_with("Rozpoczyna sie pojedynek!")) << ours_next.out();
    EXPECT_FALSE(fs::exists(t.game() / (before + ".txt")));
    const std::string ours_kept = read_file(t.game() / (keep_name(ours) + ".txt"));
    const std::string theirs_kept = read_file(t.game() / (keep_name(theirs) + ".txt"));
    EXPECT_NE(ours_kept.find("story=" + kept_id(ours) + "\n"), std::string::npos) << ours_kept;
    EXPECT_NE(theirs_kept.find("story=" + kept_id(theirs) + "\nactivity=klasa\n"), std::string::npos) << theirs_kept;

    // Their game where ours is kept: left alone, and ours plays without keeping.
    std::ofstream(t.game() / (keep_name(ours) + ".txt"), std::ios::binary) << theirs_kept;
    Game misplaced(SZKOLNE_BINARY, t.path, "1\n1\n", {.args = {"--story", ours_file.string()}});
    EXPECT_EQ(exit_code(misplaced.wait()), 0);
    EXPECT_EQ(misplaced.err(), "Zapisana tu gra nalezy do innej historii; grasz bez zapisywania.\n");
    EXPECT_TRUE(misplaced.out().starts_with("Witaj w malej szkole!")) << misplaced.out();
    EXPECT_EQ(read_file(t.game() / (keep_name(ours) + ".txt")), theirs_kept);
    for (const std::string& f : kept_files(t)) EXPECT_EQ(f.find(".bad-"), std::string::npos) << f;
}

// A fresh game played by the test build from piped input with `--seed`: what it told.
std::string replayed(const std::string& input, std::uint64_t with) {
    TempFolder t;
    Game g(SZKOLNE_TEST_CLOCK_BINARY, t.path, input, {.args = {"--new", "--seed", std::to_string(with)}});
    EXPECT_EQ(exit_code(g.wait()), 0) << g.err();
    return g.out();
}

// The blows dealt in a story, in order: its duels.
std::vector<std::string> blows_in(const std::string& story) {
    std::vector<std::string> blows;
    std::istringstream lines(story);
    for (std::string line; std::getline(lines, line);)
        if (line.find(" zadaje: ") != std::string::npos) blows.push_back(line);
    return blows;
}

// One seed and one input: the same game byte for byte on every run, and the
// game that the seed's sequence gives when played in-process.
TEST(Replay, OneSeedAndOneInputTellTheSameGameOnEveryRun) {
    const std::string input = long_game();
    const std::string first = replayed(input, seed);
    EXPECT_EQ(replayed(input, seed), first);

    ScriptedConsole con(input);
    draw_as_seeded(con);
    szkolne::Game g{{}, con};
    run(g, begin(g, true));
    EXPECT_EQ(first, con.output());
    EXPECT_GT(blows_in(first).size(), 100u);
}

// Two seeds, one input: the duels go differently.
TEST(Replay, TwoSeedsDealDifferentBlows) {
    const std::string input = long_game();
    const std::vector<std::string> one = blows_in(replayed(input, 1)), two = blows_in(replayed(input, 2));
    ASSERT_FALSE(one.empty());
    ASSERT_FALSE(two.empty());
    EXPECT_NE(one, two);
}

// SIGKILL at hundreds of random moments over a whole game: after each, the
// record on disk is whole, passes its checksum, is one the game stored at a
// hand-over, and the next run goes on from it.
TEST(KillAtAnyInstant, LeavesAWholeRecordOfAHandOverAndTheNextRunStartsThere) {
    const std::string input = long_game();
    const std::vector<std::string> expected = records_of(input);
    ASSERT_GT(expected.size(), 80u);
    const std::set<std::string> handovers(expected.begin(), expected.end());

    // Whole runs first: the same records, and how long a game takes (the
    // quickest of three, so that kills do not fall past the end of a game
    // that a busy machine slowed down once).
    auto span = std::chrono::steady_clock::duration::max();
    for (int run = 0; run < 3; ++run) {
        TempFolder whole;
        const auto t0 = std::chrono::steady_clock::now();
        Game g(SZKOLNE_TEST_CLOCK_BINARY, whole.path, input, {.args = seeded});
        ASSERT_EQ(exit_code(g.wait()), 0) << g.err();
        span = std::min(span, std::chrono::steady_clock::now() - t0);
        EXPECT_EQ(read_file(whole.game() / "zapis.txt"), expected.back());
    }

    std::mt19937 pick(seed);
    std::uniform_int_distribution<long> when(0, std::chrono::duration_cast<std::chrono::microseconds>(span).count());
    const int kills = 300;
    int mid_game = 0;
    std::set<std::string> landed_on;
    for (int k = 0; k < kills; ++k) {
        TempFolder t;
        Game victim(SZKOLNE_TEST_CLOCK_BINARY, t.path, input, {.args = seeded});
        std::this_thread::sleep_for(std::chrono::microseconds(when(pick)));
        ::kill(victim.pid(), SIGKILL);
        victim.wait();
        const fs::path record = t.game() / "zapis.txt";
        if (!fs::exists(record)) continue;  // killed before the first record was in place
        const std::string kept = read_file(record);
        const Parsed parsed = from_record(kept);
        ASSERT_TRUE(parsed.kept) << "kill " << k << ": " << parsed.why << "\n" << kept;
        ASSERT_TRUE(handovers.count(kept)) << "kill " << k << ": not a hand-over the game passed\n" << kept;
        landed_on.insert(kept);
        mid_game += kept != expected.back();

        Game next(SZKOLNE_TEST_CLOCK_BINARY, t.path, "", {.args = seeded});
        ASSERT_EQ(exit_code(next.wait()), 0);
        EXPECT_EQ(next.err(), restored) << "kill " << k;
        EXPECT_EQ(next.out(), first_screen_of(kept)) << "kill " << k << "\n" << kept;
    }
    // The kills were spread over the game, not all at its start or end.
    EXPECT_GT(mid_game, kills / 3);
    EXPECT_GT(landed_on.size(), 30u);
}

// On a terminal: the window closed (SIGHUP) at a turn, and the next run is at that turn.
TEST(KeptGame, AGameClosedBySighupAtATurnStartsThereAgain) {
    TempFolder t;
    {
        PtySession s(SZKOLNE_TEST_CLOCK_BINARY, {.args = seeded, .state_home = t.path.string()});
        ASSERT_TRUE(s.expect("3. O grze", 5s));
        s.send("1\n1\n");
        ASSERT_TRUE(s.expect("Gdzie chcesz isc?", 5s));
        s.send("NORTH\n");
        ASSERT_TRUE(s.expect("Z tym bosem juz wygrales!", 10s)) << s.output();
        const std::size_t after = s.output().rfind("Z tym bosem");
        ASSERT_TRUE(s.expect("Gdzie chcesz isc?", 5s, after));
        s.signal(SIGHUP);
        ASSERT_TRUE(s.wait_exit(5s));
    }
    const Parsed kept = from_record(read_file(t.game() / "zapis.txt"));
    ASSERT_TRUE(kept.kept) << kept.why;
    EXPECT_EQ(kept.kept->next, Activity::gra);
    EXPECT_EQ(kept.kept->st.y, 2);  // Korytarz
    {
        PtySession s(SZKOLNE_TEST_CLOCK_BINARY, {.args = seeded, .state_home = t.path.string()});
        ASSERT_TRUE(s.expect("Wczytano zapisana gre.", 5s));
        ASSERT_TRUE(s.expect("Korytarz\r\nZ tym bosem juz wygrales!", 5s)) << s.output();
        ASSERT_TRUE(s.expect("Gdzie chcesz isc?", 5s));
    }
}

}  // namespace
}  // namespace szkolne::test
