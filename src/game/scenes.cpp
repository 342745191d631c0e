// The encounter scenes: each place's lines, typed once, held five seconds.
#include "game/scenes.hpp"

#include <initializer_list>
#include <string_view>

namespace szkolne {

namespace {

using Lines = std::initializer_list<std::string_view>;

// Boss numbers first, then the lines, the hold, and the place counts as met.
void play_boss(Game& g, bool State::*pending, int ehp, int edmg, Lines lines) {
    g.st.ehp = ehp;
    g.st.edmg = edmg;
    for (std::string_view text : lines) typewrite(g.con, text);
    g.con.pause(5000);
    g.st.*pending = false;
}

}  // namespace

void wejscie(Game& g) {
    for (std::string_view text : Lines{
             "Wchodzisz do szkoly, mijajac ochroniarza, ktory weryfikuje twoja tozsamosc.",
             "Widzisz przed soba dziesiatki uczniow przemierzajacyc korytarz, to w lewo, to w prawo.",
             "Patrzysz na zegarek, a on nie pokazuje zadnej godziny... pytasz sie jednego z uczniow, ktora godzina.",
             "A on tak jakby Cie nie widzial idzie dalej, nie powiedziawszy ani slowa.",
             "Jestes zdezorientowany i nie wiesz co sie dzieje, jednak idziesz dalej, by sprawdzic o co chodzi.",
         })
        typewrite(g.con, text);
    g.con.pause(5000);
    // The entrance is the only scene that wipes its text before the turn goes on.
    g.con.clear();
    g.st.wejsciex = false;
}

void zelwer(Game& g) {
    play_boss(
        g, &State::walka1, 15, 3,
        {
            "Idziesz korytarzem, spogladajac na uczniow, jednak w oddali widzisz kogos innego",
            "wyglada jak jakis nauczyciel. Niespodziewanie obraca sie kiedy probujesz mu sie przyjrzec",
            "okazuje sie, ze to nauczyciel fizyki - Pan Zelwer, ktory spogladajac na Ciebie od razu ",
            "atakuje Cie pytaniem, |A gdzie byles na ostatniej lekcji?| po czym wyciaga elektroskop i atakuje Cie pradem,",
            "a ty nie bedac gorszy, bronisz sie zaciecie",
        });
}

void rilko(Game& g) {
    play_boss(
        g, &State::walka2, 20, 2,
        {
            "Idziesz korytarzem kilkanascie metrow, mijasz schody, tlumy uczniow i plakaty wiszace na scianach.",
            "Spogladajac w lewo widzisz ze w oddali jest pewna klasa, z ktorej wydobywaja sie dziwne dzwieki.",
            "Podchodzisz blizej, aby sprawdzic co sie tam dzieje.",
            "Subtelnie zagladasz do klasy i widzisz, ze to nauczyciel, ktorego kojarzysz - Pan Halbicki.",
            "Nauczyciel angielskiego zauwaza Cie i momentalnie siega po elektryczna gitare, z ktorej wysyla strumien wysokich czestotliwosci.",
            "Nastepnie sila umyslu, atakuje Cie fotonami z predkoscia swiatla, ktore ledwo omijasz.",
            "Pan Halbicki mowi: |Ha ha ha, i tu Cie mam, to Cie czeka kiedy nie piszesz sprawdzianow na czas!!!|",
        });
}

void pernik(Game& g) {
    play_boss(
        g, &State::walka3, 35, 3,
        {
            "Nieudolnie probujesz wejsc do bloku B, ktory jest zawalony uczniami czekajacymi na obiad.",
            "Ktos przypadkowo uderza Cie lokciem, a ty reagujesz na to glosnym krzykiem.",
            "Nagle zza rogu wylania sie ogromna postac - jest to nauczyciel historii - Pan Pernakowski.",
            "Podchodzi on do Ciebie wolnym krokiem i mowi niskiem glosem: \n |Nie ma tu miejsca dla takich jak ty, brakuje Ci kultury przez duze K!|.",
            "Po czym atakuje twoja wyobraznie ogromna armia niemiecka. Ty jednak niszczysz ja w umysle i przystepujesz do obrony!",
        });
}

void orteza(Game& g) {
    play_boss(
        g, &State::walka4, 40, 2,
        {
            "Idac korytarzem widzisz przed soba wielki napis |BLOK D|, w ktorym jest kilka uczniow grajacych w ping ponga.",
            "Ale slyszysz tez krzyki i placz uczniow wychodzacych z bloku C, nieco zdezorientowany postanawiasz sprawdzic o co chodzi.",
            "Wchodzisz wiec przez glowne drzwi, ktore zatrzaskuja sie za toba, widzisz zdarte sciany i korytarze lez uczniow.",
            "Nagle zza rogu wychyla sie pani Orteza, z pytaniem |Co ty tu robisz?...ha ha ha, jeszcze nie wiesz co cie czeka!!|",
            "Po czym okazuje sie, ze jest ona czarownica i rzuca w iebie stolami i krzeslami. Postanawiasz walczyc!",
        });
}

void wardek(Game& g) {
    play_boss(
        g, &State::walka5, 30, 3,
        {
            "Wychodzisz na dwor i odrazu czujesz chlodek zimy, ktora opanowala twoja kraine.",
            "Patrzysz na boisko i widzisz tam jakiegos roslego mezczyzne, ktory chodzi wokol ogniska.",
            "Dziwisz sie jak to mozliwe, ze ognisko nie gasnie, a po drugie to kto to i co on tam robi.",
            "Podchodzisz blizej i okazuje sie, ze to twoj nauczyciel WF - pan Wardecki.",
            "On spoglada na Ciebie ze wsciekloscia i krzyczy: |Tym razem nie uciekniesz z WF!!! Teraz Cie mam gnojku|, po czym rzuca sie na Ciebie.",
        });
}

void pyrtek(Game& g) {
    play_boss(
        g, &State::walka6, 30, 2,
        {
            "Idziesz korytarzem, a przed toba widnieje napis: |BLOK D|, widziac tam jakies stoly do ping ponga, wchodzisz do srodka.",
            "Przemierzajac prog drzwi zatrzaskuja sie one i slyszysz donosny glos z glosnikow mowiacy: |Ha ha ha, kolejny dzban dal sie nabrac!!!|",
            "Niszczysz glosnik z nadzieja, ze lektor sie pojawi i Cie wypusci...plan rzeczywiscie dziala i pewna postac wychodzi zza rogu.",
            "Okazuje sie, ze jest to rozwscieczony nauczyciel WF - pan Pyrtek, ktory wyzywa Cie na pojedynek za zniszczony glosnik.",
            "Chwile pozniej rzuca w Ciebie pilka lekarska z napedem jadrowym, ktora ledwo unikasz, tak zaczyna sie walka!",
        });
}

void ksiadz(Game& g) {
    play_boss(
        g, &State::walka7, 30, 2,
        {
            "Idziesz korytarzem w tle widzac wielka scene, zauwazasz tam uczniow siedzacych na krzeslach jak slupy soli.",
            "Wyglada jakby zaden z nich sie nie ruszal, ponadto nieoddychal. Zdziwiony podchodisz by zobaczyc o co chodzi.",
            "Bedac blizej slyszysz przepiekne dzwieki gitary klasycznej, zastanawiasz sie kto tak dobrze potrafi grac.",
            "Po czym, pochodzac blizej zauwazasz, ze to ksiadz, ktory zahipnotyzowal reszte uczniow, z nadzieja, ze ci naucza sie grac sami.",
            "Okazuje sie, ze jestes znienawidzony przez ksiedza, ktory rzuca w Ciebie krzyzem i probuje oblac woda swiecona, tak zaczyna sie twoja walka o zycie.",
        });
}

}  // namespace szkolne
