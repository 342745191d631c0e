// Program start: the command line first, then the story, then the kept game (or a fresh one) on the real terminal.
#include <cstdio>
#include <optional>

#include "console/cli.hpp"
#include "console/text.hpp"
#include "game/balance.hpp"
#include "game/check.hpp"
#include "game/game.hpp"
#include "story/file.hpp"
#include "platform/file_io.hpp"
#include "platform/terminal.hpp"

namespace {

// A story file by the name the player gave, whatever letters it has. The
// messages say the name with its control characters made visible: a file
// received may be named to rewrite the terminal's line.
szkolne::StoryFile story_file(const std::string& path) {
    return szkolne::read_story_file(szkolne::open_to_read(path), szkolne::visible(path));
}

// Output that could not be written is status 1, as the help says.
int answer(const std::string& out, const std::string& err, int status) {
    const bool written = szkolne::print(stdout, out);
    szkolne::print(stderr, err);
    return written && std::fflush(stdout) == 0 ? status : 1;
}

}  // namespace

int main(int argc, char** argv) {
    szkolne::set_speech(szkolne::platform_speech());
    const std::vector<std::string> words = szkolne::program_arguments(argc, argv);
    const std::vector<std::string_view> args(words.begin(), words.end());
    szkolne::Start start;
    if (const auto a = szkolne::command_line(args, start)) return answer(a->out, a->err, a->status);
    if (start.check) {
        const auto c = szkolne::check_story(szkolne::visible(*start.check), story_file(*start.check));
        return answer(c.out, c.err, c.status);
    }
    if (start.balance) {
        const auto c = szkolne::balance_story(szkolne::visible(*start.balance), story_file(*start.balance), start.runs,
                                              start.seed.value_or(szkolne::fresh_seed()),
                                              start.answers ? std::optional<double>(*start.answers / 100.0) : std::nullopt);
        return answer(c.out, c.err, c.status);
    }
    // A story of the player's own, or the game's; one with errors is refused before anything is kept.
    std::optional<szkolne::Story> own;
    if (start.story) {
        const szkolne::StoryFile file = story_file(*start.story);
        if (file.bytes && *file.bytes != szkolne::builtin_story_text()) {
            szkolne::Reading r = szkolne::read_story(*file.bytes);
            if (!r.story) return answer({}, szkolne::describe(szkolne::visible(*start.story), r.problems), 2);
            own = std::move(*r.story);
        } else if (!file.bytes) {
            return answer({}, "szkolne-rpg: " + file.why + "\n", 2);
        }
    }
    const szkolne::Story& story = own ? *own : szkolne::builtin_story();
    const auto console = szkolne::make_terminal(start.seed);
    console->typing = szkolne::settle_typing(*szkolne::make_settings(), *console, start);
    const auto storage = szkolne::make_storage(story, start.story);
    szkolne::Game game{szkolne::fresh_state(story), *console, 0, storage.get(), {}, story};
    const szkolne::Activity first = szkolne::begin(game, start.fresh);
    return szkolne::run(game, first);
}
