// The browser build played in Chromium as a player would, reading only what the
// terminal shows: menus, the about screen, a scene with keys typed ahead, a walk
// off the map, the touch buttons, Ctrl+D and play again, the single file, and
// the kept game (a reload, Nowa gra, blocked storage, a second tab).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { defineVisibleText, launchChromium } from "../chromium.mjs";
import { serve } from "../serve.mjs";

const build = resolve(process.env.SZKOLNE_WEB_BUILD ?? "build-web");
const menuTitle = "Witaj w grze RPG dziejacej sie w naszej szkole!";

let browser;
let server;

before(async () => {
  assert.ok(existsSync(join(build, "index.html")), `no browser build in ${build} (make web)`);
  server = await serve(build);
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  server?.close();
});

// A fresh page on `url`, with every page error and console error kept.
async function open(url, options = {}, initScript = null) {
  const context = await browser.newContext({ viewport: { width: 1000, height: 700 }, ...options });
  if (initScript) await context.addInitScript(initScript);
  const page = await context.newPage();
  await page.addInitScript(defineVisibleText);
  const errors = [];
  const requests = [];
  page.on("request", (r) => requests.push(r.url()));
  page.on("pageerror", (e) => errors.push(`page error: ${e.message}`));
  page.on("console", (m) => { if (m.type() === "error") errors.push(`console: ${m.text()}`); });
  await page.goto(url);
  return { page, errors, requests, context, close: () => context.close() };
}

function screen(page) {
  return page.evaluate(() => window.visibleText());
}

async function waitFor(page, text, timeout = 5000) {
  try {
    await page.waitForFunction((t) => window.visibleText().includes(t), text, { timeout, polling: 50 });
  } catch {
    assert.fail(`"${text}" never showed; the screen:\n${await screen(page)}`);
  }
}

async function gone(page, text, timeout = 5000) {
  await page.waitForFunction((t) => !window.visibleText().includes(t), text, { timeout, polling: 50 });
}

test("the menu appears, and the about screen goes back to it on one key", async () => {
  const { page, errors, close } = await open(server.url);
  await waitFor(page, "3. O grze");
  assert.match(await screen(page), new RegExp(`^${menuTitle}\n\n1\\. Start gry!\n2\\. Wyjscie z gry!\n3\\. O grze`));
  assert.equal(await page.evaluate(() => document.activeElement?.closest(".xterm") !== null), true,
               "the keyboard's focus is not on the terminal");
  await page.keyboard.type("3");
  await page.keyboard.press("Enter");
  await waitFor(page, "Kliknij enter, by wrocic do menu:", 15000);
  await page.keyboard.press("x");
  await gone(page, "Kliknij enter");
  await waitFor(page, "3. O grze");
  assert.deepEqual(errors, []);
  await close();
});

test("a game: the scene with keys typed ahead, a walk off the map, touch buttons, Ctrl+D, play again",
     async () => {
  const { page, errors, close } = await open(server.url, { hasTouch: true });
  await waitFor(page, "3. O grze");
  assert.ok(await page.isVisible("#keys button"), "no buttons on a touch screen");
  await page.keyboard.type("1");
  await page.keyboard.press("Enter");
  await waitFor(page, "3. Biolchem");
  await page.keyboard.type("1");
  await page.keyboard.press("Enter");
  await waitFor(page, "Wchodzisz do szkoly");

  // Typed while the story is typed out, with a slip mended and an arrow key.
  await page.keyboard.type("SOUTX");
  await page.keyboard.press("Backspace");
  await page.keyboard.press("ArrowUp");
  await page.keyboard.type("H");

  // A stall, as a hidden tab's slow timers give: typing then goes on at its
  // pace instead of catching up in a burst.
  await waitFor(page, "Widzisz przed soba", 15000);
  const letters = async () => (await screen(page)).replace(/\s/g, "").length;
  await page.evaluate(() => { const t = performance.now(); while (performance.now() - t < 1500); });
  const before = await letters();
  await page.waitForTimeout(500);
  const typed = (await letters()) - before;
  assert.ok(typed >= 6 && typed <= 14, `${typed} letters in 0.5 s after a stall (a burst, or stuck)`);

  await waitFor(page, "Jestes zdezorientowany", 25000);
  assert.doesNotMatch(await screen(page), /SOUT/, "keys typed ahead showed inside the story");

  // The first turn: the keys typed ahead stand at the prompt, mended, and wait for Enter.
  await waitFor(page, "Gdzie chcesz isc?\nSOUTH", 10000);
  const turn = await screen(page);
  assert.match(turn, /^ >> Twoja pozycja na mapie: X:2Y:1 <<\n >> ZDROWIE: 30 \|\| OBRAZENIA: 6 \|\| Poziom: 1/);
  await page.screenshot({ path: join(build, "turn-screen.png") });
  await page.keyboard.press("Enter");
  await waitFor(page, "Tam nic nie ma!\nWroc do poprzedniej lokacji!");

  // A button types its word and Enter, as the keyboard would.
  await page.tap("#keys button:text-is('NORTH')");
  await waitFor(page, "X:2Y:1");
  assert.match(await screen(page), /^Glowne wejscie\n >> Twoja pozycja/);

  // Ctrl+D on an empty line ends the game; the page says so and offers another.
  await page.tap("#terminal");  // the keyboard comes back with a tap on the terminal
  await page.keyboard.press("Control+d");
  await page.waitForSelector("#ended", { state: "visible" });
  assert.match(await page.textContent("#ended"), /The game has ended/);
  await page.click("#again");
  await page.waitForSelector("#ended", { state: "hidden" });
  // The next game goes on where this one stopped: the turn, on a fresh screen.
  await waitFor(page, "Gdzie chcesz isc?");
  assert.match(await screen(page), /^Glowne wejscie\n >> Twoja pozycja na mapie: X:2Y:1/, "the new game's screen is not fresh");
  assert.equal(await page.textContent("#notice"), "Wczytano zapisana gre. Nowa gra od zera: przycisk Nowa gra");
  await page.keyboard.press("Control+d");
  await page.waitForSelector("#ended", { state: "visible", timeout: 5000 });
  assert.deepEqual(errors, []);
  await close();
});

