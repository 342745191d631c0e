// The browser build's game, as the published page carries it (its wasm and
// the script that runs it), played whole under Node in virtual time: every
// pause, read and hand-over goes through the same asynchronous machinery as
// in the page, and the story, replayed with a seed, must come out byte for
// byte as the terminal's test build tells it with the same --seed.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import vm from "node:vm";

const build = resolve(process.env.SZKOLNE_WEB_BUILD ?? "build-web");
const terminal = process.env.SZKOLNE_TESTCLOCK_BINARY;
const testData = resolve(process.env.SZKOLNE_TEST_DATA ?? "tests/data");
const seed = 20261215;

// The long game of the terminal's kill test (tests/data/long_game.txt):
// walks off the map and back, every duel, the finale's endings; then leaving
// through the menu, since a page's input never ends and the game must end itself.
const longGame = () => readFileSync(join(testData, "long_game.txt"), "utf8") + "2\n";

// Plays one game of the browser build: the page's side answers from `lines`,
// a pause only moves the virtual clock, and a key wait takes nothing (as
// piped input on a terminal). With `stopped`, once the lines are used up the
// game is left waiting at its next read, as for a player who stopped typing,
// and what it told until then comes back (status null).
async function playInNode(lines, seed, { stopped = false } = {}) {
  let stop;
  const waiting = new Promise((resolve) => { stop = resolve; });
  let now = 0;
  const story = [];
  let clears = 0, pausedMs = 0, reads = 0;
  // Three of the page's scripts: its story, the game's code, and what runs it.
  const html = readFileSync(join(build, "site", "index.html"), "utf8");
  const scripts = [...html.matchAll(/<script>\n([^]*?)\n<\/script>/g)].map((m) => m[1]);
  const storyScript = scripts.find((s) => s.startsWith("const szkolneStory = "));
  const code = scripts.find((s) => s.startsWith('const szkolneCode = "'));
  const runtime = scripts.find((s) => s.includes("function szkolneGame("));
  assert.ok(storyScript && code && runtime, "the page has no story, no game code or no runtime");
  const context = vm.createContext({ TextDecoder, TextEncoder, WebAssembly });
  vm.runInContext(storyScript, context);
  vm.runInContext(code, context);
  vm.runInContext(runtime, context);
  const storyFile = vm.runInContext("szkolneStory", context);
  const load = vm.runInContext("(page) => szkolneGame(szkolneCodeBytes(szkolneCode), page)", context);
  const game = load({
    output: (text) => story.push(text),
    clear: () => { ++clears; },
    readLine: async () => {
      ++reads;
      if (stopped && !lines.length) {
        stop(null);
        return new Promise(() => {});
      }
      assert.ok(lines.length, "the game asked for more than the input holds");
      return lines.shift();
    },
    waitKey: async () => {},
    storage: (what) => ({ claim: "ours", load: null, store: "ok" })[what] ?? null,
    notice: (text) => story.push(`{notice: ${text}}`),
    sleep: (ms) => {
      now += ms;
      pausedMs += ms;
      return new Promise((resolve) => { setImmediate(resolve); });
    },
    now: () => now,
    seed: () => { throw new Error("a game with a seed asked the page for a random number"); },
    speed: () => 0,
    story: () => storyFile,
  });
  assert.equal(game.story(true).title, "Szkolne RPG");
  const status = await Promise.race([game.play(false, seed), waiting]);
  return { status, story: story.join(""), clears, pausedMs, reads, left: lines.length };
}

// What the terminal's test build tells with `--seed given` from piped
// `input`, in a fresh folder of its own for its record and settings.
function toldByTerminal(given, input) {
  assert.ok(terminal, "SZKOLNE_TESTCLOCK_BINARY names no terminal test build (make test-web builds one)");
  const state = mkdtempSync(join(tmpdir(), "szkolne-state-"));
  try {
    const told = spawnSync(terminal, ["--seed", String(given)], { input, encoding: "utf8",
      env: { ...process.env, XDG_STATE_HOME: state, XDG_CONFIG_HOME: state } });
    assert.equal(told.status, 0, told.stderr);
    return told.stdout;
  } finally {
    rmSync(state, { recursive: true, force: true });
  }
}

test("the browser build plays a whole game exactly as the terminal's test build", async () => {
  const input = longGame();
  const played = await playInNode(input.split("\n").slice(0, -1), seed);
  assert.equal(played.status, 0);
  assert.equal(played.left, 0, "the game ended before its input did");
  // Piped, the terminal build leaves out its clears; the page's are counted.
  assert.equal(played.story, toldByTerminal(seed, input));
  // The story was typed, held and cleared, not just written.
  assert.ok(played.clears > 20, `${played.clears} clears`);
  assert.ok(played.pausedMs > 60000, `${played.pausedMs} ms of pauses`);
});

