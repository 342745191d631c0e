// The browser build played in Chromium as a player would, reading the page's
// transcript: the menu and the about screen, a scene with a word typed ahead,
// a turn, the touch buttons on a phone, the end and play again, the single
// file, the kept game, offline play, an update, accessibility, a failed load.
import { after, before, test } from "node:test";
import { createHash } from "node:crypto";
import assert from "node:assert/strict";
import { cpSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { defineVisibleText, insecureHost, launchChromium } from "./drivers/chromium.mjs";
import { serve } from "../build/serve.mjs";

const build = resolve(process.env.SZKOLNE_WEB_BUILD ?? "build-web");
const site = join(build, "site");
const axePath = createRequire(import.meta.url).resolve("axe-core/axe.min.js");
const menuTitle = "Witaj w grze RPG dziejacej sie w naszej szkole!";
const restored = "Wczytano zapisana gre. Nowa gra od zera: przycisk Nowa gra";

let browser;
let server;

before(async () => {
  assert.ok(existsSync(join(site, "index.html")), `no browser build in ${site} (make web)`);
  server = await serve(site);
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  server?.close();
});

const desktop = { viewport: { width: 1000, height: 700 } };
const phone = { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 };

// A fresh page on `url` in a context of its own, with every page error and
// console error kept; `setup` runs on the context first.
async function open(url, options = desktop, setup = null) {
  const context = await browser.newContext(options);
  if (setup) await setup(context);
  const { page, errors } = await newPage(context, url);
  return { page, errors, context, close: () => context.close() };
}

async function newPage(context, url, errors = [], initScript = null) {
  const page = await context.newPage();
  await page.addInitScript(defineVisibleText);
  if (initScript) await page.addInitScript(initScript);
  page.on("pageerror", (e) => errors.push(`page error: ${e.message}`));
  page.on("console", (m) => { if (m.type() === "error") errors.push(`console: ${m.text()}`); });
  if (url) await page.goto(url);
  return { page, errors };
}

function screen(page) {
  return page.evaluate(() => window.visibleText());
}

async function waitFor(page, text, timeout = 5000) {
  try {
    await page.waitForFunction((t) => window.visibleText().includes(t), text, { timeout, polling: 50 });
  } catch {
    assert.fail(`"${text}" never showed; the transcript:\n${await screen(page)}`);
  }
}

async function noticeSays(page, text, timeout = 5000) {
  await page.waitForFunction((t) => document.getElementById("notice").textContent === t, text, { timeout });
}

// Waits until the input line has the focus: on a page just opened it comes
// just after the first screen is shown.
async function lineFocused(page, timeout = 2000) {
  try {
    await page.waitForFunction(() => document.activeElement?.id === "line", null, { timeout, polling: 10 });
  } catch {
    assert.fail(`the focus never came to the input line (it is on ${await page.evaluate(() => document.activeElement?.id || document.activeElement?.tagName)})`);
  }
}

// Types a line into the input line, once it has the focus, and sends it.
async function send(page, line) {
  await lineFocused(page);
  await page.keyboard.type(line);
  await page.keyboard.press("Enter");
}

async function noViolations(page, where) {
  await page.addScriptTag({ path: axePath });
  const result = await page.evaluate(() => window.axe.run(document));
  assert.deepEqual(result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(", ")}`), [],
                   `accessibility violations at ${where}`);
}

// What the transcript holds when the page's first frame is drawn; and, from
// when the page has been read, its first line and how many lines were put
// into it (a screen reader reads each one that is).
const recordFirstFrame = (context) => context.addInitScript(() => {
  requestAnimationFrame(() => { window.firstFrame = document.getElementById("transcript")?.textContent ?? null; });
  window.linesAdded = 0;
  document.addEventListener("DOMContentLoaded", () => {
    const log = document.getElementById("transcript");
    window.builtFirstLine = log.firstElementChild;
    new MutationObserver((changes) => {
      for (const change of changes) window.linesAdded += change.addedNodes.length;
    }).observe(log, { childList: true });
  });
});

test("the menu appears with the focus in the input line, in Polish; the about screen goes back on one key", async () => {
  const { page, errors, close } = await open(server.url, desktop, recordFirstFrame);
  await waitFor(page, "3. O grze");
  // The page is drawn first with the menu in it, never half read or loading.
  assert.match(await page.evaluate(() => window.firstFrame), /^Witaj w grze RPG/, "the first frame came before the menu");
  assert.match(await screen(page), new RegExp(`^${menuTitle}\n\n1\\. Start gry!\n2\\. Wyjscie z gry!\n3\\. O grze$`));
  await lineFocused(page);
  // The game's own menu, once it asks, is the one the page came with: its
  // lines stand as they were, neither drawn nor read out a second time.
  await page.waitForFunction(() => document.getElementById("line").inputMode === "numeric", null, { timeout: 5000 });
  assert.deepEqual(await page.evaluate(() => [window.linesAdded, document.getElementById("transcript").firstElementChild === window.builtFirstLine]),
                   [0, true], "the menu was written into the page again");
  assert.equal(await page.getAttribute("html", "lang"), "pl");
  // The notice region stands in the page from the start, empty, so that a reader hears it filled.
  assert.deepEqual(await page.evaluate(() => { const n = document.getElementById("notice"); return [n.hidden, n.textContent, n.getAttribute("role")]; }),
                   [false, "", "status"]);
  assert.equal(await page.getAttribute("#line", "inputmode"), "numeric", "the menu asks for a number");
  assert.equal(await page.isVisible("#keys"), false, "touch buttons on a desktop with a mouse");
  await noViolations(page, "the menu");
  await send(page, "3");
  await waitFor(page, "Kliknij enter, by wrocic do menu:", 15000);
  await page.keyboard.press("x");
  await waitFor(page, "3. O grze");
  assert.equal(await page.inputValue("#line"), "", "the key that ended the wait was left in the input line");
  assert.deepEqual(errors, []);
  await close();
});
test("the text speed is chosen by keyboard, holds from the next line and stays after a reload", async () => {
  const { page, errors, close } = await open(server.url);
  await waitFor(page, "3. O grze");
  await lineFocused(page);
  // From the top of the page, the first stop of Tab is the control, named by its label.
  await page.click("h1");
  await page.keyboard.press("Tab");
  assert.equal(await page.evaluate(() => document.activeElement?.id), "speed");
  assert.match(await page.locator("header").ariaSnapshot(), /combobox "Tempo tekstu"/);
  assert.equal(await page.inputValue("#speed"), "normal");
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("ArrowDown");
  assert.equal(await page.inputValue("#speed"), "instant");
  await noViolations(page, "the speed control");
  await page.focus("#line");
  await send(page, "1");
  await waitFor(page, "3. Biolchem");
  await send(page, "1");
  // The entrance scene, about 22 s at 50 ms a letter, is there at once.
  await waitFor(page, "by sprawdzic o co chodzi.", 1500);
  await page.reload();
  await waitFor(page, "Gdzie chcesz isc?", 10000);
  assert.equal(await page.inputValue("#speed"), "instant");
  assert.deepEqual(errors, []);
  await close();
});


test("a game: a word typed ahead during the scene, a turn, the end, and play again", async () => {
  const { page, errors, close } = await open(server.url);
  await waitFor(page, "3. O grze");
  await send(page, "1");
  await waitFor(page, "3. Biolchem");
  assert.match(await screen(page), /^Wybierz klase postaci!/m);
  await send(page, "1");
  await waitFor(page, "Wchodzisz do szkoly");

  // Typed and sent while the story is typed out: it waits, out of the story.
  await page.keyboard.type("SOUTX");
  await page.keyboard.press("Backspace");
  await page.keyboard.type("H");
  await page.keyboard.press("Enter");
  await waitFor(page, "Widzisz przed soba", 15000);

  // The screen reader's view: finished lines whole, the line being typed not at all.
  const log = await page.locator("#transcript").ariaSnapshot();
  assert.match(log, /Wchodzisz do szkoly/);
  const typing = await page.evaluate(() => document.querySelector("#transcript > [aria-hidden=true]")?.textContent);
  assert.ok(typing, "no line being typed");
  assert.ok(!log.includes(typing), "the line being typed is in the accessibility tree");

  await waitFor(page, "Jestes zdezorientowany", 25000);
  assert.doesNotMatch(await screen(page), /SOUT/, "the word typed ahead showed inside the story");
  // At the first turn the word sent ahead is taken: it walks off the map.
  await waitFor(page, "Tam nic nie ma!\nWroc do poprzedniej lokacji!", 10000);
  const turn = await screen(page);
  assert.match(turn, /\n >> Twoja pozycja na mapie: X:2Y:0 <<\n >> ZDROWIE: 30 \|\| OBRAZENIA: 6 \|\| Poziom: 1/);
  assert.equal(await page.getAttribute("#line", "inputmode"), "text", "a turn asks for a word");
  await page.screenshot({ path: join(build, "turn-screen.png") });
  await noViolations(page, "a turn");

  await send(page, "NORTH");
  await waitFor(page, "X:2Y:1");

  // A game ends through the menu's option 2: here from a fresh world.
  await page.click("#new-game");
  await page.click("#confirm-yes");
  await waitFor(page, "3. O grze");
  await send(page, "2");
  await page.waitForSelector("#ended", { state: "visible", timeout: 5000 });
  assert.match(await page.textContent("#ended"), /Koniec gry\./);
  assert.equal(await page.evaluate(() => document.activeElement?.id), "again", "the focus is not on play again");
  assert.equal(await page.isVisible("#prompt"), false);
  // The end bar takes its own place: it never covers the last lines.
  const [bar, last] = await page.evaluate(() => [document.getElementById("ended").getBoundingClientRect().top,
    [...document.querySelectorAll("#transcript > div")].at(-1).getBoundingClientRect().bottom]);
  assert.ok(last <= bar, `the farewell (bottom ${last}) is under the end bar (top ${bar})`);
  await noViolations(page, "the end bar");
  await page.click("#again");
  await page.waitForSelector("#ended", { state: "hidden" });
  await waitFor(page, "3. O grze");
  assert.match(await screen(page), new RegExp(`^${menuTitle}`), "the new game's screen is not fresh");
  assert.equal(await page.evaluate(() => document.activeElement?.id), "line");
  assert.deepEqual(errors, []);
  await close();
});

test("on a phone the buttons show and play without taking the focus, also where forms cannot requestSubmit", async () => {
  // As in Safari before 16, the last browser of older iPhones.
  const oldSafari = (context) => context.addInitScript(() => { delete HTMLFormElement.prototype.requestSubmit; });
  const { page, errors, close } = await open(server.url, phone, oldSafari);
  await waitFor(page, "3. O grze");
  assert.ok(await page.isVisible("#keys"), "no buttons on a phone");
  await page.tap("#keys button:text-is('1')");
  await waitFor(page, "3. Biolchem");
  assert.equal(await page.evaluate(() => document.activeElement?.id), "line", "a button took the focus");
  await page.tap("#keys button:text-is('2')");
  await waitFor(page, "Wchodzisz do szkoly");
  await page.tap("#keys button:text-is('EAST')");  // sent ahead, taken at the turn
  await waitFor(page, "Blok A\nMusisz pokonac", 40000);
  assert.match(await screen(page), /ZDROWIE: 20/);
  // Readable without zooming: the story's letters are at least 16 px.
  const size = await page.evaluate(() => parseFloat(getComputedStyle(document.getElementById("transcript")).fontSize));
  assert.ok(size >= 16, `story text of ${size}px on a phone`);
  assert.deepEqual(errors, []);
  await close();
});

test("on a phone the keyboard turns from the number pad to letters by a focus that never leaves a text field", async () => {
  const fast = (context) => context.addInitScript(() => localStorage.setItem("szkolne-rpg-tempo", "fast"));
  const { page, errors, close } = await open(server.url, phone, fast);
  await waitFor(page, "3. O grze");
  await lineFocused(page);
  assert.equal(await page.getAttribute("#line", "inputmode"), "numeric", "the menu asks for a number");
  // Every move of the focus to or from the line, and where it went or came from.
  await page.evaluate(() => {
    window.moves = [];
    const line = document.getElementById("line");
    for (const type of ["focusout", "focusin"]) {
      line.addEventListener(type, (e) => window.moves.push(`${type} ${e.relatedTarget?.id ?? "nowhere"}`));
    }
  });
  await send(page, "1");
  await waitFor(page, "3. Biolchem");
  await send(page, "1");
  await waitFor(page, "Wchodzisz do szkoly");
  assert.deepEqual(await page.evaluate(() => window.moves), [], "the focus moved while the keyboard stayed the same");
  // Typed ahead during the story, the caret inside it.
  await page.keyboard.type("NO");
  await page.keyboard.press("ArrowLeft");
  await waitFor(page, "Gdzie chcesz isc?", 20000);
  assert.equal(await page.getAttribute("#line", "inputmode"), "text", "a turn asks for a word");
  assert.deepEqual(await page.evaluate(() => window.moves), ["focusout relay", "focusin relay"]);
  assert.equal(await page.evaluate(() => document.activeElement?.id), "line");
  assert.deepEqual(await page.evaluate(() => { const l = document.getElementById("line"); return [l.value, l.selectionStart, l.selectionEnd]; }),
                   ["NO", 1, 1], "the word typed ahead or its caret moved");
  // The relay is out of the way: not in the tab order, not read, not tappable.
  assert.equal(await page.evaluate(() => { const r = document.getElementById("relay"); return [r.tabIndex, r.ariaHidden, getComputedStyle(r).pointerEvents].join(); }),
               "-1,true,none");
  await noViolations(page, "a turn on a phone");
  assert.deepEqual(errors, []);
  await close();
});

test("the single file plays straight from disk", async () => {
  const file = pathToFileURL(join(build, "szkolne-rpg.html")).href;
  const context = await browser.newContext(desktop);
  const requests = [];
  context.on("request", (r) => requests.push(r.url()));
  const { page, errors } = await newPage(context, file);
  await waitFor(page, "3. O grze");
  await send(page, "2");
  await waitFor(page, "Gra zostanie wylaczona!");
  await page.waitForSelector("#ended", { state: "visible", timeout: 5000 });
  assert.deepEqual(requests.filter((url) => url !== file && !url.startsWith("data:")), [],
                   "the single file loaded something besides itself");
  assert.deepEqual(errors, []);
  await context.close();
});

test("a reload mid-scene goes on at the kept place, never showing the menu; Nowa gra starts afresh after asking", async () => {
  const { page, errors, close } = await open(server.url, desktop, recordFirstFrame);
  await waitFor(page, "3. O grze");
  assert.equal(await page.isVisible("#notice"), false, "a notice with nothing kept");
  await send(page, "1");
  await waitFor(page, "3. Biolchem");
  await send(page, "1");
  await waitFor(page, "Wchodzisz do szkoly", 10000);
  assert.match(await page.evaluate(() => localStorage.getItem("szkolne-rpg")), /^szkolne-rpg=2\nstory=92b40ed758f74b3ffb0e116fad6b992d\nactivity=gra\n/);

  await page.reload();
  await noticeSays(page, restored);
  assert.doesNotMatch(await page.evaluate(() => window.firstFrame), /Witaj/, "the page came with the menu over a kept game");
  // The scene was cut off before its end, so the turn plays it again.
  await waitFor(page, "Glowne wejscie", 5000);
  await waitFor(page, "Wchodzisz do szkoly", 10000);

  // Asked in the page: No leaves the game as it stands, Nowa gra starts afresh.
  const dialogs = [];
  page.on("dialog", (d) => { dialogs.push(d.message()); d.dismiss(); });
  const asked = "Zacząć nową grę? Zapisana gra zostanie zastąpiona. Nowa gra Anuluj";
  const asking = async () => (await page.isVisible("#confirm-new")) && (await page.innerText("#confirm-new")).replace(/\s+/g, " ");
  await page.click("#new-game");
  assert.equal(await asking(), asked);
  await page.click("#confirm-no");
  assert.equal(await asking(), false);
  assert.equal(await page.evaluate(() => document.activeElement?.id), "line");
  await page.click("#new-game");
  assert.equal(await page.evaluate(() => document.activeElement?.id), "confirm-yes");
  await page.keyboard.press("Escape");
  assert.equal(await asking(), false);
  // Mid-scene, in a pause: the game left there writes nothing more.
  await page.click("#new-game");
  await page.keyboard.press("Enter");
  await waitFor(page, "3. O grze", 10000);
  await page.waitForTimeout(1500);  // longer than the scene's pauses
  assert.doesNotMatch(await screen(page), /Glowne|Wchodzisz|Widzisz/, "the old game's lines stayed, or it went on");
  assert.equal(await page.isVisible("#notice"), false);
  assert.equal(page.url(), server.url);
  assert.deepEqual(dialogs, []);
  const kept = await page.evaluate(() => localStorage.getItem("szkolne-rpg"));
  assert.match(kept, /^szkolne-rpg=2\nstory=92b40ed758f74b3ffb0e116fad6b992d\nactivity=menu\n/);
  assert.match(kept, /\nwejsciex=1\n/);
  assert.deepEqual(errors, []);
  await close();
});

test("with the page's storage blocked the game says so once and plays", async () => {
  const blocked = (context) => context.addInitScript(() => {
    Object.defineProperty(window, "localStorage", { get() { throw new DOMException("blocked", "SecurityError"); } });
  });
  const { page, errors, close } = await open(server.url, desktop, blocked);
  await noticeSays(page, "Nie można zapisać gry (pamięć przeglądarki jest niedostępna); grasz dalej bez zapisu.");
  await waitFor(page, "3. O grze", 5000);
  await send(page, "1");
  await waitFor(page, "3. Biolchem");
  await send(page, "2");
  await waitFor(page, "Wchodzisz do szkoly", 10000);
  assert.deepEqual(errors, []);
  await close();
});

// A page on `url` (`setup` run on its context first) that has chosen "1" in
// the menu, and the record it has kept by then.
async function pageThatKeeps(url = server.url, setup = null) {
  const opened = await open(url, desktop, setup);
  await waitFor(opened.page, "3. O grze");
  await send(opened.page, "1");
  await waitFor(opened.page, "3. Biolchem");
  await opened.page.waitForFunction(() => localStorage.getItem("szkolne-rpg")?.includes("activity=klasa"), null, { timeout: 8000 });
  return { ...opened, kept: await opened.page.evaluate(() => localStorage.getItem("szkolne-rpg")) };
}

test("a second tab says the game is open elsewhere and keeps nothing", async () => {
  const { page, context, errors, close, kept } = await pageThatKeeps();
  const { page: second } = await newPage(context, server.url, errors);
  await noticeSays(second, "Gra jest już otwarta w innym oknie; tutaj grasz bez zapisu.");
  await waitFor(second, "3. O grze", 5000);
  await send(second, "2");
  await second.waitForSelector("#ended", { state: "visible", timeout: 5000 });
  assert.equal(await page.evaluate(() => localStorage.getItem("szkolne-rpg")), kept, "the second tab wrote the record");
  assert.deepEqual(errors, []);
  await close();
});

// For a page opened in the same instant as another: it looks for the mark
// before the other page has left it (the mark is taken away as the page
// starts, before its scripts run); its lock request goes out, and the other
// page's storage events (its mark renewed) reach it, only once its game has
// started with the kept one (the page's own answer usually comes before
// that); window.lockAnswered tells when the answer has come.
function lateLock() {
  localStorage.removeItem("szkolne-rpg.open");
  const started = () => new Promise((resolve) => {
    const poll = setInterval(() => {
      if (!document.getElementById("notice")?.textContent.startsWith("Wczytano")) return;
      clearInterval(poll);
      resolve();
    }, 10);
  });
  const request = navigator.locks.request.bind(navigator.locks);
  navigator.locks.request = (name, options, callback) => started().then(() => request(name, options, (lock) => {
    window.lockAnswered = true;
    return callback(lock);
  }));
  const listen = window.addEventListener.bind(window);
  window.addEventListener = (type, listener, options) =>
    listen(type, type === "storage" ? (e) => started().then(() => listener(e)) : listener, options);
}

test("a page opened in the same instant as another plays at once, keeps nothing and says why", async () => {
  const { page, context, errors, close, kept } = await pageThatKeeps();
  // The second page starts as the keeper (at the kept place), and the lock,
  // which here answers only once that game has started, then tells it otherwise.
  const { page: second } = await newPage(context, server.url, errors, lateLock);
  await noticeSays(second, restored);
  await second.waitForFunction(() => window.lockAnswered === true, null, { timeout: 5000 });
  await waitFor(second, "3. Biolchem");
  await send(second, "2");
  await noticeSays(second, "Nie można zapisać gry (gra jest otwarta w innym oknie); grasz dalej bez zapisu.");
  await waitFor(second, "Wchodzisz do szkoly", 10000);
  assert.equal(await page.evaluate(() => localStorage.getItem("szkolne-rpg")), kept, "the second page wrote the record");
  assert.deepEqual(errors, []);
  await close();
});

test("a page that lost the lock plays again without the other page's game", async () => {
  const { page, context, errors, close } = await open(server.url);
  await waitFor(page, "3. O grze");
  await send(page, "3");  // the about screen: the menu is kept, with the 3 typed
  await waitFor(page, "Kliknij enter, by wrocic do menu:", 15000);
  await page.keyboard.press("x");
  await page.waitForFunction(() => localStorage.getItem("szkolne-rpg")?.includes("command=3"), null, { timeout: 5000 });
  const { page: second } = await newPage(context, server.url, errors, lateLock);
  await noticeSays(second, restored);
  await second.waitForFunction(() => window.lockAnswered === true, null, { timeout: 5000 });
  await waitFor(second, "3. O grze");
  await send(second, "2");
  await second.waitForSelector("#ended", { state: "visible", timeout: 5000 });
  await second.click("#again");
  await noticeSays(second, "Gra jest już otwarta w innym oknie; tutaj grasz bez zapisu.");
  await waitFor(second, "3. O grze");
  assert.deepEqual(errors, []);
  await close();
});

// Two pages of the game on a plain-http school server: no Web Locks there.
test("without Web Locks a second page keeps nothing, and a reload of the only page goes on at once", async () => {
  const url = server.url.replace("127.0.0.1", insecureHost);
  const { page, context, errors, close, kept } = await pageThatKeeps(url);
  assert.deepEqual(await page.evaluate(() => [isSecureContext, "locks" in navigator]), [false, false]);

  const { page: second } = await newPage(context, url, errors);
  await noticeSays(second, "Gra jest już otwarta w innym oknie; tutaj grasz bez zapisu.");
  await waitFor(second, "3. O grze");
  await send(second, "1");
  await waitFor(second, "3. Biolchem");
  await send(second, "2");
  await waitFor(second, "Wchodzisz do szkoly", 10000);
  assert.equal(await page.evaluate(() => localStorage.getItem("szkolne-rpg")), kept, "the second page wrote the record");
  await second.close();

  await page.reload();
  await noticeSays(page, restored);
  await waitFor(page, "3. Biolchem", 3000);
  await send(page, "3");
  await page.waitForFunction(() => localStorage.getItem("szkolne-rpg")?.includes("activity=gra"), null, { timeout: 5000 });
  assert.deepEqual(errors, []);
  await close();
});

// As a player found it on a school's plain-http server: play in one tab, go
// elsewhere in it, play a few turns in a second tab, press Back in the first.
test("without Web Locks a tab back from the back/forward cache keeps nothing, and the other tab goes on keeping", async () => {
  const cachingBrowser = await launchChromium({ backForwardCache: true });
  const context = await cachingBrowser.newContext(desktop);
  try {
    // Quick text; whether a page came back from the cache; and in each page,
    // what other tabs wrote to the kept game or its mark.
    await context.addInitScript(() => {
      if (!location.protocol.startsWith("http")) return;  // the page elsewhere has no storage
      localStorage.setItem("szkolne-rpg-tempo", "instant");
      addEventListener("pageshow", (e) => { window.restored = e.persisted; });
      window.othersWrote = [];
      addEventListener("storage", (e) => { if (e.key?.startsWith("szkolne-rpg")) window.othersWrote.push(e.key); });
    });
    const url = server.url.replace("127.0.0.1", insecureHost);
    const errors = [];
    const { page: first } = await newPage(context, url, errors);
    await waitFor(first, "3. O grze");
    await send(first, "1");
    await waitFor(first, "3. Biolchem");
    await first.waitForFunction(() => localStorage.getItem("szkolne-rpg")?.includes("activity=klasa"), null, { timeout: 8000 });
    await first.goto('data:text/html,<link rel="icon" href="data:,">elsewhere');

    const { page: second } = await newPage(context, url, errors);
    await noticeSays(second, restored);
    await waitFor(second, "3. Biolchem");
    await send(second, "2");
    await waitFor(second, "Gdzie chcesz isc?", 10000);
    await second.waitForFunction(() => localStorage.getItem("szkolne-rpg")?.includes("activity=gra"), null, { timeout: 5000 });
    const kept = await second.evaluate(() => localStorage.getItem("szkolne-rpg"));

    await first.goBack({ waitUntil: "commit" });
    await first.waitForFunction(() => window.restored === true, null, { timeout: 5000 });
    await waitFor(first, "3. Biolchem");
    await send(first, "1");
    await noticeSays(first, "Nie można zapisać gry (gra jest otwarta w innym oknie); grasz dalej bez zapisu.");
    // Past the mark's stale age, while the storage events the first tab
    // missed come in and the second renews its mark.
    await first.waitForTimeout(7000);
    assert.deepEqual(await second.evaluate(() => window.othersWrote), [], "the tab back from the cache wrote");
    assert.equal(await second.evaluate(() => localStorage.getItem("szkolne-rpg")), kept, "the older game was kept");
    await send(second, "NORTH");
    await second.waitForFunction((before) => localStorage.getItem("szkolne-rpg") !== before, kept, { timeout: 5000 });
    assert.match(await second.evaluate(() => localStorage.getItem("szkolne-rpg")), /^szkolne-rpg=2\nstory=92b40ed758f74b3ffb0e116fad6b992d\nactivity=gra\n/);
    assert.equal(await second.evaluate(() => document.getElementById("notice").textContent), restored, "the second tab stopped keeping");
    assert.deepEqual(errors, []);
  } finally {
    await cachingBrowser.close();
  }
});

// A lock request that fails, or never answers (a page in another site's
// frame): the mark decides, and the page never says it keeps what it does not.
for (const [how, request] of [
  ["rejects", () => Promise.reject(new DOMException("not here", "SecurityError"))],
  ["never answers", () => new Promise(() => {})],
]) {
  test(`a lock request that ${how} leaves the pages to their marks`, async () => {
    const broken = (context) => context.addInitScript(`navigator.locks.request = ${request.toString()};`);
    const { page, context, errors, close, kept } = await pageThatKeeps(server.url, broken);
    const { page: second } = await newPage(context, server.url, errors);
    await noticeSays(second, "Gra jest już otwarta w innym oknie; tutaj grasz bez zapisu.", 10000);
    await waitFor(second, "3. O grze", 10000);
    await send(second, "1");
    await waitFor(second, "3. Biolchem");
    assert.equal(await page.evaluate(() => localStorage.getItem("szkolne-rpg")), kept, "the second page wrote the record");
    assert.deepEqual(errors, []);
    await close();
  });
}

test("what a page alone keeps before the lock answers is written once it does", async () => {
  // The browser's answer held back for three seconds.
  const slowLock = (context) => context.addInitScript(() => {
    const request = navigator.locks.request.bind(navigator.locks);
    navigator.locks.request = (name, options, callback) =>
      request(name, options, (lock) => new Promise((resolve) => { setTimeout(() => resolve(callback(lock)), 3000); }));
  });
  const { page, errors, close } = await open(server.url, desktop, slowLock);
  await waitFor(page, "3. O grze", 2000);
  await send(page, "1");
  await waitFor(page, "3. Biolchem", 2000);
  assert.equal(await page.evaluate(() => localStorage.getItem("szkolne-rpg")), null, "written before the lock answered");
  await page.waitForFunction(() => localStorage.getItem("szkolne-rpg")?.includes("activity=klasa"), null, { timeout: 6000 });
  assert.deepEqual(errors, []);
  await close();
});

test("a mark left by a page that is gone only makes the next page ask the lock, which lets it keep", async () => {
  const { page, errors, close } = await open(server.url);
  await waitFor(page, "3. O grze");
  await page.evaluate(() => localStorage.setItem("szkolne-rpg.open", "a page that crashed"));
  await page.reload();
  await waitFor(page, "3. O grze");
  assert.equal(await page.isVisible("#notice"), false);
  await send(page, "1");
  await waitFor(page, "3. Biolchem");
  assert.match(await page.evaluate(() => localStorage.getItem("szkolne-rpg")), /^szkolne-rpg=2\nstory=92b40ed758f74b3ffb0e116fad6b992d\nactivity=klasa\n/);
  assert.notEqual(await page.evaluate(() => localStorage.getItem("szkolne-rpg.open")), "a page that crashed");
  assert.deepEqual(errors, []);
  await close();
});

// Waits until the page is controlled by a worker that has cached the site.
async function offlineReady(page) {
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller) {
      await new Promise((r) => navigator.serviceWorker.addEventListener("controllerchange", r, { once: true }));
    }
  });
}

test("a first visit downloads the page once, and after it the page plays with the network cut, by either name", async () => {
  // As GitHub Pages does: every file may be cached for ten minutes, and has its ETag.
  const host = await serve(site, 0, { cacheControl: "max-age=600" });
  const { page, context, errors, close } = await open(host.url);
  try {
    await waitFor(page, "3. O grze");
    await offlineReady(page);
    const page200 = host.answers.filter(([path, status]) => ["/", "/index.html"].includes(path) && status === 200);
    assert.equal(page200.length, 1, `the page was sent whole more than once: ${JSON.stringify(host.answers)}`);
    // The icons come only when asked for (a home screen's), and stay for offline.
    assert.deepEqual(host.answers.filter(([path]) => path.startsWith("/icon")), [], "icons sent on a first visit");
    const icon = () => page.evaluate(() => fetch("icon-192.png").then((r) => r.ok && r.headers.get("content-type")));
    assert.equal(await icon(), "image/png");
    await context.setOffline(true);
    assert.equal(await icon(), "image/png", "the icon asked for online is not there offline");
    assert.equal(host.answers.filter(([path]) => path === "/icon-192.png").length, 1, "the icon was not kept");
    for (const path of ["", "index.html"]) {
      await page.goto(host.url + path);
      await waitFor(page, "3. O grze", 10000);
      await send(page, "1");
      await waitFor(page, "3. Biolchem");
      await page.evaluate(() => localStorage.clear());
    }
    assert.deepEqual(errors, []);
  } finally {
    await close();
    host.close();
  }
});

test("a new build of the site replaces the old one whole, also from a host that lets files be cached", async () => {
  // Version 2: other text in the page and the script, and a worker of its own.
  const v2 = mkdtempSync(join(tmpdir(), "szkolne-site-"));
  cpSync(site, v2, { recursive: true });
  const edit = (name, from, to) => {
    const text = readFileSync(join(v2, name), "utf8");
    assert.ok(text.includes(from), `${name} has no ${from}`);
    writeFileSync(join(v2, name), text.replace(from, to));
  };
  // Each file changed, and its SHA-256 with it in the worker, as the build writes them.
  const sha256 = (name) => createHash("sha256").update(readFileSync(join(v2, name))).digest("hex");
  const changed = (name, ...edits) => {
    const before = sha256(name);
    for (const [from, to] of edits) edit(name, from, to);
    edit("sw.js", before, sha256(name));
  };
  changed("index.html", ["<title>Szkolne RPG</title>", "<title>Szkolne RPG 2</title>"],
          ['"use strict";', '"use strict";\nwindow.szkolneBuild = 2;']);
  changed("manifest.webmanifest", ['"short_name": "Szkolne RPG"', '"short_name": "Szkolne RPG 2"']);
  edit("sw.js", 'cacheName="szkolne-rpg-', 'cacheName="szkolne-rpg-2-');

  // As GitHub Pages does: every file may be cached for ten minutes.
  const other = await serve(site, 0, { cacheControl: "max-age=600" });
  const { page, errors, close } = await open(other.url);
  try {
    await waitFor(page, "3. O grze");
    await offlineReady(page);
    other.setRoot(v2);
    // The worker checks for a new version (as it does on every load) and
    // takes every file of version 2 before it serves any.
    await page.evaluate(async () => {
      const changed = new Promise((r) => navigator.serviceWorker.addEventListener("controllerchange", r, { once: true }));
      await (await navigator.serviceWorker.getRegistration()).update();
      await changed;
    });
    await page.reload();
    await waitFor(page, "3. O grze", 10000);
    assert.equal(await page.title(), "Szkolne RPG 2");
    assert.equal(await page.evaluate(() => window.szkolneBuild), 2, "the page of version 2 with the script of version 1");
    const caches = await page.evaluate(() => caches.keys());
    assert.equal(caches.length, 1, `caches left: ${caches}`);
    const manifest = await page.evaluate(async () => (await caches.match("manifest.webmanifest")).text());
    assert.match(manifest, /"short_name": "Szkolne RPG 2"/, "the cache holds the manifest of version 1");
    assert.deepEqual(errors, []);
  } finally {
    await close();
    other.close();
    rmSync(v2, { recursive: true, force: true });
  }
});

test("a game that fails says whose fault it is and offers to try again", async () => {
  // The page arrives with its game's code damaged (it does not compile), or
  // cut short before it (the network's fault).
  const cases = [
    ["damaged", 'const szkolneCode = "damaged', /Nie udało się uruchomić gry\./],
    ["missing", 'const notTheCode = "', /Nie udało się wczytać gry\. Sprawdź połączenie/],
  ];
  for (const [name, code, says] of cases) {
    const broken = (context) => context.route(server.url, async (route) => {
      const response = await route.fetch();
      const body = (await response.text()).replace('const szkolneCode = "', code);
      await route.fulfill({ response, body });
    });
    const { page, errors, close } = await open(server.url, desktop, broken);
    await page.waitForSelector("#failed", { state: "visible", timeout: 10000 });
    assert.match(await page.locator("#failed").innerText(), says, name);
    assert.equal(await page.evaluate(() => document.activeElement?.id), "retry", name);
    assert.equal(await screen(page), "", `${name}: the menu of a game that never started stayed`);
    if (name === "damaged") assert.ok(errors.some((e) => /the game does not start/.test(e)), `no reason in the console: ${errors}`);
    await close();
  }
});

test("an engine that will not compile the game on the spot gets it compiled in the background", async () => {
  const refuses = (context) => context.addInitScript(() => {
    WebAssembly.Module = function () { throw new RangeError("too large to compile on the main thread"); };
  });
  const { page, errors, close } = await open(server.url, desktop, refuses);
  await waitFor(page, "3. O grze", 10000);
  await send(page, "1");
  await waitFor(page, "3. Biolchem");
  assert.deepEqual(errors, []);
  await close();
});

test("a server that labels the page with another charset cannot break the game's code", async () => {
  const latin = (context) => context.route(server.url, async (route) => {
    const response = await route.fetch();
    await route.fulfill({ response, headers: { ...response.headers(), "content-type": "text/html; charset=windows-1252" } });
  });
  const { page, errors, close } = await open(server.url, desktop, latin);
  await waitFor(page, "3. O grze", 10000);
  assert.equal(await page.evaluate(() => document.characterSet), "UTF-8");
  assert.equal(await page.textContent("#new-game"), "Nowa gra");
  assert.match(await page.textContent("header label"), /Tempo tekstu/);
  await send(page, "1");
  await waitFor(page, "3. Biolchem");
  assert.deepEqual(errors, []);
  await close();
  // Without its byte order mark the page is misread there: the game's code
  // with it, and the page says that the game could not start.
  const latinNoMark = (context) => context.route(server.url, async (route) => {
    const response = await route.fetch();
    await route.fulfill({ status: 200, body: (await response.body()).subarray(3),
                          headers: { "content-type": "text/html; charset=windows-1252" } });
  });
  const misread = await open(server.url, desktop, latinNoMark);
  await misread.page.waitForSelector("#failed-start", { state: "visible", timeout: 10000 });
  assert.equal(await misread.page.evaluate(() => document.characterSet), "windows-1252");
  assert.ok(misread.errors.every((e) => /the game's code came damaged|the game does not start/.test(e)), `${misread.errors}`);
  await misread.close();
});

// What a phone's soft keyboard sends (Android in Chrome): a keydown that
// names no key, then its text, by itself or as a composition, which Gboard
// often leaves open ("left composing").
async function softKey(page, how, text) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Input.dispatchKeyEvent", { type: "keyDown", key: "Unidentified", code: "", windowsVirtualKeyCode: 229, nativeVirtualKeyCode: 229 });
  if (how !== "plain") await cdp.send("Input.imeSetComposition", { text, selectionStart: text.length, selectionEnd: text.length });
  if (how !== "left composing") await cdp.send("Input.insertText", { text });
  await cdp.send("Input.dispatchKeyEvent", { type: "keyUp", key: "Unidentified", code: "", windowsVirtualKeyCode: 229, nativeVirtualKeyCode: 229 });
  await cdp.detach();
}

// A fresh page (`options` as for open) waiting at the about screen's "Kliknij enter".
async function atKeyWait(options = desktop) {
  const opened = await open(server.url, options);
  await waitFor(opened.page, "3. O grze");
  await send(opened.page, "3");
  await waitFor(opened.page, "Kliknij enter, by wrocic do menu:", 15000);
  return opened;
}

test("a phone's soft keyboard ends Kliknij enter and leaves nothing in the field; a composed line is read whole", async () => {
  const { page, errors, close } = await open(server.url, phone);
  await waitFor(page, "3. O grze");
  for (const how of ["plain", "composed"]) {
    await send(page, "3");
    await waitFor(page, "Kliknij enter, by wrocic do menu:", 15000);
    await page.focus("#line");
    await softKey(page, how, "k");
    await waitFor(page, "3. O grze");
    await page.waitForTimeout(100);  // the keyboard's text has come by now
    assert.equal(await page.inputValue("#line"), "", `the soft key (${how}) was left in the field`);
  }
  // A line composed with suggestions, then Enter: read whole.
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Input.imeSetComposition", { text: "1", selectionStart: 1, selectionEnd: 1 });
  await cdp.send("Input.insertText", { text: "1" });
  await cdp.detach();
  await page.keyboard.press("Enter");
  await waitFor(page, "3. Biolchem");
  assert.deepEqual(errors, []);
  await close();
});

test("a composition Kliknij enter took stays the wait's, however long it stays open", async () => {
  const { page, errors, close } = await atKeyWait(phone);
  await page.focus("#line");
  await softKey(page, "left composing", "a");
  await waitFor(page, "3. O grze");
  await page.waitForTimeout(1500);  // longer than any timer the page might set
  // The next key commits the composition, then types its own letter.
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Input.insertText", { text: "a" });
  await cdp.send("Input.insertText", { text: "1" });
  await cdp.detach();
  assert.equal(await page.inputValue("#line"), "1", "the letter of the key wait stayed in the field");
  await page.keyboard.press("Enter");
  await waitFor(page, "3. Biolchem");
  assert.doesNotMatch(await screen(page), /Nie ma takiej opcji/);
  assert.deepEqual(errors, []);
  await close();
});

test("a tap on Tempo tekstu during a key wait changes the speed, and leaves the wait standing", async () => {
  const { page, errors, close } = await atKeyWait(phone);
  const waiting = await screen(page);
  await page.tap("#speed");
  assert.equal(await page.evaluate(() => document.activeElement?.id), "speed", "the tap never reached the control");
  // The tap opened the list of speeds: two down, and Enter chooses.
  for (const key of ["ArrowDown", "ArrowDown", "Enter"]) await page.keyboard.press(key);
  assert.equal(await page.inputValue("#speed"), "instant");
  assert.equal(await page.evaluate(() => localStorage.getItem("szkolne-rpg-tempo")), "instant");
  assert.equal(await screen(page), waiting, "the control's tap or keys ended the wait");
  // A tap on the input line ends the wait, and the next lines come at once.
  await page.tap("#line");
  await waitFor(page, "3. O grze");
  await send(page, "1");
  await waitFor(page, "3. Biolchem");
  await send(page, "1");
  await waitFor(page, "by sprawdzic o co chodzi.", 1500);
  assert.deepEqual(errors, []);
  await close();
});

test("the single file plays inside a frame sandboxed with scripts alone, as a class site embeds it", async () => {
  // The file as a class site's embed box takes it: the text, pasted.
  const html = readFileSync(join(build, "szkolne-rpg.html"), "utf8");
  const attribute = html.replace(/&/g, "&amp;").replace(/"/g, "&quot;");
  const context = await browser.newContext(desktop);
  await context.addInitScript(() => {
    window.notices = [];
    const watch = () => {
      const notice = document.getElementById("notice");
      if (!notice) return;
      // The page's own script may have said it already, before this event.
      if (notice.textContent) window.notices.push(notice.textContent);
      new MutationObserver(() => window.notices.push(notice.textContent)).observe(notice, { childList: true, characterData: true, subtree: true });
    };
    // Under load this script may come to the frame only once it has been read.
    if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", watch);
    else watch();
  });
  const { page, errors } = await newPage(context, null);
  await page.setContent(`<!doctype html><title>Klasa 2b</title><iframe sandbox="allow-scripts" style="width: 900px; height: 600px" srcdoc="${attribute}"></iframe>`);
  const frame = page.frames().find((f) => f !== page.mainFrame());
  const frameSays = (text, timeout = 10000) =>
    frame.waitForFunction((t) => window.visibleText().includes(t), text, { timeout, polling: 50 });
  await frameSays("3. O grze");
  await frame.waitForFunction(() => document.activeElement?.id === "line", null, { timeout: 5000 });
  await page.keyboard.type("1");
  await page.keyboard.press("Enter");
  await frameSays("3. Biolchem");
  await page.keyboard.type("2");
  await page.keyboard.press("Enter");
  await frameSays("Wchodzisz do szkoly");
  assert.deepEqual(await frame.evaluate(() => window.notices),
                   ["Nie można zapisać gry (pamięć przeglądarki jest niedostępna); grasz dalej bez zapisu."]);
  assert.deepEqual(errors, []);
  await context.close();
});

test("the browser's own keys pass through Kliknij enter", async () => {
  const { page, errors, close } = await atKeyWait();
  const before = await screen(page);
  for (const key of ["Tab", "Control+a", "Alt+ArrowLeft", "F12"]) await page.keyboard.press(key);
  await page.waitForTimeout(200);
  assert.equal(await screen(page), before, "a browser key ended the wait");
  await page.focus("#line");
  await page.keyboard.press("x");
  await waitFor(page, "3. O grze");
  assert.deepEqual(errors, []);
  await close();
});

test("in frames a class site may give it, New game starts a new game in place, asking in the page, and nothing errs", async () => {
  // By src, with scripts alone (no storage, and no worker to even ask
  // about), and with its origin but no dialogs: there a game is kept, and
  // confirm() would be ignored.
  for (const sandbox of ["allow-scripts", "allow-scripts allow-same-origin"]) {
    const context = await browser.newContext(desktop);
    const { page, errors } = await newPage(context, null);
    const dialogs = [];
    page.on("dialog", (d) => { dialogs.push(d.message()); d.dismiss(); });
    await page.route(`${server.url}klasa.html`, (route) => route.fulfill({ contentType: "text/html",
      body: `<!doctype html><title>Klasa 2b</title><iframe sandbox="${sandbox}" style="width: 900px; height: 600px" src="./"></iframe>` }));
    await page.goto(`${server.url}klasa.html`);
    const frame = page.frames().find((f) => f !== page.mainFrame());
    const frameSays = (text) => frame.waitForFunction((t) => document.getElementById("transcript")?.textContent.includes(t), text,
                                                      { timeout: 10000, polling: 50 });
    const answer = async (line) => {
      await frame.waitForFunction(() => document.activeElement?.id === "line", null, { timeout: 5000 });
      await page.keyboard.type(line);
      await page.keyboard.press("Enter");
    };
    await frameSays("3. O grze");
    await answer("1");
    await frameSays("3. Biolchem");
    await frame.click("#new-game");
    if (sandbox.includes("allow-same-origin")) {
      assert.ok(await frame.isVisible("#confirm-new"), `${sandbox}: a kept game, and nothing asked`);
      await frame.click("#confirm-yes");
    }
    await frame.waitForFunction(() => !document.getElementById("transcript").textContent.includes("Biolchem"), null, { timeout: 5000 });
    await frameSays("3. O grze");
    assert.equal(frame.url(), server.url, sandbox);
    await answer("1");
    await frameSays("3. Biolchem");
    await page.waitForTimeout(2500);  // past the idle time after which the page registers its worker
    assert.deepEqual(dialogs, [], sandbox);
    assert.deepEqual(errors, [], sandbox);
    await context.close();
  }
});
