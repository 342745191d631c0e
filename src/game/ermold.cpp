// The final scene in Blok A: the projector, the pills, the masks, five endings.
#include <initializer_list>
#include <string_view>

#include "game/game.hpp"

namespace szkolne {

namespace {

using Lines = std::initializer_list<std::string_view>;

constexpr std::string_view dream = "Okazuje sie, ze to wszystko to byl tylko i wylacznie sen.";
constexpr std::string_view woke_in_bed = "Kiedy dusisz sie i czujesz, ze umierasz, budzisz sie w swoim lozku.";
constexpr std::string_view only_a_dream =
    "Chwile pozniej budzisz sie w swoim lozku i okazuje sie ze to wszystko to byl tylko sen.";

const Lines intro = {
    "Zdruzgotany wszystkimi walkami widzisz, ze cos sie dzieje w bloku A...w bloku do ktorego jest zakaz wstepu.",
    "Lapiesz za klamke, po czym rozprzestrzenia sie dziwiek dziwnego pikania, nagle tak jakby czas sie zatrzymal.",
    "Obracasz sie i widzisz ze nikt sie nie rusza...wszyscy zamarli, ruszasz wiec z powrotem, jednak niewidoczna sila Ci zabrania",
    "Nieco przestraszony postanawiasz ruszyc przed siebie i stawic czolo przeciwnikowi, ktorego jeszcze nie poznales",
    "Idziesz korytarzem, jednak wszystkie drzwi sa zamkniete, postanawasz wejsc na 1 pietro schodami.",
    "Okazuje sie ze cala kondygnacja jest zawalona i nie jestes w stanie tam przejsc.",
    "Idziesz wiec na kolejne pietro, z ktorego slychac donosna muzyke i zgrzytanie krzesla.",
    "Przerazony wkraczasz do glosnego pokoju...nagle wszystko ucicha, drzwi sie zatrzaskuja.",
    "Niewidzisz nikogo w pomieszczeniu, jednak po chwili wlacza sie projektor i pojawia sie twarz postaci, ktora znasz doskonale.",
    "Jest to nie kto inny, niz sam pan Ermold Taranski, zmora twoich snow, przypominasz sobie nieprzespane noce.",
    "Noce, kiedy to musiales pisac programy, robic projekty...budzi sie w tobie nienawisc, ktora chcesz przeslac na wroga.",
    "Pan Ermold, jednak mowi: |Nie masz ze mna szans...ale odwrotu tez juz nie ma...zaraz Cie zniszcze!!!",
    "Dokladnie tak jak to robi sortowanie babelkowe, wobec pierwszoklasistow...poczujesz ten sam bol, a moze i gorszy.",
    "Czas zaczac zabawe!!!|",
};

const Lines pill_screen = {
    "Postac wyswietlana przez projektor znika... i wlacza sie przerazajaca muzyka.",
    "Przed toba pojawiaja sie trzy tabletki: Czerwona, Zielona i Niebieksa.",
    "A na projektorze wyswietla sie napis: |Wybierz madrze! FF0000|",
    "Co wybierasz: \n 1. Czerwona \n 2. Zielona \n 3. Niebieska",
};

const Lines red_pill = {
    "Siegasz po czerwona tabletke, obracasz ja i szukasz wskazowek, jednak nic nie znajdujesz.",
    "Polykasz ja po czym czujesz sie lekki i tak jakbys wznosil sie znad ziemii po czym mdlejesz.",
    "Budzisz sie po chwili jednak, zauwazasz ze jestes we snie, a przed toba ukazuja sie 3 maski.",
    "Po chwili slyszysz glos Ermolda: |Twoja ostatnia szansa to wybor odpowiedniej maski!|",
    "Na stole przed toba pojawiaja sie trzy takie same maski, jednak po obroceniu kazda ma inny kod.",
    "1. 1A \n 2. 2C \n 3. 1B ",
    "Ktora wybierasz?",
};

const Lines mask_1a = {
    "Zakladasz maske z napisem 1A, kiedy spogladasz przez soczewki w masce zauwazasz Ermolda.",
    "Okazuje sie, ze ukrywal on sie dzieki kondesatowi Bosego-Einsteina",
    "Ermold jest zaskoczony, mowi: |Jestem zaskoczony ze Ci sie udalo tu dostac, czekalem na",
    "wlasnie taka osobe jak ty, ktora pomoze mi w uratowaniu swiata, skoro udalo Ci sie tu dostac ",
    "to znaczy to tylko jedno, ze jestes wybrancem! Gratuluje Ci, wiem ze masz wiele pytan, jednak",
    "i na nie dostaniesz odpowiedz w przyszlosci...teraz czekaj, az sie z toba skontaktuje, bo mamy swiat do uratowania.|",
    "Ermold po wypowiedzeniu ostatniego slowa znika od razu, a cala reszta wraca do normy",
    "Postanawiasz pojsc sprawdzic czy wszystko jest okej, jednak upadasz ze schodow, po czym budzisz sie w domu w swoim lozku.",
    dream,
};

const Lines mask_2c = {
    "Zakladasz maske z napisem 2C, kiedy spogladasz przez soczewki w masce zauwazasz napis na scianie:",
    "|Zly wybor moj przyjacielu, masz jakies ostatnie slowo?|",
    "Po chwili maska zaczyna wydawac jakies dzwieki, a ty tracisz powietrze.",
    "Maska sie zatrzasukuje na twojej glowie i tworzy proznie, dzieki ktorej nie mozesz oddychac.",
    woke_in_bed,
    dream,
};

const Lines mask_1b = {
    "Zakladasz maske z napisem 1B, kiedy spogladasz przez soczewki w masce zauwazasz napis na scianie:",
    "|Niestety wybrales powolna smierc, drogi przyjacielu!|",
    "Po chwili maska zatrzasukuje sie na twojej glowie",
    "Zaczyna zalewac sie woda, a ty zaczynasz sie duscic.",
    woke_in_bed,
    dream,
};

const Lines green_pill = {
    "Siegasz po zielona tabletke, obracasz ja i szukasz wskazowek, jednak nic nie znajdujesz.",
    "Polykasz ja po czym czujesz jakby Ci sie gardlo palilo, okazuje sie ze tabletka miala w sobie",
    "Silna trucizne, a ty po chwili upadasz na podloge i czujesz ze umierasz.",
};

const Lines blue_pill = {
    "Siegasz po niebieska tabletke, obracasz ja i szukasz wskazowek, jednak nic nie znajdujesz.",
    "Polykasz ja po czym wszystko przed toba zaczyna wirowac, widzisz jakies niestworzone istoty i kolory.",
    "Okazuje sie, ze tabletka miala w sobie bardzo silne narkotyki, przez ktore chwile pozniej czujesz ze umierasz",
};

void type_block(Console& con, Lines lines) {
    for (std::string_view text : lines) typewrite(con, text);
}

// Every ending holds its last line for 1.5 s before the menu clears it.
Activity ending(Game& g, Lines lines) {
    type_block(g.con, lines);
    g.con.pause(1500);
    g.con.empty_line();
    return Activity::menu;
}

// The pill endings stop typing at the end of their last line, without a line break.
Activity pill_ending(Game& g, Lines lines) {
    type_block(g.con, lines);
    typewrite(g.con, only_a_dream, false);
    g.con.pause(1500);
    g.con.empty_line();
    return Activity::menu;
}

// A wrong number at either choice starts the whole scene again.
Activity invalid_choice(Game& g) {
    g.con.write("Nie ma takiej opcji");
    g.con.pause(1500);
    return Activity::ermold;
}

}  // namespace

Activity ermold(Game& g) {
    Console& con = g.con;
    type_block(con, intro);
    con.pause(3000);
    con.clear();

    type_block(con, pill_screen);
    const auto pill = con.read_number();
    if (pill) g.st.odpowiedz = *pill;
    switch (pill.value_or(0)) {
        case 1: break;
        case 2: return pill_ending(g, green_pill);
        case 3: return pill_ending(g, blue_pill);
        default: return invalid_choice(g);
    }

    type_block(con, red_pill);
    con.pause(1500);
    con.empty_line();
    const auto odp1 = con.read_number();
    switch (odp1.value_or(0)) {
        case 1: return ending(g, mask_1a);
        case 2: return ending(g, mask_2c);
        case 3: return ending(g, mask_1b);
        default: return invalid_choice(g);
    }
}

}  // namespace szkolne
