// A small story for the page's tests: Polish letters, two teachers, a short finale.
*title Mała szkoła
*welcome Witaj w małej szkole!

*about
Krótka historia, na której strona uczy się grać.

*class Ścisły
*health 40
*damage 9

*class Humanista
*health 35
*damage 8

*map 2 2
*start 1 1

*place 1 1 Wejście
*entrance
Wchodzisz do małej szkoły; pachnie kredą.
*pause 200
*clear

*place 2 1 Sala języka
*teacher
*health 5
*damage 1
Pani od polskiego pyta o ortografię: „ó” czy „u”?
*pause 200

*place 1 2 Sala liczb
*teacher
*health 5
*damage 1
Pan od matematyki liczy do trzech i rusza.
*pause 200

*place 2 2 Gabinet
*locked
*step wybor
Dyrektorka czeka za biurkiem.
Co robisz: 1. Zostajesz 2. Wychodzisz
*choice
*option 1 zostajesz
*option 2 wychodzisz
*otherwise wybor

*step zostajesz
Zostajesz i dostajesz świadectwo z paskiem.
*end

*step wychodzisz
Wychodzisz na wakacje.
*end
