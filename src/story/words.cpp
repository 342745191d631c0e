// The engine's words and their defaults: the game's own texts, exactly as it has always said them.
#include "story/words.hpp"

#include <array>

#include "console/language.hpp"

namespace szkolne {

namespace {

// In the order of enum Word.
constexpr std::array<WordInfo, word_count> table{{
    {"menu_start", "1. Start gry! ", ""},
    {"menu_quit", "2. Wyjscie z gry! ", ""},
    {"menu_about", "3. O grze ", ""},
    {"no_option", "Nie ma takiej opcji!", ""},
    {"farewell", "Gra zostanie wylaczona! ", ""},
    {"about_back", "Kliknij enter, by wrocic do menu: ", ""},
    {"choose_class", "Wybierz klase postaci! ", ""},
    {"class_item", "{number}. {class}", "number class hp dmg"},
    {"no_class", "Nie ma takiej klasy", ""},
    {"nothing_there", "Tam nic nie ma!", "x y"},
    {"go_back", "Wroc do poprzedniej lokacji!", "x y"},
    {"already_won", "Z tym bosem juz wygrales!", "place teacher"},
    {"locked", "Musisz pokonac reszte przeciwnikow, by zmierzyc sie z tym bosem!!!", "place"},
    {"position", " >> Twoja pozycja na mapie: X:{x}Y:{y} <<", "x y place"},
    {"status", " >> ZDROWIE: {hp} || OBRAZENIA: {dmg} || Poziom: {level} || Doswiadczenie: {exp}/{next} <<",
     "hp dmg level exp next"},
    {"where", "Gdzie chcesz isc?", ""},
    {"north", "NORTH", ""},
    {"south", "SOUTH", ""},
    {"east", "EAST", ""},
    {"west", "WEST", ""},
    {"no_command", "Nie ma takiego polecenia!", ""},
    {"duel_begins", "Rozpoczyna sie pojedynek!", "place teacher teacher_hp teacher_dmg"},
    {"duel_player",
     " >> ZDROWIE GRACZA: {hp} || OBRAZENIA: {dmg} || Poziom: {level} || Doswiadczenie: {exp}/{next} <<",
     "hp dmg level exp next"},
    {"duel_teacher", " >> ZDROWIE PRZECIWNIKA: {teacher_hp} || OBRAZENIA: {teacher_dmg} << ",
     "teacher teacher_hp teacher_dmg"},
    {"player_blow", "Gracz zadaje: {blow}", "blow teacher"},
    {"teacher_blow", "Przeciwnik zadaje: {blow}", "blow teacher"},
    {"defeat", "Niestety poleglec w walce :(", "teacher"},
    {"try_again", "Sprobuj jeszcze raz od nowa!", ""},
    {"victory_frame", "/////////////////////////////////////////////////////////////////", ""},
    {"victory", "Gratulacje! Pokonales bosa, zostaniesz terez przeniesiony do gry", "teacher place"},
    {"question_number", "Pytanie {number}:", "number teacher"},
    {"option_item", "{number}) {option}", "number option"},
    {"answer_right", "Dobrze!", ""},
    {"answer_wrong", "Zle.", ""},
    {"right_answer", "Poprawna odpowiedz: {answer}", "answer"},
    {"resumed", "Wczytano zapisana gre. Nowa gra od zera: {new_game}", "new_game"},
}};

// The defaults alone, drawn from the table while compiling: the players'
// page plays packed stories and needs no name, so its build keeps only these.
constexpr auto defaults = [] {
    std::array<std::string_view, word_count> texts{};
    for (std::size_t i = 0; i < word_count; ++i) texts[i] = table[i].text;
    return texts;
}();

}  // namespace

// The enum value is the row number, with no range check, so a new word must go in the same place
// in the enum and in the table; otherwise words answer with each other's texts. `menu_start` is 0
// and reads the first row.
const WordInfo& word_info(Word w) { return table[static_cast<std::size_t>(w)]; }

// Reads the array built while compiling instead of going through word_info(), so a caller that
// needs the default alone does not refer to the names and placeholders.
std::string_view word_default(Word w) { return defaults[static_cast<std::size_t>(w)]; }

// A plain scan for the exact name, letter case included. Casting the row number back to a Word
// relies on the same shared order as word_info().
std::optional<Word> word_named(std::string_view name) {
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].name == name) return static_cast<Word>(i);
    return std::nullopt;
}

std::optional<std::size_t> page_word_named(std::string_view name) {
    const std::span<const PageWordInfo> page = page_word_table();
    for (std::size_t i = 0; i < page.size(); ++i)
        if (page[i].name == name) return i;
    return std::nullopt;
}

// The prefix alone picks the table: an unknown `page_` name gives nothing at once and is not
// looked up among the engine's words.
std::optional<WordRef> any_word_named(std::string_view name) {
    if (name.starts_with("page_")) {
        if (const auto i = page_word_named(name)) return WordRef{true, *i};
        return std::nullopt;
    }
    if (const auto w = word_named(name)) return WordRef{false, static_cast<std::size_t>(*w)};
    return std::nullopt;
}

std::string_view placeholders_of(WordRef w) {
    return w.page ? page_word_table()[w.index].placeholders : word_info(static_cast<Word>(w.index)).placeholders;
}

// Compares whole names, not parts of them: `teacher` is not found in "teacher_hp teacher_dmg". An
// empty list holds nothing.
bool in_placeholders(std::string_view list, std::string_view placeholder) {
    while (!list.empty()) {
        const std::size_t blank = list.find(' ');
        if (list.substr(0, blank) == placeholder) return true;
        // Drops the name just compared and its blank. With "hp dmg", the first pass compares "hp"
        // and leaves "dmg"; the second finds no blank, compares all of "dmg" and leaves an empty
        // list, which ends the loop.
        list = blank == std::string_view::npos ? std::string_view{} : list.substr(blank + 1);
    }
    return false;
}

// Works in one pass over the template, and values go straight to the output. A value that itself
// holds braces, say "{hp}", is therefore shown as it is and not filled again.
std::string fill(std::string_view text, std::initializer_list<Filler> values) {
    std::string out;
    out.reserve(text.size());
    each_piece(text, [&](const TextPiece& p) {
        if (p.kind != TextPiece::Kind::placeholder) {
            out += p.text;
            return;
        }
        // The loop does not stop at the first match, so if a name is given twice the later value
        // wins. An empty value still counts as found and replaces the placeholder with nothing.
        const Filler* found = nullptr;
        for (const Filler& f : values)
            if (f.first == p.text) found = &f;
        if (found != nullptr) {
            out += found->second;
        } else {
            // The piece carries only the name, so the braces are put back around it to leave the
            // text as written.
            out += '{';
            out += p.text;
            out += '}';
        }
    });
    return out;
}

// Calling fill() without values only turns doubled braces into single ones; a placeholder would
// stay as written.
std::string compass_typed(Word w, std::string_view text, bool ascii_only) {
    std::string shown = fill(text);
    if (!ascii_only) return shown;
    // All or nothing: the word is converted whole or dropped for the default, so for `north` a
    // text with no ASCII form gives "NORTH".
    return has_ascii_form(shown) ? in_ascii(shown) : std::string(word_default(w));
}

}  // namespace szkolne
