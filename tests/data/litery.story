// A small story written with Polish letters, for the tests of letters beyond ASCII.

*title Szkoła z literami
*welcome Witaj w szkole pełnej liter!

*about
Mała szkoła, dwa miejsca i jeden nauczyciel.

*class Ślązak
*health 30
*damage 6

*map 3 1
*start 1 1

*place 1 1 Wejście główne
*entrance
Zażółć gęślą jaźń.
Źdźbło łąki, żółw i ćma.
*pause 1000
*clear

*place 2 1 Pracownia
*teacher
*health 5
*damage 1
Pani Łucja mówi: |Dzień dobry!|
*pause 1000

*place 3 1 Gabinet
*locked
*step koniec
Koniec, ale nie ostatni dzień.
*pause 1000
*end
