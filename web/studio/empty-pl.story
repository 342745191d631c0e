// Nowa historia: tylko polecenia, których potrzebuje każda. Wpisz w nie swoją szkołę.
// Wiersz od // to komentarz, wiersz od * to polecenie, a każdy inny to tekst
// historii, pisany na ekranie litera po literze.
*language pl

// Tytuł (pod nim gra zapisuje postęp) i pierwszy wiersz menu głównego.
*title Moja szkoła
*welcome Witaj w mojej szkole!

// Ekran „O grze” (3 w menu): wiersze pod *about.
*about
Gra o mojej szkole.

// Co najmniej jedna klasa postaci: nazwa, zdrowie i obrażenia.
*class Uczeń
*health 30
*damage 5

// Mapa: kolumny i rzędy, i pole, na którym gracz zaczyna.
*map 2 1
*start 1 1

// Nauczyciel w miejscu: kolumna, rząd i nazwa miejsca, potem imię nauczyciela,
// jego zdrowie i obrażenia, i scena przed pojedynkiem.
*place 1 1 Klasa
*teacher Pan Kowalski
*health 15
*damage 3
Pan Kowalski podnosi wzrok znad biurka.

// Zamknięte miejsce otwiera się, gdy gracz spotka wszystkich nauczycieli,
// i gra finał: kroki od pierwszego, a ostatni kończy się przez *end.
*place 2 1 Gabinet dyrektora
*locked
*step finał
Dyrektor ściska ci dłoń. Szkoła jest twoja!
*end
