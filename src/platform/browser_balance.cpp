// The studio's balance panel: the page's story weighed as `szkolne-rpg --balance` weighs it (each duel exactly, and seeded playthroughs), for the page as JSON.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/language.hpp"
#include "game/balance.hpp"
#include "platform/browser_story.hpp"

namespace {

using szkolne::json_text;

std::string side(std::string_view name, int hp, int dmg) {
    return "{\"name\":" + json_text(name) + ",\"hp\":" + std::to_string(hp) + ",\"dmg\":" + std::to_string(dmg) + "}";
}

std::string odds(const szkolne::DuelOdds& o) {
    if (!o.computed) return "{}";
    if (o.endless) return "{\"endless\":true}";
    return "{\"win\":" + szkolne::fixed(o.win, 6) + ",\"chance\":\"" + szkolne::fixed(o.win, 4) + "\",\"exchanges\":\"" +
           szkolne::fixed(o.exchanges, 2) + "\",\"length\":\"" + szkolne::minutes_seconds(o.ms) + "\"}";
}

// [class][teacher]
std::string grid(const std::vector<std::vector<szkolne::DuelOdds>>& table) {
    std::string out = "[";
    for (std::size_t c = 0; c < table.size(); ++c) {
        out += c ? ",[" : "[";
        for (std::size_t j = 0; j < table[c].size(); ++j) out += (j ? "," : "") + odds(table[c][j]);
        out += "]";
    }
    return out + "]";
}

std::string duels(const szkolne::Story& story, const szkolne::DuelTable& table) {
    std::string out = std::string("{\"complete\":") + (table.complete ? "true" : "false") + ",\"classes\":[";
    for (std::size_t c = 0; c < story.classes.size(); ++c)
        out += (c ? "," : "") + side(story.classes[c].name, story.classes[c].hp, story.classes[c].dmg);
    out += "],\"teachers\":[";
    for (std::size_t j = 0; j < table.teachers.size(); ++j) {
        const szkolne::Place& p = story.places[table.teachers[j]];
        out += (j ? "," : "") + side(szkolne::teacher_label(p), p.hp, p.dmg);
        out.back() = ',';
        out += "\"questions\":" + std::to_string(p.questions.size()) + "}";
    }
    out += "],\"odds\":" + grid(table.odds) + ",\"chances\":[";
    for (std::size_t k = 0; k < table.chances.size(); ++k)
        out += (k ? ",\"" : "\"") + szkolne::fixed(100 * table.chances[k], 0) + "%\"";
    out += "],\"asked\":[";
    for (std::size_t k = 0; k < table.asked.size(); ++k) out += (k ? "," : "") + grid(table.asked[k]);
    return out + "]}";
}

// The story's problems as `--check` gives them, the duels' warnings among them.
std::string problems(const szkolne::Reading& r, const szkolne::DuelTable& table) {
    std::vector<szkolne::Problem> all = r.problems;
    szkolne::add_balance_warnings(all, r, table);
    std::string out = "[";
    for (std::size_t i = 0; i < all.size(); ++i)
        out += std::string(i ? "," : "") + "{\"line\":" + std::to_string(all[i].line) + ",\"column\":" +
               std::to_string(all[i].column) + ",\"message\":" + szkolne::json_text(all[i].message) +
               ",\"warning\":" + (all[i].warning ? "true" : "false") + "}";
    return out + "]";
}

std::string playthroughs(const szkolne::Story& story, const szkolne::Sources& sources, int runs, std::uint64_t seed) {
    const szkolne::Playthroughs plays = szkolne::play_many(story, runs, seed);
    const std::vector<std::size_t> endings = szkolne::reachable_endings(story);
    const auto n = [](auto v) { return std::to_string(v); };
    std::string out = "{\"seed\":\"" + n(plays.seed) + "\",\"runs\":" + n(plays.runs) + ",\"played\":" + n(plays.played) +
                      ",\"unfinished\":" + n(plays.unfinished) + ",\"classes\":[";
    for (std::size_t c = 0; c < plays.classes.size(); ++c) {
        const szkolne::ClassFigures& f = plays.classes[c];
        out += std::string(c ? "," : "") + "{\"name\":" + json_text(story.classes[c].name) + ",\"runs\":" + n(f.runs) +
               ",\"unbeaten\":\"" + szkolne::percent(f.unbeaten, f.runs) + "\",\"defeats\":[" + n(f.defeats_median) + "," +
               n(f.defeats_worst_tenth) + "],\"minutes\":[\"" + szkolne::fixed(f.minutes_median, 1) + "\",\"" +
               szkolne::fixed(f.minutes_longest_tenth, 1) + "\"],\"falls\":[";
        for (std::size_t j = 0; j < f.teachers.size(); ++j) {
            const szkolne::ClassFigures::AtTeacher& t = f.teachers[j];
            out += std::string(j ? "," : "") + "{\"lost\":\"" + szkolne::percent(t.lost, f.runs) + "\"";
            if (t.fought > 0) out += ",\"hp\":[" + n(t.hp_median) + "," + n(t.hp_lowest_tenth) + "]";
            out += "}";
        }
        // The endings it reached, as the terminal lists them, and how many others there are.
        out += "],\"endings\":[";
        bool first = true;
        int others = 0;
        for (const std::size_t s : endings) {
            if (f.endings[s] == 0) {
                ++others;
                continue;
            }
            out += std::string(first ? "" : ",") + "{\"name\":" + json_text(story.finale[s].name) + ",\"line\":" +
                   n(story.finale[s].line) + ",\"share\":\"" + szkolne::percent(f.endings[s], f.runs) + "\"}";
            first = false;
        }
        out += "],\"otherEndings\":" + n(others) + "}";
    }
    // The first unseen lines, as many as the terminal lists, and how many more.
    out += "],\"unseen\":[";
    const std::vector<int> unseen = szkolne::unseen_lines(story, sources, plays);
    const std::size_t listed = std::min(unseen.size(), szkolne::listed_problems);
    for (std::size_t i = 0; i < listed; ++i) out += (i ? "," : "") + n(unseen[i]);
    return out + "],\"unseenMore\":" + n(unseen.size() - listed) + "}";
}

}  // namespace

