// What a players' page takes from its story, made alike by the build (bundle.mjs) and the studio's publishing.

// The story's texts are outside input: in the page they are text, never markup.
export const escapeHtml = (text) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
  .replace(/"/g, "&quot;");

// The story in a script, packed, as a JSON string: every "<" escaped, so
// nothing in it can end the script or open a comment. `storyScriptLine`
// finds it again in a page made before.
export const storyScript = (pack, own) =>
  `const szkolneStory = { own: ${own}, text: ${JSON.stringify(pack).replace(/</g, "\\u003c")} };`;
export const storyScriptLine = /const szkolneStory = \{ own: (true|false), text: ("(?:[^"\\\n]|\\.)*") \};/;

// The game's first screen on a fresh page (the menu), as the game itself
// writes it up to its first read, a line a div as the transcript shows it:
// the page comes with it, and so shows it in its first frame. `engine` starts
// a game given a page (szkolneGame of game.js, bound to a wasm); `story` is
// what that wasm reads (a pack, or a story file for the studio's), whose
// title must come back.
export function firstScreen(engine, story, title) {
  const written = [];
  let waited = null;
  const wait = (how) => () => {
    waited ??= how;
    return new Promise(() => {});  // the game goes no further
  };
  const game = engine({
    story: () => story,
    output: (text) => { if (!waited) written.push(text); },
    clear: () => { if (!waited) written.push("\f"); },
    notice: (text) => { throw new Error(`the first screen has a notice: ${text}`); },
    storage: (what) => ({ claim: "ours", load: null })[what] ?? null,
    speed: () => 0, now: () => 0, seed: () => 1,
    readLine: wait("read"), waitKey: wait("key"), sleep: wait("pause"),
  });
  if (game.story(true).title !== title) throw new Error("the game does not read the story back");
  game.play(false);  // runs at once up to its first wait
  const [clear, ...text] = written;
  if (waited !== "read" || clear !== "\f" || text.includes("\f")) {
    throw new Error(`the game's first screen is not a clear and lines up to a read (${waited}: ${JSON.stringify(written)})`);
  }
  const lines = text.join("").split("\n");
  if (lines.at(-1) === "") lines.pop();
  return lines.map((line) => `<div>${escapeHtml(line)}</div>`).join("");
}
