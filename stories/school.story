// An example story in English: a whole small school, with every word the game says given in English.
// A line that starts with // is a comment, a line that starts with * is a command,
// and any other line is story text, typed on the screen letter by letter.
// Check it with: szkolne-rpg --check school.story; the whole format: man 5 szkolne-rpg

// The story's language: the players' page speaks it too (its buttons and notices).
*language en

*title Northfield School
*welcome Welcome to Northfield School, where the teachers have gone strange today!

// The about screen (3 in the menu): one line every second and a half.
*about
A short game about one very strange school day, written by class 3c.
Walk with NORTH, SOUTH, EAST and WEST in capitals, then press Enter.

// Every line the game says on its own, in English. Each line is a word's
// name, one blank, then its text; {hp}, {teacher} and the like are filled
// in as the game goes (man 5 szkolne-rpg lists every word and what it takes).
// A word left out keeps the game's own Polish text, so this story gives them all.
// The players' page's own words (page_speed and the like) may be given here too;
// for a story not in Polish they are in English already.
// A backslash at the end keeps the blanks before it.
*words
menu_start 1. Start the game
menu_quit 2. Quit the game
menu_about 3. About the game
no_option There is no such option!
farewell Goodbye! The game is closing.
about_back Press Enter to go back to the menu: \
choose_class Choose your class!
class_item {number}. {class} (health {hp}, damage {dmg})
no_class There is no such class!
nothing_there There is nothing here at X:{x} Y:{y}, only an empty stretch of corridor.
go_back Go back the way you came!
already_won You have already beaten {teacher}: nobody wants a second round.
locked The door of the {place} is locked. Beat every teacher first!
position  >> Your position on the map: X:{x} Y:{y} <<
status  >> HEALTH: {hp} || DAMAGE: {dmg} || Level: {level} || Experience: {exp}/{next} <<
where Where do you want to go?
// The compass words are what the player types to walk.
north NORTH
south SOUTH
east EAST
west WEST
no_command There is no such command! Type NORTH, SOUTH, EAST or WEST.
duel_begins The duel with {teacher} begins!
duel_player  >> YOUR HEALTH: {hp} || DAMAGE: {dmg} || Level: {level} || Experience: {exp}/{next} <<
duel_teacher  >> {teacher}: HEALTH {teacher_hp} || DAMAGE {teacher_dmg} <<
player_blow You strike: {blow}
teacher_blow {teacher} strikes: {blow}
defeat {teacher} has won this duel :(
try_again Try again from the very beginning!
victory_frame =================================================================
victory Well done! You have beaten {teacher}, and the day goes on.
question_number Question {number}:
option_item {number}) {option}
answer_right Right!
answer_wrong Wrong.
right_answer The right answer: {answer}
// Said when a kept game goes on; {new_game} is how to start afresh instead.
resumed Your saved game goes on. To start afresh: {new_game}

// The classes a player chooses from: name, health and damage. A blow does
// from 0 up to one less than the damage; the same goes for the teachers.
*class Scientist
*health 30
*damage 6

*class Artist
*health 36
*damage 5

*class Athlete
*health 46
*damage 4

// The map: 3 columns and 3 rows, columns counted from the west (1 is the
// left) and rows from the south (1 is the bottom). The player starts at 2 1.
*map 3 3
*start 2 1

// *entrance: its scene plays once, at the start, with no duel.
*place 2 1 Entrance Hall
*entrance
You push open the heavy doors of Northfield School. The hall is strangely quiet.
The caretaker leans on his mop and whispers: "Careful. They're all a bit odd today."
*pause 3000
*clear

// *teacher NAME: a teacher, named in the lines of the duel. A scene, then the
// duel, which plays itself; end the scene with a pause so it can be read.
*place 1 1 Chemistry Lab
*teacher Mrs Hartley
*health 14
*damage 3
Flasks bubble on every bench and the air smells of burnt sugar.
Mrs Hartley turns from the board: "No goggles again? That's detention, at the very least."
She flings a beaker of something green. You duck, and the duel begins!
*pause 4000

