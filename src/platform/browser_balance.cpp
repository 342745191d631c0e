// The studio's balance panel: each duel of the story last read, exactly, as `szkolne-rpg --balance` tells it, for the page as JSON.
#include <string>
#include <string_view>

#include "game/balance.hpp"
#include "platform/browser_story.hpp"

namespace {

// A name as a JSON string: the story's names are one line of UTF-8, but may hold quotes.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            out += ' ';
            continue;
        }
        out += c;
    }
    return out + "\"";
}

std::string side(std::string_view name, int hp, int dmg) {
    return "{\"name\":" + quoted(name) + ",\"hp\":" + std::to_string(hp) + ",\"dmg\":" + std::to_string(dmg) + "}";
}

}  // namespace

// Every class against every teacher of the story last read (freed by the
// page): { complete, classes: [{ name, hp, dmg }], teachers: [...], odds:
// [class][teacher] }, each duel's figures as the terminal prints them (and
// its chance as a number), { endless } or, past the time allowed, {}.
// Null when the story had errors.
extern "C" EMSCRIPTEN_KEEPALIVE char* szkolne_balance() {
    if (!szkolne::played_story) return nullptr;
    const szkolne::Story& story = *szkolne::played_story;
    const szkolne::DuelTable table = szkolne::duel_table(story);
    std::string out = std::string("{\"complete\":") + (table.complete ? "true" : "false") + ",\"classes\":[";
    for (std::size_t c = 0; c < story.classes.size(); ++c)
        out += (c ? "," : "") + side(story.classes[c].name, story.classes[c].hp, story.classes[c].dmg);
    out += "],\"teachers\":[";
    for (std::size_t j = 0; j < table.teachers.size(); ++j) {
        const szkolne::Place& p = story.places[table.teachers[j]];
        out += (j ? "," : "") + side(p.name, p.hp, p.dmg);
    }
    out += "],\"odds\":[";
    for (std::size_t c = 0; c < table.odds.size(); ++c) {
        out += c ? ",[" : "[";
        for (std::size_t j = 0; j < table.odds[c].size(); ++j) {
            const szkolne::DuelOdds& o = table.odds[c][j];
            out += j ? "," : "";
            if (!o.computed) out += "{}";
            else if (o.endless) out += "{\"endless\":true}";
            else
                out += "{\"win\":" + szkolne::fixed(o.win, 6) + ",\"chance\":\"" + szkolne::fixed(o.win, 4) +
                       "\",\"exchanges\":\"" + szkolne::fixed(o.exchanges, 2) + "\",\"length\":\"" +
                       szkolne::minutes_seconds(o.ms) + "\"}";
        }
        out += "]";
    }
    return szkolne::page_string(out + "]}");
}
