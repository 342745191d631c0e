// The real binary given a settings file, a kept game and a story's file name made to act on the
// terminal (escapes, BEL, C1 controls, a direction override): what it quotes of them shows, never acts.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "game/record.hpp"
#include "controls.hpp"
#include "param_names.hpp"
#include "pty_session.hpp"

namespace szkolne::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A window title, a C1 CSI in UTF-8 and as a raw byte, a direction
// override, a line separator, and a clipboard write: 32 bytes in all.
const std::string hostile = "\x1b]0;PWNED\x07\xc2\x9b\x9b\u202E\u2028\x1b]52;c;YQ==\x07";
const std::string hostile_shown = "\\x1b]0;PWNED\\x07\\u009b\\x9b\\u202e\\u2028\\x1b]52;c;YQ==\\x07";

// A folder of the test's own for the game's files and the story, removed at the end.
struct OwnFolder {
    fs::path path;
    OwnFolder() {
        std::string tmpl = (fs::temp_directory_path() / "szkolne-hostile-XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
        fs::create_directories(path / "szkolne-rpg");
    }
    ~OwnFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    void write(const fs::path& file, const std::string& bytes) const { std::ofstream(file, std::ios::binary) << bytes; }
};

struct FileCase {
    const char* name;
    // Puts the hostile file in place; the arguments to start the game with.
    std::function<std::vector<std::string>(const OwnFolder&)> make;
    bool plays;  // a game starts (left at its menu); otherwise the command answers and exits
    // What is shown of the hostile bytes: the name, or its quote, made visible.
    std::string shown;
};

class HostileFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(HostileFile, IsQuotedWithItsControlCharactersShown) {
    const FileCase& c = GetParam();
    OwnFolder folder;
    const std::vector<std::string> args = c.make(folder);
    PtySession s(SZKOLNE_BINARY, {.stdout_is_pipe = !c.plays, .args = args, .state_home = folder.path.string()});
    if (c.plays) {
        ASSERT_TRUE(s.expect("3. O grze \r\n", 10s)) << s.output();
        EXPECT_EQ(s.leave(10s), 0);
    } else {
        ASSERT_TRUE(s.wait_exit(10s));
        s.read_then_close_stdout(1 << 20, 1s);
    }
    const std::string screen = s.output() + s.piped_output();
    EXPECT_NE(screen.find(c.shown), std::string::npos) << screen;
    EXPECT_EQ(acting_character(screen, clear_sequence), "");
}

// A record the game keeps, with a line of the hostile name put after its
// first, and the checksum made anew: read, it stops at that field.
std::string kept_game_with_a_hostile_field() {
    const std::string kept = to_record(fresh_state(builtin_story()), Activity::menu);
    const std::size_t first = kept.find('\n') + 1, last = kept.rfind("checksum=");
    const std::string body = kept.substr(0, first) + hostile.substr(0, hostile.find('=')) + "=1\n" +
                             kept.substr(first, last - first);
    return body + "checksum=" + hex32(crc32(body)) + "\n";
}

// A story whose first line quotes the hostile text as a keyword, under a name that holds it too.
std::string hostile_story(const OwnFolder& f) {
    const fs::path story = f.path / ("a" + hostile + ".story");
    f.write(story, "*" + hostile + "\n");
    return story.string();
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileFile,
    ::testing::Values(
        FileCase{"settings_file",
                 [](const OwnFolder& f) {
                     f.write(f.path / "szkolne-rpg" / "ustawienia.txt", "szkolne-rpg-ustawienia=1\n" + hostile + "\n");
                     return std::vector<std::string>{};
                 },
                 true, hostile_shown},
        FileCase{"kept_game",
                 [](const OwnFolder& f) {
                     f.write(f.path / "szkolne-rpg" / "zapis.txt", kept_game_with_a_hostile_field());
                     return std::vector<std::string>{};
                 },
                 true, hostile_shown.substr(0, hostile_shown.find('='))},
        FileCase{"check", [](const OwnFolder& f) { return std::vector<std::string>{"--check", hostile_story(f)}; },
                 false, "a" + hostile_shown + ".story:1:"},
        // Story text may hold a direction override or a line separator, but a message quotes it visibly.
        FileCase{"story_text_in_a_message",
                 [](const OwnFolder& f) {
                     f.write(f.path / "s.story", "*ab\u202Ecd\u2028ef\n");
                     return std::vector<std::string>{"--check", (f.path / "s.story").string()};
                 },
                 false, "'*ab\\u202ecd\\u2028ef'"},
        FileCase{"balance", [](const OwnFolder& f) { return std::vector<std::string>{"--balance", hostile_story(f)}; },
                 false, "a" + hostile_shown + ".story:1:"},
        FileCase{"story", [](const OwnFolder& f) { return std::vector<std::string>{"--story", hostile_story(f)}; },
                 false, "a" + hostile_shown + ".story:1:"},
        FileCase{"story_not_there",
                 [](const OwnFolder& f) {
                     return std::vector<std::string>{"--story", (f.path / (hostile + ".story")).string()};
                 },
                 false, hostile_shown + ".story"}),
    NAMED_BY(p.name));

}  // namespace
}  // namespace szkolne::test