test("the single file plays straight from disk", async () => {
  const file = pathToFileURL(join(build, "szkolne-rpg.html")).href;
  const { page, errors, requests, close } = await open(file);
  await waitFor(page, "3. O grze");
  await page.keyboard.type("2");
  await page.keyboard.press("Enter");
  await waitFor(page, "Gra zostanie wylaczona!");
  await page.waitForSelector("#ended", { state: "visible", timeout: 5000 });
  assert.deepEqual(requests.filter((url) => url !== file && !url.startsWith("data:")), [],
                   "the single file loaded something besides itself");
  assert.deepEqual(errors, []);
  await close();
});

// The kept game in the page's storage.
const restored = "Wczytano zapisana gre. Nowa gra od zera: przycisk Nowa gra";

async function noticeSays(page, text) {
  await page.waitForFunction((t) => document.getElementById("notice").textContent === t, text, { timeout: 5000 });
}

test("a reload mid-scene goes on at the kept place; Nowa gra starts afresh after asking", async () => {
  const { page, errors, close } = await open(server.url);
  await waitFor(page, "3. O grze");
  assert.equal(await page.isVisible("#notice"), false, "a notice with nothing kept");
  await page.keyboard.type("1\r1\r");
  await waitFor(page, "Wchodzisz do szkoly", 10000);
  assert.match(await page.evaluate(() => localStorage.getItem("szkolne-rpg")), /^szkolne-rpg=1\nactivity=gra\n/);

  await page.reload();
  await noticeSays(page, restored);
  // The scene was cut off before its end, so the turn plays it again.
  await waitFor(page, "Glowne wejscie", 5000);
  await waitFor(page, "Wchodzisz do szkoly", 10000);

  page.once("dialog", (d) => d.accept());
  await page.click("#new-game");
  await waitFor(page, "3. O grze", 10000);
  assert.equal(await page.isVisible("#notice"), false);
  assert.doesNotMatch(page.url(), /nowa/, "a reload now would start afresh again");
  const kept = await page.evaluate(() => localStorage.getItem("szkolne-rpg"));
  assert.match(kept, /^szkolne-rpg=1\nactivity=menu\n/);
  assert.match(kept, /\nwejsciex=1\n/);
  assert.deepEqual(errors, []);
  await close();
});

test("with the page's storage blocked the game says so once and plays", async () => {
  const blocked = () => {
    Object.defineProperty(window, "localStorage", { get() { throw new DOMException("blocked", "SecurityError"); } });
  };
  const { page, errors, close } = await open(server.url, {}, blocked);
  await noticeSays(page, "Nie mozna zapisac gry (pamiec przegladarki jest niedostepna); grasz dalej bez zapisu.");
  await waitFor(page, "3. O grze", 5000);
  await page.keyboard.type("1\r");
  await waitFor(page, "3. Biolchem");
  await page.keyboard.type("2\r");
  await waitFor(page, "Wchodzisz do szkoly", 10000);
  assert.deepEqual(errors, []);
  await close();
});

test("a second tab says the game is open elsewhere and keeps nothing", async () => {
  const { page, context, errors, close } = await open(server.url);
  await waitFor(page, "3. O grze");
  await page.keyboard.type("1\r");
  await waitFor(page, "3. Biolchem");
  const kept = await page.evaluate(() => localStorage.getItem("szkolne-rpg"));
  const second = await context.newPage();
  await second.addInitScript(defineVisibleText);
  second.on("pageerror", (e) => errors.push(`second tab: ${e.message}`));
  await second.goto(server.url);
  await noticeSays(second, "Gra jest juz otwarta w innym oknie; tutaj grasz bez zapisu.");
  await waitFor(second, "3. O grze", 5000);
  await second.keyboard.type("2\r");
  await second.waitForSelector("#ended", { state: "visible", timeout: 5000 });
  assert.equal(await page.evaluate(() => localStorage.getItem("szkolne-rpg")), kept, "the second tab wrote the record");
  assert.deepEqual(errors, []);
  await close();
});
