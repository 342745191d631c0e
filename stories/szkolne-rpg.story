// szkolne-rpg: the game's own story, played exactly as the game was made.
// Its texts are Polish without diacritics; a backslash at the end of a line
// keeps the blanks before it.

*title Szkolne RPG
*welcome Witaj w grze RPG dziejacej sie w naszej szkole!

*about
Gra odbywa sie w realiach szkolnych, jednak z nieco fantastyczna fabula \
Mapa gry jest 3 x 3, czyli jest 9 roznych lokacji do odwiedzenia \
Gra powstala w celach humorystycznych, mam nadzieje ze sie spodoba!
Wpisz NORTH - aby pojsc w gore SOUTH - w dol, EAST - w prawo i WEST - w lewo!
Po zakonczonych pojedynkach, kiedy zmienisz lokacje wpisz REF aby odswiezyc gre i klikij enter.
Gra napisana przez Tobrena Brzelmowskiego, z gory przepraszam za istniejace bledy :)

*class Matfiz
*health 30
*damage 6

*class Human
*health 20
*damage 5

*class Biolchem
*health 25
*damage 5

*map 3 3
*start 2 1

*place 2 1 Glowne wejscie
*entrance
Wchodzisz do szkoly, mijajac ochroniarza, ktory weryfikuje twoja tozsamosc.
Widzisz przed soba dziesiatki uczniow przemierzajacyc korytarz, to w lewo, to w prawo.
Patrzysz na zegarek, a on nie pokazuje zadnej godziny... pytasz sie jednego z uczniow, ktora godzina.
A on tak jakby Cie nie widzial idzie dalej, nie powiedziawszy ani slowa.
Jestes zdezorientowany i nie wiesz co sie dzieje, jednak idziesz dalej, by sprawdzic o co chodzi.
*pause 5000
*clear

*place 2 2 Korytarz
*teacher
*health 15
*damage 3
Idziesz korytarzem, spogladajac na uczniow, jednak w oddali widzisz kogos innego
wyglada jak jakis nauczyciel. Niespodziewanie obraca sie kiedy probujesz mu sie przyjrzec
okazuje sie, ze to nauczyciel fizyki - Pan Zelwer, ktory spogladajac na Ciebie od razu \
atakuje Cie pytaniem, |A gdzie byles na ostatniej lekcji?| po czym wyciaga elektroskop i atakuje Cie pradem,
a ty nie bedac gorszy, bronisz sie zaciecie
*pause 5000

*place 1 1 Blok E
*teacher
*health 20
*damage 2
Idziesz korytarzem kilkanascie metrow, mijasz schody, tlumy uczniow i plakaty wiszace na scianach.
Spogladajac w lewo widzisz ze w oddali jest pewna klasa, z ktorej wydobywaja sie dziwne dzwieki.
Podchodzisz blizej, aby sprawdzic co sie tam dzieje.
Subtelnie zagladasz do klasy i widzisz, ze to nauczyciel, ktorego kojarzysz - Pan Halbicki.
Nauczyciel angielskiego zauwaza Cie i momentalnie siega po elektryczna gitare, z ktorej wysyla strumien wysokich czestotliwosci.
Nastepnie sila umyslu, atakuje Cie fotonami z predkoscia swiatla, ktore ledwo omijasz.
Pan Halbicki mowi: |Ha ha ha, i tu Cie mam, to Cie czeka kiedy nie piszesz sprawdzianow na czas!!!|
*pause 5000

*place 3 3 Blok B
*teacher
*health 35
*damage 3
Nieudolnie probujesz wejsc do bloku B, ktory jest zawalony uczniami czekajacymi na obiad.
Ktos przypadkowo uderza Cie lokciem, a ty reagujesz na to glosnym krzykiem.
Nagle zza rogu wylania sie ogromna postac - jest to nauczyciel historii - Pan Pernakowski.
Podchodzi on do Ciebie wolnym krokiem i mowi niskiem glosem: \
+ |Nie ma tu miejsca dla takich jak ty, brakuje Ci kultury przez duze K!|.
Po czym atakuje twoja wyobraznie ogromna armia niemiecka. Ty jednak niszczysz ja w umysle i przystepujesz do obrony!
*pause 5000

*place 1 3 Blok C
*teacher
*health 40
*damage 2
Idac korytarzem widzisz przed soba wielki napis |BLOK D|, w ktorym jest kilka uczniow grajacych w ping ponga.
Ale slyszysz tez krzyki i placz uczniow wychodzacych z bloku C, nieco zdezorientowany postanawiasz sprawdzic o co chodzi.
Wchodzisz wiec przez glowne drzwi, ktore zatrzaskuja sie za toba, widzisz zdarte sciany i korytarze lez uczniow.
Nagle zza rogu wychyla sie pani Orteza, z pytaniem |Co ty tu robisz?...ha ha ha, jeszcze nie wiesz co cie czeka!!|
Po czym okazuje sie, ze jest ona czarownica i rzuca w iebie stolami i krzeslami. Postanawiasz walczyc!
*pause 5000