// The page's story weighed (freed by the page): with no `runs`, { duels: {
// complete, classes: [{ name, hp, dmg }], teachers: [{ name, hp, dmg,
// questions }], odds: [class][teacher], chances: ["50%", ...], asked:
// [chance][class][teacher] }, problems }, each duel's figures as the
// terminal prints them (and its chance as a number), { endless } or, past
// the work allowed, {}; a teacher who asks has its question duel in `asked`,
// for a pupil right that often, and in `odds` for the first of the chances;
// and every problem ({ line, column, message, warning }, in Polish when
// `polish`, else in English) as `--check` lists them, its duels' warnings too;
// otherwise { plays }: `runs` playthroughs from `seed`, per class (with
// `falls`, per teacher: the share lost there and the health they arrived
// with, median and lowest tenth), and the lines none showed, which take far
// longer. Null when the story has errors.
extern "C" EMSCRIPTEN_KEEPALIVE char* szkolne_balance(int runs, unsigned seed, int polish) {
    szkolne::set_speech({polish != 0 ? szkolne::Language::polish : szkolne::Language::english, true});
    int size = 0;
    char* bytes = page_story(&size);
    const szkolne::Reading r = szkolne::read_story(std::string_view(bytes, static_cast<std::size_t>(size)));
    std::free(bytes);
    if (!r.story) return nullptr;
    if (runs == 0) {
        const szkolne::DuelTable table = szkolne::duel_table(*r.story);
        return szkolne::page_string("{\"duels\":" + duels(*r.story, table) + ",\"problems\":" + problems(r, table) + "}");
    }
    return szkolne::page_string("{\"plays\":" + playthroughs(*r.story, r.sources, runs, seed) + "}");
}
