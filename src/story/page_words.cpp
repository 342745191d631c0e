// The players' page's own words (its controls), which a story's `*words` may give like the engine's.
#include "story/page_words.hpp"

#include <array>

#include "story/words.hpp"

namespace szkolne {

namespace {

// Every text of the players' page that is not the game's: what it shows,
// what a screen reader says of its parts, and what page.js tells the game.
// Polish as the page has always said it; English for any other language.
constexpr std::array<PageWordInfo, page_word_count> page_table{{
    {"page_speed", "Tempo tekstu", "Text speed", ""},
    {"page_speed_normal", "Zwykłe", "Normal", ""},
    {"page_speed_fast", "Szybkie", "Fast", ""},
    {"page_speed_instant", "Od razu", "Instant", ""},
    {"page_new_game", "Nowa gra", "New game", ""},
    {"page_new_game_confirm", "Zacząć nową grę? Zapisana gra zostanie zastąpiona.",
     "Start a new game? The saved game will be replaced.", ""},
    {"page_cancel", "Anuluj", "Cancel", ""},
    {"page_transcript", "Przebieg gry", "The game so far", ""},
    {"page_answer", "Twoja odpowiedź", "Your answer", ""},
    {"page_keys", "Przyciski ruchu i wyboru", "Movement and choice buttons", ""},
    {"page_enter", "Enter", "Enter", ""},
    {"page_failed_load", "Nie udało się wczytać gry. Sprawdź połączenie i spróbuj jeszcze raz.",
     "The game could not be loaded. Check the connection and try again.", ""},
    {"page_failed_start", "Nie udało się uruchomić gry.", "The game could not be started.", ""},
    {"page_retry", "Spróbuj ponownie", "Try again", ""},
    {"page_ended", "Koniec gry.", "The end.", ""},
    {"page_again", "Zagraj jeszcze raz", "Play again", ""},
    // Said inside the game's notices about its kept game (page.js).
    {"page_no_storage", "pamięć przeglądarki jest niedostępna", "the browser's storage is out of reach", ""},
    {"page_storage_full", "brak miejsca w pamięci przeglądarki", "no room left in the browser's storage", ""},
    {"page_elsewhere", "gra jest otwarta w innym oknie", "the game is open in another window", ""},
    {"page_fresh_hint", "przycisk Nowa gra", "the New game button", ""},
    // The page's description for search engines and links, but on the
    // game's own story's page, which has its own.
    {"page_description", "{welcome}", "{welcome}", "title welcome"},
}};
static_assert(!page_table.back().name.empty(), "a row for every page word");

}  // namespace

std::span<const PageWordInfo> page_word_table() { return page_table; }

bool is_language_tag(std::string_view tag) {
    if (tag.size() > 35) return false;
    bool first = true;
    for (std::size_t from = 0;; first = false) {
        const std::size_t dash = tag.find('-', from);
        const std::string_view part = tag.substr(from, dash == std::string_view::npos ? std::string_view::npos : dash - from);
        const bool fits = first ? part.size() >= 2 && part.size() <= 3 : !part.empty() && part.size() <= 8;
        if (!fits) return false;
        for (const char c : part) {
            const bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z', digit = c >= '0' && c <= '9';
            if (!letter && (first || !digit)) return false;
        }
        if (dash == std::string_view::npos) return true;
        from = dash + 1;
    }
}

Language page_language(std::string_view tag) {
    std::string primary(tag.substr(0, tag.find('-')));
    for (char& c : primary) c = static_cast<char>(c | 0x20);
    return primary == "pl" || primary == "pol" ? Language::polish : Language::english;
}

std::string_view page_word(const Story& story, std::size_t index) {
    for (const auto& [given, text] : story.page_words)
        if (given == index) return text;
    const PageWordInfo& info = page_table[index];
    return page_language(story.language) == Language::polish ? info.polish : info.english;
}

}  // namespace szkolne