*place 2 3 Orlik
*teacher
*health 30
*damage 3
Wychodzisz na dwor i odrazu czujesz chlodek zimy, ktora opanowala twoja kraine.
Patrzysz na boisko i widzisz tam jakiegos roslego mezczyzne, ktory chodzi wokol ogniska.
Dziwisz sie jak to mozliwe, ze ognisko nie gasnie, a po drugie to kto to i co on tam robi.
Podchodzisz blizej i okazuje sie, ze to twoj nauczyciel WF - pan Wardecki.
On spoglada na Ciebie ze wsciekloscia i krzyczy: |Tym razem nie uciekniesz z WF!!! Teraz Cie mam gnojku|, po czym rzuca sie na Ciebie.
*pause 5000

*place 1 2 Blok D
*teacher
*health 30
*damage 2
Idziesz korytarzem, a przed toba widnieje napis: |BLOK D|, widziac tam jakies stoly do ping ponga, wchodzisz do srodka.
Przemierzajac prog drzwi zatrzaskuja sie one i slyszysz donosny glos z glosnikow mowiacy: |Ha ha ha, kolejny dzban dal sie nabrac!!!|
Niszczysz glosnik z nadzieja, ze lektor sie pojawi i Cie wypusci...plan rzeczywiscie dziala i pewna postac wychodzi zza rogu.
Okazuje sie, ze jest to rozwscieczony nauczyciel WF - pan Pyrtek, ktory wyzywa Cie na pojedynek za zniszczony glosnik.
Chwile pozniej rzuca w Ciebie pilka lekarska z napedem jadrowym, ktora ledwo unikasz, tak zaczyna sie walka!
*pause 5000

*place 3 2 Aula
*teacher
*health 30
*damage 2
Idziesz korytarzem w tle widzac wielka scene, zauwazasz tam uczniow siedzacych na krzeslach jak slupy soli.
Wyglada jakby zaden z nich sie nie ruszal, ponadto nieoddychal. Zdziwiony podchodisz by zobaczyc o co chodzi.
Bedac blizej slyszysz przepiekne dzwieki gitary klasycznej, zastanawiasz sie kto tak dobrze potrafi grac.
Po czym, pochodzac blizej zauwazasz, ze to ksiadz, ktory zahipnotyzowal reszte uczniow, z nadzieja, ze ci naucza sie grac sami.
Okazuje sie, ze jestes znienawidzony przez ksiedza, ktory rzuca w Ciebie krzyzem i probuje oblac woda swiecona, tak zaczyna sie twoja walka o zycie.
*pause 5000

*place 3 1 Blok A
*locked
*step intro
Zdruzgotany wszystkimi walkami widzisz, ze cos sie dzieje w bloku A...w bloku do ktorego jest zakaz wstepu.
Lapiesz za klamke, po czym rozprzestrzenia sie dziwiek dziwnego pikania, nagle tak jakby czas sie zatrzymal.
Obracasz sie i widzisz ze nikt sie nie rusza...wszyscy zamarli, ruszasz wiec z powrotem, jednak niewidoczna sila Ci zabrania
Nieco przestraszony postanawiasz ruszyc przed siebie i stawic czolo przeciwnikowi, ktorego jeszcze nie poznales
Idziesz korytarzem, jednak wszystkie drzwi sa zamkniete, postanawasz wejsc na 1 pietro schodami.
Okazuje sie ze cala kondygnacja jest zawalona i nie jestes w stanie tam przejsc.
Idziesz wiec na kolejne pietro, z ktorego slychac donosna muzyke i zgrzytanie krzesla.
Przerazony wkraczasz do glosnego pokoju...nagle wszystko ucicha, drzwi sie zatrzaskuja.
Niewidzisz nikogo w pomieszczeniu, jednak po chwili wlacza sie projektor i pojawia sie twarz postaci, ktora znasz doskonale.
Jest to nie kto inny, niz sam pan Ermold Taranski, zmora twoich snow, przypominasz sobie nieprzespane noce.
Noce, kiedy to musiales pisac programy, robic projekty...budzi sie w tobie nienawisc, ktora chcesz przeslac na wroga.
Pan Ermold, jednak mowi: |Nie masz ze mna szans...ale odwrotu tez juz nie ma...zaraz Cie zniszcze!!!
Dokladnie tak jak to robi sortowanie babelkowe, wobec pierwszoklasistow...poczujesz ten sam bol, a moze i gorszy.
Czas zaczac zabawe!!!|
*pause 3000
*clear

