// The studio's story: a story file, read by the same reader as `szkolne-rpg --check`, its pack for publishing, and that pack read back for play.
#include <cstddef>
#include <string>
#include <utility>

#include "console/language.hpp"
#include "story/file.hpp"
#include "story/story.hpp"
#include "story/pack.hpp"
#include "story/words.hpp"
#include "story/page_words.hpp"
#include "platform/browser_story.hpp"

extern "C" {
// One problem of the story, at its line and column (1: a warning).
SZKOLNE_FROM_PAGE(problem) void page_problem(int line, int column, const char* message, int warning);
}

// Reads the page's story file, telling the page every problem (in Polish, or
// English), and keeps it for play when it can be played. Returns its title
// (freed by the page), or null for a story with errors.
extern "C" EMSCRIPTEN_KEEPALIVE char* szkolne_story(int polish) {
    szkolne::set_speech({polish != 0 ? szkolne::Language::polish : szkolne::Language::english, true});
    return szkolne::keep_page_story([](std::string_view bytes) {
        szkolne::Reading r = szkolne::read_story(bytes);
        for (const szkolne::Problem& p : r.problems) page_problem(p.line, p.column, p.message.c_str(), p.warning ? 1 : 0);
        return std::move(r.story);
    });
}

// Reads the page's story as a pack (what szkolne_pack gave for a story that
// checked clean) and keeps it for play, as the players' page does: the play
// pane's games never run the reader, which the check's worker runs. Returns
// its title (freed by the page), or null.
extern "C" EMSCRIPTEN_KEEPALIVE char* szkolne_unpack() {
    return szkolne::keep_page_story([](std::string_view bytes) { return szkolne::unpack(bytes); });
}

// The story last read, packed as the players' page carries it (freed by the
// page); null when it had errors.
extern "C" EMSCRIPTEN_KEEPALIVE char* szkolne_pack() {
    return szkolne::played_story ? szkolne::page_string(szkolne::pack(*szkolne::played_story)) : nullptr;
}

// What a players' page keeps the game of the story last read under (freed
// by the page), as the terminal names its file (see keep_name()): a line
// with its key, one with the story's kept_id() (whose game its records say
// they are: the players' wasm is given it rather than compute it), then one
// for each key earlier versions kept it under, which the page takes a game
// of this story over from. Null when it had errors.
extern "C" EMSCRIPTEN_KEEPALIVE char* szkolne_kept_key() {
    if (!szkolne::played_story) return nullptr;
    const szkolne::Story& story = *szkolne::played_story;
    std::string keys = szkolne::keep_name(story, szkolne::KeptIn::page) + "\n" + szkolne::kept_id(story);
    for (const std::string& earlier : szkolne::earlier_keep_names(story, szkolne::KeptIn::page)) keys += "\n" + earlier;
    return szkolne::page_string(keys);
}

// Every word a story may give under `*words`, a line each: its name, its
// default (a page word's for Polish and for any other language) and its placeholders (blank-separated), apart by tabs (freed by the
// page). The studio's editor offers them by name, from the game's own table.
extern "C" EMSCRIPTEN_KEEPALIVE char* szkolne_words() {
    std::string lines;
    for (std::size_t i = 0; i < szkolne::word_count; ++i) {
        const szkolne::WordInfo& w = szkolne::word_info(static_cast<szkolne::Word>(i));
        lines.append(w.name).append(1, '\t').append(w.text).append(1, '\t').append(w.placeholders).append(1, '\n');
    }
    // The page's own words have a default for each language the game speaks.
    for (const szkolne::PageWordInfo& w : szkolne::page_word_table())
        lines.append(w.name).append("\tpl: ").append(w.polish).append(" | en: ").append(w.english).append(1, '\t')
            .append(w.placeholders).append(1, '\n');
    return szkolne::page_string(lines);
}

// Every command's keyword, a line each (freed by the page): the studio's
// editor completes commands from the reader's own table.
extern "C" EMSCRIPTEN_KEEPALIVE char* szkolne_keywords() {
    std::string lines;
    for (const std::string_view k : szkolne::story_keywords()) lines.append(k).append(1, '\n');
    return szkolne::page_string(lines);
}

// The words of a players' page for the story last read (freed by the page),
// as JSON: its language, its compass words and every page word by its name,
// the story's own text or its language's default, placeholders filled. Null
// when it had errors.
extern "C" EMSCRIPTEN_KEEPALIVE char* szkolne_page_words() {
    if (!szkolne::played_story) return nullptr;
    const szkolne::Story& story = *szkolne::played_story;
    std::string out = "{\"language\":" + szkolne::json_text(story.language);
    for (const szkolne::Word w : {szkolne::Word::north, szkolne::Word::south, szkolne::Word::east, szkolne::Word::west})
        out += ",\"" + std::string(szkolne::word_info(w).name) + "\":" + szkolne::json_text(szkolne::compass_typed(w, story.word(w), false));
    const auto table = szkolne::page_word_table();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::string text = szkolne::fill(szkolne::page_word(story, i), {{"title", story.title}, {"welcome", story.welcome}});
        out += ",\"" + std::string(table[i].name) + "\":" + szkolne::json_text(text);
    }
    return szkolne::page_string(out + "}");
}
