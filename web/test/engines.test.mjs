// The page in the two other engines players have: Firefox (Debian's
// firefox-esr, over WebDriver BiDi with puppeteer-core) and WebKit, Safari's
// engine (Debian's WebKitWebDriver driving its MiniBrowser, over classic
// WebDriver with selenium-webdriver; under Xvfb). In each: the menu, the
// about screen and its key, a scene with a word typed ahead, a turn, the
// kept game across a reload, offline play after one visit, the single file;
// and an English story's page.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { copyFileSync, existsSync, mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { firefox, webkit } from "./drivers/engines.mjs";
import { serve } from "../build/serve.mjs";

const build = resolve(process.env.SZKOLNE_WEB_BUILD ?? "build-web");
const source = resolve(process.env.SZKOLNE_WEB_SOURCE ?? join(import.meta.dirname, ".."));
const site = join(build, "site");

async function waitFor(tab, text, timeout = 5000) {
  const until = Date.now() + timeout;
  for (;;) {
    const shown = await tab.text();
    if (shown.includes(text)) return shown;
    if (Date.now() > until) assert.fail(`"${text}" never showed; the transcript:\n${shown}`);
    await new Promise((r) => { setTimeout(r, 50); });
  }
}

async function waitUntil(tab, fn, what, timeout = 10000) {
  const until = Date.now() + timeout;
  while (!(await tab.run(fn))) {
    if (Date.now() > until) assert.fail(`never: ${what}`);
    await new Promise((r) => { setTimeout(r, 100); });
  }
}

// The game's own page, and an English story's, laid out apart (with axe-core beside it).
let server, english, englishRoot;
before(async () => {
  assert.ok(existsSync(join(site, "index.html")), `no browser build in ${site} (make web)`);
  server = await serve(site);
  englishRoot = mkdtempSync(join(tmpdir(), "szkolne-english-"));
  const made = spawnSync(process.execPath, [join(source, "build", "bundle.mjs"), build, join(source, "test", "stories", "small-school.story"),
                                            englishRoot], { encoding: "utf8" });
  assert.equal(made.status, 0, made.stderr);
  copyFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), join(englishRoot, "site", "axe.min.js"));
  english = await serve(join(englishRoot, "site"));
});
after(() => {
  server?.close();
  english?.close();
  if (englishRoot) rmSync(englishRoot, { recursive: true, force: true });
});