*step pills
Postac wyswietlana przez projektor znika... i wlacza sie przerazajaca muzyka.
Przed toba pojawiaja sie trzy tabletki: Czerwona, Zielona i Niebieksa.
A na projektorze wyswietla sie napis: |Wybierz madrze! FF0000|
Co wybierasz: \
+ 1. Czerwona \
+ 2. Zielona \
+ 3. Niebieska
*choice
*option 1 red
*option 2 green
*option 3 blue
*otherwise wrong

*step red
Siegasz po czerwona tabletke, obracasz ja i szukasz wskazowek, jednak nic nie znajdujesz.
Polykasz ja po czym czujesz sie lekki i tak jakbys wznosil sie znad ziemii po czym mdlejesz.
Budzisz sie po chwili jednak, zauwazasz ze jestes we snie, a przed toba ukazuja sie 3 maski.
Po chwili slyszysz glos Ermolda: |Twoja ostatnia szansa to wybor odpowiedniej maski!|
Na stole przed toba pojawiaja sie trzy takie same maski, jednak po obroceniu kazda ma inny kod.
1. 1A \
+ 2. 2C \
+ 3. 1B \
Ktora wybierasz?
*pause 1500
*empty
*choice
*option 1 mask-1a
*option 2 mask-2c
*option 3 mask-1b
*otherwise wrong

*step mask-1a
Zakladasz maske z napisem 1A, kiedy spogladasz przez soczewki w masce zauwazasz Ermolda.
Okazuje sie, ze ukrywal on sie dzieki kondesatowi Bosego-Einsteina
Ermold jest zaskoczony, mowi: |Jestem zaskoczony ze Ci sie udalo tu dostac, czekalem na
wlasnie taka osobe jak ty, ktora pomoze mi w uratowaniu swiata, skoro udalo Ci sie tu dostac \
to znaczy to tylko jedno, ze jestes wybrancem! Gratuluje Ci, wiem ze masz wiele pytan, jednak
i na nie dostaniesz odpowiedz w przyszlosci...teraz czekaj, az sie z toba skontaktuje, bo mamy swiat do uratowania.|
Ermold po wypowiedzeniu ostatniego slowa znika od razu, a cala reszta wraca do normy
Postanawiasz pojsc sprawdzic czy wszystko jest okej, jednak upadasz ze schodow, po czym budzisz sie w domu w swoim lozku.
Okazuje sie, ze to wszystko to byl tylko i wylacznie sen.
*pause 1500
*empty
*end

*step mask-2c
Zakladasz maske z napisem 2C, kiedy spogladasz przez soczewki w masce zauwazasz napis na scianie:
|Zly wybor moj przyjacielu, masz jakies ostatnie slowo?|
Po chwili maska zaczyna wydawac jakies dzwieki, a ty tracisz powietrze.
Maska sie zatrzasukuje na twojej glowie i tworzy proznie, dzieki ktorej nie mozesz oddychac.
Kiedy dusisz sie i czujesz, ze umierasz, budzisz sie w swoim lozku.
Okazuje sie, ze to wszystko to byl tylko i wylacznie sen.
*pause 1500
*empty
*end

*step mask-1b
Zakladasz maske z napisem 1B, kiedy spogladasz przez soczewki w masce zauwazasz napis na scianie:
|Niestety wybrales powolna smierc, drogi przyjacielu!|
Po chwili maska zatrzasukuje sie na twojej glowie
Zaczyna zalewac sie woda, a ty zaczynasz sie duscic.
Kiedy dusisz sie i czujesz, ze umierasz, budzisz sie w swoim lozku.
Okazuje sie, ze to wszystko to byl tylko i wylacznie sen.
*pause 1500
*empty
*end

*step green
Siegasz po zielona tabletke, obracasz ja i szukasz wskazowek, jednak nic nie znajdujesz.
Polykasz ja po czym czujesz jakby Ci sie gardlo palilo, okazuje sie ze tabletka miala w sobie
Silna trucizne, a ty po chwili upadasz na podloge i czujesz ze umierasz.
Chwile pozniej budzisz sie w swoim lozku i okazuje sie ze to wszystko to byl tylko sen.<>
*pause 1500
*empty
*end

*step blue
Siegasz po niebieska tabletke, obracasz ja i szukasz wskazowek, jednak nic nie znajdujesz.
Polykasz ja po czym wszystko przed toba zaczyna wirowac, widzisz jakies niestworzone istoty i kolory.
Okazuje sie, ze tabletka miala w sobie bardzo silne narkotyki, przez ktore chwile pozniej czujesz ze umierasz
Chwile pozniej budzisz sie w swoim lozku i okazuje sie ze to wszystko to byl tylko sen.<>
*pause 1500
*empty
*end

*step wrong
*write Nie ma takiej opcji
*pause 1500
*goto intro
