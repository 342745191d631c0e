// The players' page's own words under Node: each the story's own text or its language's default, as the
// studio's wasm resolves them, and written into a page (players-page.mjs) as the build and the studio's publishing do.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import vm from "node:vm";
import { inLanguage, pageWords, storyScriptLine } from "../build/players-page.mjs";

const build = resolve(process.env.SZKOLNE_WEB_BUILD ?? "build-web");
const ownStory = readFileSync(resolve(process.env.SZKOLNE_OWN_STORY ?? "stories/szkolne-rpg.story"), "utf8");
const builtPage = readFileSync(join(build, "site", "index.html"), "utf8");

// The studio's wasm under the page's own runtime, as bundle.mjs runs it.
const runtime = [...builtPage.matchAll(/<script>\n([^]*?)\n<\/script>/g)].map((m) => m[1])
  .find((s) => s.includes("function szkolneGame("));
const context = vm.createContext({ TextDecoder, TextEncoder, WebAssembly });
vm.runInContext(runtime, context);
const studioWasm = readFileSync(join(build, "szkolne-studio.wasm"));
const engine = (page) => context.szkolneGame(studioWasm, page);

// A school of one teacher, with `head` (its language, its words) at the top.
const school = (head) => `${head}\n*title Nasza szkoła\n*welcome Witaj w szkole\n*about\nO grze\n*class Uczeń\n*health 20\n` +
  "*damage 4\n*map 3 1\n*start 1 1\n*place 1 1 Hol\n*place 2 1 Sala\n*teacher\n*health 5\n*damage 2\nLekcja.\n" +
  "*place 3 1 Gabinet\n*locked\nKoniec.\n*end\n";

test("each page word is the story's own text, or its language's default: Polish for Polish, English for any other", () => {
  const english = pageWords(engine, school("*language en"));
  const names = Object.keys(english).filter((name) => name.startsWith("page_"));
  assert.ok(names.length >= 15, `too few page words: ${names}`);
  for (const [story, language, expected] of [
    // The game's own page, as it has always read.
    [ownStory, "pl", { page_new_game: "Nowa gra", page_speed: "Tempo tekstu", page_answer: "Twoja odpowiedź",
                       page_fresh_hint: "przycisk Nowa gra", page_no_storage: "pamięć przeglądarki jest niedostępna",
                       north: "NORTH", west: "WEST" }],
    [school("*language pl-PL"), "pl-PL", { page_new_game: "Nowa gra", page_description: "Witaj w szkole" }],
    // A language the game does not speak: English, until the story gives its own.
    [school("*language de"), "de", { page_new_game: "New game", page_speed: "Text speed", page_answer: "Your answer",
                                     page_no_storage: english.page_no_storage, north: "NORTH" }],
    [school("*language de\n*words\npage_new_game Neues Spiel\npage_speed_fast Schnell\nnorth NORD"), "de",
     { page_new_game: "Neues Spiel", page_speed_fast: "Schnell", page_speed: "Text speed", north: "NORD", south: "SOUTH" }],
    // The description's placeholders are filled in.
    [school("*words\npage_description {title}: {{gra}} o szkole"), "pl", { page_description: "Nasza szkoła: {gra} o szkole" }],
  ]) {
    const words = pageWords(engine, story);
    assert.equal(words.language, language);
    for (const [name, text] of Object.entries(expected)) assert.equal(words[name], text, `${language}: ${name}`);
    assert.deepEqual(Object.keys(words).filter((name) => name.startsWith("page_")), names, `${language}: not every page word`);
    for (const name of names) assert.ok(words[name], `${language}: ${name} is empty`);
  }
  assert.equal(english.page_new_game, "New game");
  assert.notEqual(english.page_no_storage, pageWords(engine, ownStory).page_no_storage);
});

test("a players' page takes the story's words wherever they stand, as text, and again from a page made before", () => {
  const own = pageWords(engine, ownStory);
  const words = {
    ...pageWords(engine, school("*language en-GB\n*words\nnorth N\nsouth S\neast E\nwest W")),
    page_new_game: 'New <b>"game"</b> & more',
  };
  const html = inLanguage(builtPage, words, false);
  const has = (pattern, what) => assert.match(html, pattern, what);
  has(/<html lang="en-GB">/, "lang");
  has(/<meta name="description" content="Witaj w szkole">/, "description");
  has(/<label id="speed-label">Text speed <select id="speed">/, "the speed's label");
  has(/<option value="normal">Normal<\/option>\s*<option value="fast">Fast<\/option>\s*<option value="instant">Instant<\/option>/);
  has(/<button id="new-game" type="button">New &lt;b&gt;&quot;game&quot;&lt;\/b&gt; &amp; more<\/button>/, "escaped");
  has(/aria-label="The game so far"/);
  has(/<label for="line">Your answer<\/label>/);
  has(/<nav id="keys" aria-label="Movement and choice buttons">/);
  has(/<span id="failed-load">The game could not be loaded\./);
  has(/<span>The end\.<\/span> <button id="again" type="button">Play again<\/button>/);
  assert.deepEqual([...html.matchAll(/data-line="([^"]*)">([^<]*)</g)].map((m) => `${m[1]}=${m[2]}`),
                   ["N=N", "S=S", "E=E", "W=W", "1=1", "2=2", "3=3"]);
  const said = JSON.parse(/const szkolneWords = (\{[^\n]*\});/.exec(html)[1]);
  assert.equal(said.page_fresh_hint, words.page_fresh_hint);
  assert.equal(said.page_no_storage, words.page_no_storage);
  // The page still carries the game's own story (its about screen says NORTH), which is not the page's to change.
  assert.doesNotMatch(html.replace(storyScriptLine, ""), /Nowa gra|Tempo tekstu|Twoja odpowiedź|Przebieg gry|Koniec gry|NORTH/,
                      "Polish left in the page");
  // Publishing starts from a page already made: the same places take other words.
  assert.equal(inLanguage(inLanguage(builtPage, words, true), own, true), builtPage);
});