*place 3 1 Music Room
*teacher Mr Okafor
*health 18
*damage 3
A piano plays by itself in the corner, always the same four notes.
Mr Okafor taps his baton: "You missed the concert. Now you will hear the encore."
// A line that starts with + goes on from the line above, after a line break of its own.
He raises the baton, and the trumpets
+rise from their cases like angry geese.
*pause 4000

*place 3 2 Gym
*teacher Coach Brennan
*health 22
*damage 4
Coach Brennan stands in the middle of the gym, whistle between his teeth.
"Twenty laps! Anyone who doesn't run, fights!"
*pause 3000

// A teacher with questions (each *question after the scene) duels by them:
// one question an exchange, each once before any comes back. A right answer
// strikes the teacher alone, a wrong one the player alone, for 1 to the
// striker's damage.
*place 1 3 History Room
*teacher Ms Lindqvist
*health 7
*damage 4
Maps of forgotten empires cover the walls, and every one of them has been redrawn in red.
Ms Lindqvist closes her book slowly: "Those who forget their homework are doomed to repeat it."
"Today we fight with facts. Every right answer is a blow."
*pause 4000
// A word or a phrase: each *answer is one spelling accepted. Case, accents,
// blanks at the ends and a final full stop do not count.
*question
Which city was the capital of the Roman Empire?
*answer Rome
*answer Roma
// The lines under *right and *wrong are said after such an answer.
*right
"Yes. All roads led there."
*wrong
"It was Rome, of course. All roads led there."
// A number, with a tolerance or without; a decimal comma counts as a point.
*question
In which year did the Battle of Hastings take place?
*number 1066
*wrong
"1066: William of Normandy against King Harold."
*question
How many years did the Hundred Years' War really last? (within 2)
*number 116 within 2
// A choice: each *offer is an option, numbered from 1; *pick says which is right.
*question
Who was the first emperor of Rome?
*offer Julius Caesar
*offer Augustus
*offer Nero
*pick 2
*wrong
"Caesar was never emperor: his heir Augustus was the first."
// *strict letters: every letter counts here, a spelling test; *strict case:
// capitals count. Before the first *place, it holds for every question.
*question
Spell the name of the Egyptian queen who allied with Mark Antony.
*answer Cleopatra
*strict letters
*question
On which continent is Egypt?
*answer Africa
*question
Which wall did the Romans build across northern England?
*offer Hadrian's Wall
*offer The Great Wall
*pick 1

// A place with nothing under it is only a name. The cell 3 3 has no place at all.
*place 2 2 Main Corridor
*place 1 2 Library

// *locked: it opens once every teacher has been met, and plays the finale,
// a list of steps (*step NAME) that begins with the first.
*place 2 3 Head's Office
*locked
*step arrival
The door of the Head's Office swings open by itself.
Dr Ashdown sits behind an enormous desk, fingers together. "So you are the one who beat my staff."
*pause 2000
// A question in the finale goes on: *ifright STEP after a right answer,
// *ifwrong STEP after a wrong one.
*step riddle
"First, a little test."
*question
How much is 12 times 12?
*number 144
*right
"Good. You were listening after all."
*ifright question
*ifwrong retry

*step retry
"Come back when you have learnt your tables."
*pause 1500
*goto arrival

// A step with no *choice, *goto or *end goes straight on to the next one.
*step question
What do you do? Type a number and press Enter.
1. Apologise politely
2. Climb out of the window
3. Show your homework diary
// *choice reads a number: *option NUMBER STEP leads to a step, and
// *otherwise STEP says where any other answer goes.
*choice
*option 1 apology
*option 2 window
*option 3 diary
*otherwise wrong

// The endings: a pause to read them, then *end, back to the main menu.
*step apology
Dr Ashdown smiles for the first time in years: "Nobody has ever said sorry to me. Take Friday off!"
*pause 5000
*end

*step window
You climb out of the window straight into the rose bushes... and wake up in your own bed.
*pause 5000
*end

*step diary
The diary is full of top marks. Dr Ashdown faints with surprise, and you tiptoe out.
*pause 5000
*end

// *write writes at once, without a line break; *empty ends the line; *goto STEP.
*step wrong
*write That is not one of the answers!
*empty
*pause 1500
*goto question
