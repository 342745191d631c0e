// A small English story for the page's tests: its page keeps every page word's English default, and a few engine words are its own.
*title Small School
*welcome Welcome to the small school!
*language en

*words
menu_start 1. Start the game! \
menu_quit 2. Leave the game! \
menu_about 3. About \
choose_class Choose your class! \
where Where to?
resumed Saved game loaded. A new game from the start: {new_game}
north North
south South
east East
west West
question_number Question {number}:
answer_right Right!
answer_wrong Wrong.
right_answer The answer: {answer}

*about
A short story the page learns to play on.

*class Scientist
*health 40
*damage 9

*map 3 1
*start 1 1

*place 1 1 Entrance
*entrance
You walk into the small school; it smells of chalk.
*pause 200

*place 2 1 Maths room
*teacher Mr Sums
*health 1
*damage 1
Mr Sums counts to three and starts.
*question
What is six times seven?
*number 42
*right
Six sevens are forty-two.

*place 3 1 Head's office
*locked
The head teacher hands you your report.
*end
