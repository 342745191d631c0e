// Przykładowa historia do skopiowania i przerobienia na własną szkołę.
// Wiersz od // to komentarz, wiersz od * to polecenie, a każdy inny to tekst
// historii, pisany na ekranie litera po literze tak, jak go tu widać.
// Sprawdzanie: szkolne-rpg --check przyklad.story; cały opis: man 5 szkolne-rpg

// Język historii: pl, en, de... Za nim idą przyciski i komunikaty strony gracza.
*language pl

// Tytuł (pod nim gra zapisuje postęp) i pierwszy wiersz menu głównego.
*title Przykładowa szkoła
*welcome Witaj w przykładowej szkole! Dziś nauczyciele nie żartują.

// Ekran „O grze” (3 w menu): wiersze pod *about, jeden co półtorej sekundy.
*about
Mała gra o naszej szkole: dwoje nauczycieli, jeden gabinet i trudny wybór.
Chodzisz słowami PÓŁNOC, POŁUDNIE, WSCHÓD i ZACHÓD, pisanymi wielkimi literami.
Napisali uczniowie klasy 2b.

// Słowa gry: wiersze, które gra mówi sama od siebie. Każdy wiersz pod *words
// to nazwa słowa, jedna spacja i jego tekst; {hp}, {teacher} i podobne gra
// wypełnia w trakcie (lista słów i tego, co każde przyjmuje: man 5 szkolne-rpg).
// Słowo pominięte zostaje przy tekście gry (bez polskich liter); tu są
// wszystkie, więc każdy ekran mówi poprawną polszczyzną. Słowa samej strony
// gracza (page_speed i podobne) też można tu podać; przy *language pl są
// już po polsku.
// Ukośnik wsteczny na końcu zachowuje spacje przed nim.
*words
menu_start 1. Zacznij grę
menu_quit 2. Wyjdź z gry
menu_about 3. O grze
no_option Nie ma takiej opcji!
farewell Do zobaczenia! Gra się zamyka.
about_back Naciśnij Enter, by wrócić do menu: \
choose_class Wybierz klasę postaci!
class_item {number}. {class} (zdrowie {hp}, obrażenia {dmg})
no_class Nie ma takiej klasy!
nothing_there Tu nic nie ma, tylko pusty kawałek korytarza.
go_back Wróć tam, skąd przyszedłeś!
already_won Ten pojedynek już wygrałeś: {teacher} nie chce dogrywki.
locked {place}: drzwi są zamknięte. Najpierw pokonaj wszystkich nauczycieli!
position  >> Twoja pozycja na mapie: X:{x} Y:{y} <<
status  >> ZDROWIE: {hp} || OBRAŻENIA: {dmg} || Poziom: {level} || Doświadczenie: {exp}/{next} <<
where Gdzie chcesz iść?
// Kierunki to słowa, które gracz wpisuje, żeby iść. Na ekranie bez polskich
// liter gracz widzi i wpisuje je bez nich (POLNOC), i tak też działają.
north PÓŁNOC
south POŁUDNIE
east WSCHÓD
west ZACHÓD
no_command Nie ma takiego polecenia! Wpisz PÓŁNOC, POŁUDNIE, WSCHÓD albo ZACHÓD.
duel_begins Pojedynek! {teacher} staje do walki.
duel_player  >> TWOJE ZDROWIE: {hp} || OBRAŻENIA: {dmg} || Poziom: {level} || Doświadczenie: {exp}/{next} <<
duel_teacher  >> {teacher}: ZDROWIE {teacher_hp} || OBRAŻENIA {teacher_dmg} <<
player_blow Zadajesz cios: {blow}
teacher_blow {teacher} zadaje cios: {blow}
defeat Niestety, {teacher} wygrywa ten pojedynek :(
try_again Spróbuj jeszcze raz od początku!
victory_frame =================================================================
victory Gratulacje! {teacher} ustępuje ci z drogi, a dzień toczy się dalej.
question_number Pytanie {number}:
option_item {number}) {option}
answer_right Dobrze!
answer_wrong Źle.
right_answer Poprawna odpowiedź: {answer}
resumed Gra toczy się dalej od zapisanego miejsca. Nowa gra od zera: {new_game}

// Klasy postaci (od 1 do 9): nazwa, zdrowie i obrażenia. W pojedynku na
// kości cios zadaje od 0 do obrażeń minus 1; tak samo u nauczycieli.
*class Ścisłowiec
*health 30
*damage 6

*class Humanista
*health 24
*damage 5

// Mapa: 3 kolumny i 2 rzędy. Kolumny liczą się od zachodu (1 to lewa),
// rzędy od południa (1 to dolny). Gracz zaczyna w kolumnie 2, rzędzie 1.
*map 3 2
*start 2 1

// *place KOLUMNA RZĄD NAZWA, a pod nim, czym jest to miejsce.
// *entrance to wejście: jego scena gra się raz, na początku, bez pojedynku.
*place 2 1 Główne wejście
*entrance
Wchodzisz do szkoły. Na korytarzu panuje dziwna cisza.
Woźny kiwa głową i szepcze: "Uważaj, dziś wszyscy są jacyś inni."
// *pause to przerwa w milisekundach (5000 to 5 sekund); *clear czyści ekran.
*pause 5000
*clear