test("the browser build takes a seed as --seed does: the largest as text, and refuses the rest", async () => {
  // Up to the first duel's end: Matfiz, one step north.
  const firstDuel = (given) => playInNode(["1", "1", "NORTH"], given, { stopped: true });
  const largest = await firstDuel("18446744073709551615");
  const blows = (story) => story.split("\n").filter((line) => line.includes(" zadaje: "));
  assert.ok(blows(largest.story).length > 0, largest.story);
  assert.deepEqual(blows(largest.story), blows(toldByTerminal("18446744073709551615", "1\n1\nNORTH\n")));
  assert.equal((await firstDuel(18446744073709551615n)).story, largest.story);
  assert.equal((await firstDuel("18446744073709551615")).story, largest.story);
  assert.notEqual((await firstDuel(0)).story, largest.story);

  for (const refused of ["18446744073709551616", "-1", "1e3", " 7", ""]) {
    const played = await playInNode([], refused);
    assert.equal(played.status, 2, refused);
    assert.equal(played.story,
      `{notice: to nie jest ziarno: '${refused}' (liczba całkowita od 0 do 18446744073709551615)}`);
  }
});

// The studio's wasm (the game with the story reader, as bundle.mjs and the
// studio's publishing run it) under the page's runtime, given `page`.
function studioGame(page) {
  const html = readFileSync(join(build, "site", "index.html"), "utf8");
  const runtime = [...html.matchAll(/<script>\n([^]*?)\n<\/script>/g)].map((m) => m[1])
    .find((s) => s.includes("function szkolneGame("));
  const context = vm.createContext({ TextDecoder, TextEncoder, WebAssembly });
  vm.runInContext(runtime, context);
  return context.szkolneGame(readFileSync(join(build, "szkolne-studio.wasm")), page);
}

// A school of one teacher, whose hall and teacher's scene a writer may change.
const school = (hall, scene) => "*title Nasza szkoła\n*welcome Witaj\n*about\nO grze\n*class Uczeń\n*health 20\n*damage 4\n" +
  `*map 3 1\n*start 1 1\n*place 1 1 ${hall}\n*place 2 1 Sala\n*teacher\n*health 5\n*damage 2\n${scene}\n` +
  "*place 3 1 Gabinet\n*locked\nKoniec.\n*end\n";

test("a story's page keeps its game under the terminal's name for it: its title and map", () => {
  const keyOf = (text, title = "Nasza szkoła") => {
    const game = studioGame({ story: () => ({ text }) });
    assert.equal(game.story(false).title, title);
    return game.keptKey();
  };
  const { key: ours, story, earlier } = keyOf(school("Hol", "Pani!"));
  assert.equal(ours, `szkolne-rpg-${story}`);
  assert.match(story, /^[0-9a-f]{32}$/);
  assert.equal(earlier.length, 1);
  assert.match(earlier[0], /^szkolne-rpg-[0-9a-f]{8}$/, "the key the version before kept it under");
  assert.equal(keyOf(school("Hol", "Pani Kowalska wstaje.")).key, ours, "a scene edited");
  assert.notEqual(keyOf(school("Szatnia", "Pani!")).key, ours, "the same title, another map");
  // The game's own story, a typo fixed in a scene: its game is the game's own still.
  const own = readFileSync(join(testData, "..", "..", "stories", "szkolne-rpg.story"), "utf8");
  assert.ok(own.includes("Okazuje sie ze cala"));
  assert.equal(keyOf(own.replace("Okazuje sie ze cala", "Okazuje sie, ze cala"), "Szkolne RPG").key, "szkolne-rpg");

  // The terminal files the same story's game under the same hash.
  assert.ok(terminal, "SZKOLNE_TESTCLOCK_BINARY names no terminal test build (make test-web builds one)");
  const state = mkdtempSync(join(tmpdir(), "szkolne-state-"));
  try {
    writeFileSync(join(state, "nasza.story"), school("Hol", "Pani!"));
    const told = spawnSync(terminal, ["--story", join(state, "nasza.story")], { input: "1\n", encoding: "utf8",
      env: { ...process.env, XDG_STATE_HOME: state, XDG_CONFIG_HOME: state } });
    assert.equal(told.status, 0, told.stderr);
    assert.ok(readdirSync(join(state, "szkolne-rpg")).includes(`zapis-nasza-szkola-${ours.slice(-32)}.txt`));
  } finally {
    rmSync(state, { recursive: true, force: true });
  }
});