for (const [name, make] of [["Firefox", firefox], ["WebKit", webkit]]) {
  let engine;
  test(`${name}: starts`, async () => { engine = await make(); });

  test(`${name}: the menu, and the about screen back on one key`, async () => {
    const tab = await engine.open(server.url);
    await waitFor(tab, "3. O grze");
    assert.match(await tab.text(), /^Witaj w grze RPG dziejacej sie w naszej szkole!\n\n1\. Start gry!/);
    assert.deepEqual(await tab.run(() => [document.documentElement.lang, document.getElementById("new-game").textContent,
                                          document.querySelector("label[for=line]").textContent,
                                          document.getElementById("keys").getAttribute("aria-label"),
                                          document.querySelector("#keys button").dataset.line]),
                     ["pl", "Nowa gra", "Twoja odpowiedź", "Przyciski ruchu i wyboru", "NORTH"]);
    await tab.send("3");
    await waitFor(tab, "Kliknij enter, by wrocic do menu:", 15000);
    await tab.key("x");
    await waitFor(tab, "3. O grze");
    assert.doesNotMatch(await tab.text(), /Kliknij/, "the key did not end the wait");
    assert.equal(await tab.run(() => document.getElementById("line").value), "", "the key was left in the input line");
    await tab.close();
  });

  test(`${name}: an English story's page: its lang, its controls and compass keys, no accessibility violation, and a question answered`, async () => {
    const tab = await engine.open(english.url);
    try {
      await waitFor(tab, "1. Start the game!");
      assert.deepEqual(await tab.run(() => [document.documentElement.lang, document.getElementById("speed-label").firstChild.textContent,
                                            document.getElementById("new-game").textContent,
                                            document.querySelector("label[for=line]").textContent,
                                            document.getElementById("transcript").getAttribute("aria-label"),
                                            ...[...document.querySelectorAll("#keys button")].slice(0, 4).map((b) => b.dataset.line + b.textContent)]),
                       ["en", "Text speed ", "New game", "Your answer", "The game so far", "NorthNorth", "SouthSouth", "EastEast", "WestWest"]);
      await tab.send("1");
      await waitFor(tab, "Choose your class!");
      await tab.send("1");
      await waitFor(tab, "Where to?", 10000);
      const violations = await tab.run(() => new Promise((done) => {
        const axe = document.createElement("script");
        axe.src = "axe.min.js";
        axe.onload = () => window.axe.run(document).then((r) => done(r.violations.map((v) => v.id)), (e) => done(String(e)));
        document.head.append(axe);
      }));
      assert.deepEqual(violations, []);
      // A compass key sends the story's own word.
      await tab.run(() => document.querySelector('#keys [data-line="East"]').click());
      await waitFor(tab, "Mr Sums counts to three and starts.", 10000);
      // His duel asks, and a typed line answers it.
      await waitFor(tab, "What is six times seven?", 10000);
      await tab.send("42");
      await waitFor(tab, "Right!", 10000);
    } finally {
      await tab.close();
    }
  });

  test(`${name}: a scene with a word typed ahead, a turn, and the kept game across a reload`, async () => {
    const tab = await engine.open(server.url);
    await waitFor(tab, "3. O grze");
    // Typed at 10 ms a letter, so the scene is short enough to type ahead in.
    await tab.run(() => localStorage.setItem("szkolne-rpg-tempo", "fast"));
    await tab.reload();
    await waitFor(tab, "3. O grze");
    await tab.send("1");
    await waitFor(tab, "3. Biolchem");
    await tab.send("1");
    await waitFor(tab, "Wchodzisz do szkoly");
    await tab.send("SOUTH");  // ahead: taken at the turn
    const turn = await waitFor(tab, "Tam nic nie ma!", 20000);
    assert.doesNotMatch(turn.slice(0, turn.indexOf("Gdzie chcesz isc?")), /SOUTH/, "the word showed inside the story");
    assert.match(turn, / >> Twoja pozycja na mapie: X:2Y:0 <<\n >> ZDROWIE: 30 \|\| OBRAZENIA: 6/);
    await waitUntil(tab, () => localStorage.getItem("szkolne-rpg")?.includes("y=0"), "the turn kept");
    await tab.reload();
    await waitUntil(tab, () => document.getElementById("notice").textContent.startsWith("Wczytano zapisana gre."), "the kept game's notice");
    await waitFor(tab, "X:2Y:0");
    await tab.close();
  });

  test(`${name}: after one visit the page plays with its server gone`, async (t) => {
    const own = await serve(site);
    const tab = await engine.open(own.url);
    try {
      await waitFor(tab, "3. O grze");
      if (!(await tab.run(() => "serviceWorker" in navigator))) {
        t.skip("no service worker in this engine");
        return;
      }
      await waitUntil(tab, () => navigator.serviceWorker.controller !== null ||
                      navigator.serviceWorker.ready.then(() => navigator.serviceWorker.controller !== null),
                      "a worker controls the page", 15000);
      own.close();
      await tab.reload();
      await waitFor(tab, "3. O grze", 10000);
      await tab.send("1");
      await waitFor(tab, "3. Biolchem");
    } finally {
      own.close();
      await tab.close();
    }
  });

  test(`${name}: the single file plays from disk`, async () => {
    const tab = await engine.open(pathToFileURL(join(build, "szkolne-rpg.html")).href);
    await waitFor(tab, "3. O grze", 10000);
    await tab.send("1");
    await waitFor(tab, "3. Biolchem");
    await tab.close();
  });

  test(`${name}: closes`, async () => { await engine?.close(); });
}