// *teacher IMIĘ to nauczyciel (imię można pominąć; wtedy słowa gry nazywają
// go nazwą miejsca): zdrowie, obrażenia, scena i pojedynek, który toczy się sam.
*place 1 1 Pracownia chemiczna
*teacher Pani Różańska
*health 15
*damage 3
W pracowni bulgoczą kolby, a zapach siarki wyciska łzy z oczu.
Pani Różańska odwraca się od tablicy: "Znowu bez fartucha? Źle zaczynasz dzień."
Rzuca w ciebie probówką z żółtym płynem. Uchylasz się i stajesz do walki!
*pause 5000

// Nauczyciel z pytaniami (*question pod sceną) walczy pytaniami: co wymianę
// zadaje jedno, każde raz, zanim któreś wróci. Dobra odpowiedź rani tylko
// nauczyciela, zła tylko gracza, za 1 do obrażeń tego, kto trafia.
*place 2 2 Sala gimnastyczna
*teacher Pan Wróbel
*health 8
*damage 3
Na środku sali stoi pan Wróbel z gwizdkiem w zębach.
// Wiersz od + ciągnie wiersz nad nim, od nowej linii, jednym ciągiem.
Gwiżdże tak, że drżą szyby, i krzyczy:
+"Pani Różańska jest chora, więc dziś ja robię sprawdzian z chemii!"
"Każda dobra odpowiedź to cios. Każda zła to dwadzieścia pompek."
*pause 5000
// Odpowiedź słowna: każdy *answer to jedna przyjęta pisownia. Wielkość liter,
// polskie znaki, spacje na brzegach i kropka na końcu nie mają znaczenia.
*question
Jak nazywa się związek H2O?
*answer woda
*answer tlenek wodoru
// Pod *right i *wrong: co nauczyciel mówi po dobrej i po złej odpowiedzi.
*right
"Tak. Dwa atomy wodoru i jeden tlenu."
*wrong
"Nie. H2O to woda: dwa atomy wodoru i jeden tlenu."
// Odpowiedź liczbowa, z tolerancją albo bez; przecinek i kropka liczą się tak samo.
*question
Ile wynosi pH czystej wody? (z dokładnością do pół)
*number 7 within 0.5
*wrong
"Czysta woda jest obojętna: pH 7."
*question
Ile protonów ma atom węgla?
*number 6
*right
"Właśnie dlatego węgiel stoi w układzie okresowym na szóstym miejscu."
// Wybór: *offer to opcja (numerowana od 1), *pick numer tej dobrej.
*question
Który gaz gasi płomień?
*offer tlen
*offer dwutlenek węgla
*offer wodór
*pick 2
*wrong
"Tlen podsyca ogień, a wodór sam się pali. Gasi dwutlenek węgla."
// *strict letters: tu liczy się pisownia (polskie znaki też); *strict case:
// wielkość liter. Przed pierwszym *place działa dla całej historii.
*question
Jak nazywa się pierwiastek o symbolu Ag? (pisownia się liczy)
*answer srebro
*strict letters
*question
Jak potocznie nazywa się chlorek sodu?
*answer sól
*answer sól kuchenna
*answer sól kamienna
*question
Ile atomów tlenu ma cząsteczka CO2?
*offer jeden
*offer dwa
*offer trzy
*pick 2
*right
"Dwa: stąd „dwu” w dwutlenku węgla."

// Miejsce bez niczego pod spodem to tylko nazwa. Pole 3 2 zostaje puste.
*place 1 2 Biblioteka

// *locked to zamknięte miejsce: otwiera się, gdy gracz spotka wszystkich
// nauczycieli, i gra finał. Finał to kroki (*step NAZWA), od pierwszego.
*place 3 1 Gabinet dyrektora
*locked
*step wstęp
Drzwi gabinetu otwierają się same. Za biurkiem siedzi dyrektor Żółkiewski.
"Słyszałem, że pokonałeś moich nauczycieli. Teraz porozmawiasz ze mną."
*pause 2000
// Pytanie w finale prowadzi dalej: *ifright KROK po dobrej, *ifwrong KROK po złej.
*step zagadka
"Najpierw pytanie kontrolne."
*question
Ile to jest 7 razy 8?
*number 56
*right
"No proszę. Tabliczkę mnożenia jeszcze pamiętasz."
*ifright pytanie
*ifwrong powtórka

*step powtórka
"Wróć, kiedy się nauczysz."
*pause 1500
*goto wstęp

// Krok bez *choice, *goto ani *end przechodzi od razu do następnego.
*step pytanie
Co robisz? Wpisz numer i Enter.
1. Grzecznie przepraszasz
2. Uciekasz przez okno
3. Pokazujesz dzienniczek
// *choice czyta numer: *option NUMER KROK prowadzi do kroku,
// a *otherwise KROK mówi, co zrobić z każdą inną odpowiedzią.
*choice
*option 1 przeprosiny
*option 2 okno
*option 3 dzienniczek
*otherwise źle

// Zakończenia: przerwa, żeby zdążyć przeczytać, i *end, czyli powrót do menu.
*step przeprosiny
Dyrektor uśmiecha się: "Tego się nie spodziewałem. Masz wolne do piątku!"
*pause 5000
*end

*step okno
Skaczesz przez okno prosto w krzaki róż... i budzisz się we własnym łóżku.
*pause 5000
*end

*step dzienniczek
Dyrektor widzi same szóstki, mdleje z wrażenia, a ty cicho wychodzisz.
*pause 5000
*end

// *write pisze od razu, bez końca wiersza; *empty kończy wiersz; *goto KROK.
*step źle
*write Nie ma takiej odpowiedzi!
*empty
*pause 1500
*goto pytanie
