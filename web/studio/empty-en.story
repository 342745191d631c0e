// A new story: only the commands every story needs. Fill in your own school.
// A line that starts with // is a comment, a line that starts with * is a command,
// and any other line is story text, typed on the screen letter by letter.
*language en

// The title (the game is kept under it) and the first line of the menu.
*title My School
*welcome Welcome to my school!

// The about screen (3 in the menu): the lines under *about.
*about
A game about my school.

// At least one class to play: its name, health and damage.
*class Pupil
*health 30
*damage 5

// The map: columns and rows, and the cell the player starts in.
*map 2 1
*start 1 1

// A teacher in a place: the place's column, row and name, then the teacher's
// name, health and damage, and the scene typed before the duel.
*place 1 1 Classroom
*teacher Mr Smith
*health 15
*damage 3
Mr Smith looks up from his desk.

// The locked place opens once the player has met every teacher, and plays its finale:
// steps, from the first, the last one leaving by *end.
*place 2 1 Head's Office
*locked
*step finale
The head teacher shakes your hand. The school is yours!
*end
