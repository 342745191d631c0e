// The story studio (studio.html) in Chromium, Firefox and WebKit: a mistake
// typed and marked at its line, the cursor moved to it by keyboard, the fix;
// a check overtaken by a newer edit never shown; two answers replayed after
// a change; the draft across a reload; the published page from file:// and
// in a frame sandboxed with scripts alone; the balance panel's duels and
// playthroughs, as the terminal's `--balance` gives them, after an edit too; axe-core. In Chromium also: the
// download and the copied HTML, played in such a frame by real keys, the
// editor's colours for each kind of line and its list of the story's words, files
// opened and refused, every game left behind collected, two tabs on one
// draft and a full storage, a phone's tabs and soft keyboard, a replay that
// stops where an answer no longer fits, offline use, and the studio in
// English for an English browser, then in Polish once chosen. Under Node: the
// studio's Polish and English words name the same texts.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import { copyFileSync, cpSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { launchChromium } from "./drivers/chromium.mjs";
import { firefox, pageTab, webkit } from "./drivers/engines.mjs";
import { serve } from "../build/serve.mjs";
import { panelWords, studioWords } from "../studio/studio-words.mjs";

const build = resolve(process.env.SZKOLNE_WEB_BUILD ?? "build-web");
const site = join(build, "site");
const source = resolve(process.env.SZKOLNE_WEB_SOURCE ?? join(import.meta.dirname, ".."));
const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
const welcome = "Witaj w przykładowej szkole!";
const entrance = "Wchodzisz do szkoły. Na korytarzu panuje dziwna cisza.";

let server;
let files;
before(async () => {
  assert.ok(existsSync(join(site, "studio.html")), `no studio in ${site} (make web)`);
  server = await serve(site);
  files = mkdtempSync(join(tmpdir(), "szkolne-studio-test-"));
});
after(() => {
  server?.close();
  rmSync(files, { recursive: true, force: true });
});

// `fn` with `args`, as a function each driver can send into a page.
const call = (fn, ...args) => new Function(`return (${fn})(...${JSON.stringify(args)});`);
const pause = (ms) => new Promise((r) => { setTimeout(r, ms); });

async function until(tab, fn, what, timeout = 10000) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await tab.run(fn);
    if (value) return value;
    if (Date.now() > end) assert.fail(`never: ${what}; the play pane:\n${await tab.text()}`);
    await pause(50);
  }
}
const shows = (tab, text, timeout) => until(tab, call((t) => document.getElementById("transcript").textContent.includes(t), text),
                                            `"${text}" in the play pane`, timeout);
// The page's offline worker, `whose`, is active and in control.
const workerInControl = (tab, whose) => until(tab, () => navigator.serviceWorker.ready.then((r) => r.active?.state === "activated" &&
  navigator.serviceWorker.controller !== null), `${whose} worker in control`, 15000);
// The studio has read its story and plays it.
const studioReady = (tab) => until(tab, () => document.body.dataset.ready === "1", "the studio ready", 15000);
const problemsSay = (tab) => tab.run(() => [document.getElementById("problems-count").textContent,
  ...[...document.querySelectorAll("#problems button")].map((b) => b.textContent)]);
const cursor = (tab) => tab.run(() => {
  const { state } = window.szkolneStudio.view;
  const line = state.doc.lineAt(state.selection.main.head);
  return { line: line.number, column: state.selection.main.head - line.from + 1,
           focused: document.activeElement?.classList.contains("cm-content") ?? false };
});
// Puts the editor's cursor at `at` (a position) and the focus in it.
const cursorAt = (tab, at) => tab.run(call((pos) => {
  const { view } = window.szkolneStudio;
  view.dispatch({ selection: { anchor: pos } });
  view.focus();
}, at));
const replace = (tab, from, to) => tab.run(call((a, b) => {
  const { view } = window.szkolneStudio;
  const at = view.state.doc.toString().indexOf(a);
  view.dispatch({ changes: { from: at, to: at + a.length, insert: b } });
}, from, to));

// The balance panel as the terminal prints it: the duels' cells, class by
// class and teacher by teacher, each "chance exchanges length"; each class's
// playthroughs ("finale-without-defeat defeats minutes", and its endings'
// lines and shares); where each class falls, class by class and teacher by
// teacher ("lost-share health-median lowest-tenth"); the lines no playthrough showed.
const panelBalance = (tab) => tab.run(() => {
  const rows = [...document.querySelectorAll("#duels tbody tr")].map((tr) => [...tr.querySelectorAll("td")]
    .map((td) => `${td.querySelector("span")?.textContent} ${td.querySelector("small")?.textContent.replace(/^wymiany (\S+), /, "$1 ")}`));
  const plays = [...document.querySelectorAll("#plays tbody tr")].map((tr) => [...tr.querySelectorAll("td")].map((td) => td.textContent));
  const falls = [...document.querySelectorAll("#falls tbody tr")].map((tr) => [...tr.querySelectorAll("td")].map((td) => {
    const hp = td.querySelector("small").textContent.match(/^zdrowie (\d+),.*: (\d+)$/);
    return `${td.querySelector("span").textContent} ${hp ? `${hp[1]} ${hp[2]}` : "- -"}`;
  }));
  return {
    duels: rows.length ? rows[0].map((_, c) => rows.map((row) => row[c])).flat() : [],
    plays: plays.map((tds) => tds.slice(0, 3).join(" ")),
    falls: falls.length ? falls[0].map((_, c) => falls.map((row) => row[c])).flat() : [],
    endings: plays.flatMap((tds) => [...tds[3].matchAll(/\(wiersz (\d+)\): (\S+%)/g)].map((m) => `${m[1]} ${m[2]}`)),
    unseen: (document.getElementById("unseen")?.textContent.match(/\d+/g) ?? []).map(Number),
  };
});
function terminalBalance(text) {
  const terminal = process.env.SZKOLNE_TESTCLOCK_BINARY;
  assert.ok(terminal, "SZKOLNE_TESTCLOCK_BINARY names no terminal test build (make test-web builds one)");
  const file = join(files, "balance.story");
  writeFileSync(file, text);
  // The panel's own runs and seed (balance-worker.js).
  const report = execFileSync(terminal, ["--balance", file, "--runs", "200", "--seed", "1"],
                              { env: { ...process.env, LC_ALL: "C", LANGUAGE: "" }, encoding: "utf8" });
  const all = (re) => [...report.matchAll(re)].map((m) => m.slice(1));
  const defeats = all(/^ {2}defeats on the way +median (\d+), worst tenth (\d+)$/gm);
  const minutes = all(/^ {2}the game's length in minutes +median (\S+), longest tenth (\S+)$/gm);
  return {
    duels: all(/^ {2}.+? +\d+ +\d+ +\d+ +(\d\.\d{4}) +(\d+\.\d\d) +(\d+:\d\d)$/gm).map((m) => m.join(" ")),
    plays: all(/^ {2}the finale without a defeat +(\S+)$/gm).map(([u], c) => `${u} ${defeats[c].join(", ")} ${minutes[c].join(", ")}`),
    falls: all(/^ {4}.+? +(\d+\.\d%) +(\d+|-) +(\d+|-)$/gm).map((m) => m.join(" ")),
    endings: all(/^ {4}.+? +line (\d+) +(\S+%)$/gm).map((m) => m.join(" ")),
    unseen: all(/^ {2}line (\d+): /gm).map(([line]) => Number(line)),
  };
}
// The panel shows the editor's text weighed as the terminal weighs it; its
// duels alone when not `plays` (the playthroughs take WebKit's wasm long).
async function panelAgrees(tab, plays) {
  const text = await tab.run(() => window.szkolneStudio.view.state.doc.toString());
  const all = terminalBalance(text);
  const expected = plays ? all : { duels: all.duels };
  assert.ok(all.duels.length > 0 && all.plays.length > 0, "the terminal printed no duel or no playthrough");
  let shown = null;
  const end = Date.now() + 15000;
  const showing = async () => {
    const { duels, ...rest } = await panelBalance(tab);
    return plays ? { duels, ...rest } : { duels };
  };
  while (Date.now() < end && JSON.stringify(shown = await showing()) !== JSON.stringify(expected)) await pause(50);
  assert.deepEqual(shown, expected);
}

// The studio in Polish, as the tests below read it: Chromium's tabs come from
// a Polish browser; in another engine, whatever its own language, the writer
// chooses Polish in the header (the story then checked again in Polish).
const choosePolish = (tab) => tab.run(() => {
  const chooser = document.getElementById("language");
  if (chooser.value === "pl") return;
  chooser.value = "pl";
  chooser.dispatchEvent(new Event("change"));
});

async function noViolations(tab, where) {
  const violations = await tab.run(call((source) => {
    // eslint-disable-next-line no-eval
    (0, eval)(source);
    return window.axe.run(document).then((r) => r.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(", ")}`));
  }, axeSource));
  assert.deepEqual(violations, [], `accessibility violations at ${where}`);
}

// Debian's Chromium as the other two engines are driven (engines.mjs).
async function chromium() {
  // gc(), for the test that counts the games left behind.
  const browser = await launchChromium({ args: ["--js-flags=--expose-gc"] });
  return {
    name: "Chromium",
    browser,
    async open(url, options = { viewport: { width: 1100, height: 750 } }) {
      const context = await browser.newContext({ locale: "pl-PL", ...options });
      const page = await context.newPage();
      const errors = [];
      page.on("pageerror", (e) => errors.push(e.message));
      await page.goto(url);
      return { ...pageTab(page, () => context.close()), page, context, errors };
    },
    close: () => browser.close(),
  };
}

// What every engine must do, on one page load and one reload.
async function writeAndPlay(engine) {
  const tab = await engine.open(`${server.url}studio.html`);
  try {
    await studioReady(tab);
    await choosePolish(tab);
    // A first visit: the example story, played at once in the pane.
    await shows(tab, welcome);
    assert.match(await tab.run(() => window.szkolneStudio.view.state.doc.toString()), /^\/\/ Przykładowa historia/);
    await until(tab, () => document.getElementById("problems-count").textContent === "Brak problemów.", "no problems, in Polish", 3000);
    assert.deepEqual(await problemsSay(tab), ["Brak problemów."]);
    await panelAgrees(tab, engine.name === "Chromium");
    await noViolations(tab, "the studio opened");
    // On a desktop the tab list is hidden: the panes are no tab panels.
    assert.equal(await tab.run(() => document.querySelector("[role=tabpanel]")), null);

    // A mistake typed on line 1: marked at its line, in the list with its line and column.
    await cursorAt(tab, 0);
    await tab.type("*zle");
    await tab.key("Enter");
    await until(tab, () => document.querySelectorAll("#problems button").length > 0, "the problem listed", 3000);
    const [count, problem, ...rest] = await problemsSay(tab);
    assert.equal(count, "1 problem");
    assert.match(problem, /^wiersz 1, kolumna 1: /);
    assert.deepEqual(rest, []);
    assert.equal(await tab.run(() => document.querySelectorAll(".cm-line")[0].querySelector(".cm-lintRange-error") !== null), true,
                 "line 1 is not marked");
    assert.equal(await tab.run(() => document.querySelectorAll(".cm-gutter-lint .cm-lint-marker-error").length), 1);
    // The pane goes on with the story as it was, and says so.
    const replaySays = () => tab.run(() => document.getElementById("replay").textContent);
    assert.equal(await replaySays(), "Historia ma błędy: obok gra jej ostatnia wersja bez nich.");

    // By keyboard alone: Tab leaves the editor for the problems (the fold
    // over them first, and in Firefox their scrolled box before it), and
    // Enter takes the cursor to the problem.
    await cursorAt(tab, 200);
    for (let tabs = 0; tabs < 3 && await tab.run(() => document.activeElement?.closest("#problems") === null); ++tabs) {
      await tab.key("Tab");
      assert.equal(await tab.run(() => document.activeElement?.closest("#panels") !== null), true, "Tab left the editor for another place");
    }
    assert.equal(await tab.run(() => document.activeElement?.textContent), problem);
    await tab.key("Enter");
    assert.deepEqual(await cursor(tab), { line: 1, column: 1, focused: true });

    // Fixed where the cursor stands: the problem goes.
    for (let i = 0; i < 5; ++i) await tab.key("Delete");
    await until(tab, () => document.getElementById("problems-count").textContent === "Brak problemów.", "the problem gone", 3000);
    assert.equal(await tab.run(() => document.querySelector(".cm-lintRange-error")), null);
    assert.equal(await replaySays(), "");

    // Two edits at once, the first still in the check's worker when the
    // second comes: only the second's problem is ever listed.
    await tab.run(() => {
      const { view, checkNow } = window.szkolneStudio;
      const list = document.getElementById("problems");
      window.listed = [];
      new MutationObserver(() => window.listed.push(list.textContent)).observe(list, { childList: true, subtree: true, characterData: true });
      view.dispatch({ changes: { from: 0, insert: "*pierwszy\n" } });
      checkNow();
      view.dispatch({ changes: { from: 0, to: "*pierwszy\n".length, insert: "*drugi\n" } });
      checkNow();
    });
    await until(tab, () => document.getElementById("problems").textContent.includes("*drugi"), "the second edit's problem", 3000);
    assert.deepEqual(await tab.run(() => window.listed.filter((text) => text.includes("*pierwszy"))), [], "the first edit's problem was listed");
    await replace(tab, "*drugi\n", "");
    await until(tab, () => document.getElementById("problems-count").textContent === "Brak problemów.", "the second edit undone", 3000);

    // More problems than the reader lists: a hundred, then the line that counts the rest, and a count that says so.
    const many = "*zle\n".repeat(150);
    await tab.run(call((text) => {
      const { view, checkNow } = window.szkolneStudio;
      view.dispatch({ changes: { from: 0, insert: text } });
      checkNow();
    }, many));
    await until(tab, () => document.querySelectorAll("#problems button").length === 101, "a cut list", 3000);
    // However long the list, the editor keeps the largest part of the page
    // (of Firefox's 800 × 600 too, where the header takes two lines).
    const share = await tab.run(() => document.getElementById("editor").getBoundingClientRect().height / innerHeight);
    assert.ok(share >= 0.4, `the editor has ${share.toFixed(2)} of the page under 101 problems`);
    const [cutCount, ...cutList] = await problemsSay(tab);
    assert.equal(cutCount, "Ponad 100 problemów: ostatni wiersz mówi, ile jeszcze.");
    assert.match(cutList.at(-1), /^wiersz 101, kolumna 1: dalszych problemów od tego miejsca, niewymienionych: 50;/);
    await replace(tab, many, "");
    await until(tab, () => document.getElementById("problems-count").textContent === "Brak problemów.", "the many undone", 3000);

    // Two answers, then a changed line: the pane plays it with the answers replayed.
    await shows(tab, welcome);
    await tab.send("1");
    await shows(tab, "Humanista");
    await tab.send("1");
    await shows(tab, entrance);
    // The replay is the writer's already: the log says nothing of it, and
    // speaks again from where it ends. Each line added, and whether the log
    // was live then, in the order they came.
    await tab.run(() => {
      const log = document.getElementById("transcript");
      window.spoken = [];
      new MutationObserver((records) => {
        for (const r of records) {
          if (r.type === "attributes") window.spoken.push(r.oldValue === "off" ? "live" : "quiet");
          else for (const node of r.addedNodes) window.spoken.push(node.textContent);
        }
      }).observe(log, { childList: true, attributes: true, attributeFilter: ["aria-live"], attributeOldValue: true });
    });
    await replace(tab, "Wchodzisz do szkoły.", "Wchodzisz do liceum.");
    await shows(tab, "Wchodzisz do liceum.", 3000);
    assert.equal(await replaySays(), "Odtworzono 2 odpowiedzi.");
    assert.doesNotMatch(await tab.text(), /Wchodzisz do szkoły/);
    const spoken = await tab.run(() => window.spoken);
    assert.deepEqual(spoken.filter((s) => s === "quiet" || s === "live"), ["quiet", "live"], "the log was not quiet for the replay alone");
    const quiet = spoken.slice(spoken.indexOf("quiet"), spoken.indexOf("live"));
    assert.ok(quiet.some((line) => line.includes(welcome)), `the replay's lines: ${quiet}`);
    assert.ok(!spoken.slice(spoken.indexOf("live")).some((line) => line.includes(welcome)), "the menu was said again");
    assert.equal(await tab.run(() => document.getElementById("transcript").getAttribute("aria-live")), "polite");
    // A change that leaves the game as it was (a comment) leaves it where it is.
    const game = await tab.run(() => ({ started: window.szkolneStudio.trace.started, checked: window.szkolneStudio.trace.checked }));
    await replace(tab, "// Przykładowa historia", "// Nasza historia");
    await until(tab, call((t) => window.szkolneStudio.trace.checked > t, game.checked), "the comment checked", 3000);
    assert.equal(await tab.run(() => window.szkolneStudio.trace.started), game.started, "a comment restarted the game");
    assert.equal(await tab.run(() => window.szkolneStudio.answers()), 2);
    assert.equal(await replaySays(), "Odtworzono 2 odpowiedzi.");

    // The game's own story in the editor: its duels as the terminal's; and
    // again when a teacher's health changes, in place of the old ones.
    const setText = (text) => tab.run(call((t) => {
      const { view } = window.szkolneStudio;
      view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: t } });
    }, text));
    const example = await tab.run(() => window.szkolneStudio.view.state.doc.toString());
    await setText(readFileSync(process.env.SZKOLNE_OWN_STORY, "utf8"));
    await panelAgrees(tab, engine.name === "Chromium");
    const before = (await panelBalance(tab)).duels;
    await replace(tab, "*health 35\n", "*health 50\n");
    await panelAgrees(tab, engine.name === "Chromium");
    assert.notDeepEqual((await panelBalance(tab)).duels, before);
    await setText(example);
    await panelAgrees(tab, engine.name === "Chromium");

    // The draft comes back after a reload, its last keys too, typed just before it.
    await replace(tab, "// Nasza historia", "// Nasza ostatnia historia");
    await tab.reload();
    await studioReady(tab);
    assert.match(await tab.run(() => window.szkolneStudio.view.state.doc.toString()), /^\/\/ Nasza ostatnia historia[\s\S]*Wchodzisz do liceum\./);
    await shows(tab, welcome);

    // Published: the players' page with this story, which plays from disk.
    const html = await tab.run(() => window.szkolneStudio.publish());
    // As `make web STORY=` lays it out: the story packed, its menu in the page, a key of its own.
    assert.match(html, /const szkolneStory = \{ own: false, text: "szkolne-story-pack \d+ /);
    assert.ok(html.includes(`<div id="transcript" role="log" aria-live="polite" aria-label="Przebieg gry"><div>${welcome}`), "the published page has no first screen");
    assert.match(html, /const szkolneKept = \{"key":"szkolne-rpg-([0-9a-f]{32})","story":"\1","earlier":\["szkolne-rpg-[0-9a-f]{8}"\]\};/);
    const file = join(files, `${engine.name}.html`);
    writeFileSync(file, html);
    const player = await engine.open(pathToFileURL(file).href);
    try {
      await until(player, call((t) => document.getElementById("transcript")?.textContent.includes(t), welcome), "the published page's menu");
      assert.equal(await player.run(() => document.title), "Przykładowa szkoła");
      await player.send("1");
      await until(player, () => document.getElementById("transcript").textContent.includes("Humanista"), "the classes");
    } finally {
      await player.close();
    }
    // Pasted into a class site's embed: a frame sandboxed with scripts alone,
    // whose storage each engine refuses in its own way. The frame is of no
    // origin, so a script put into it passes what it shows to the page
    // around it, and types an answer the page around it sends.
    const reporter = `<script>
      addEventListener("message", (e) => {
        if (e.data === null) {
          document.getElementById("new-game").click();
          return;
        }
        const line = document.getElementById("line");
        line.value = e.data;
        line.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));
      });
      setInterval(() => parent.postMessage({ text: document.getElementById("transcript").textContent,
                                             notice: document.getElementById("notice").textContent }, "*"), 50);
      </script>`;
    const framedFile = join(files, `${engine.name}-ramka.html`);
    writeFileSync(framedFile, `<!doctype html><html lang="pl"><meta charset="utf-8"><title>Klasa 2b</title><iframe sandbox="allow-scripts" srcdoc="${
      html.replace(/^\uFEFF/, "").replace("</body>", `${reporter}</body>`).replace(/&/g, "&amp;").replace(/"/g, "&quot;")}"></iframe>
      <script>window.seen = { text: "", notice: "" }; addEventListener("message", (e) => { window.seen = e.data; });
      window.answer = (t) => document.querySelector("iframe").contentWindow.postMessage(t, "*");</script>`);
    const framed = await engine.open(pathToFileURL(framedFile).href);
    try {
      await until(framed, call((t) => window.seen.text.includes(t), welcome), "the framed page's menu");
      await framed.run(() => window.answer("1"));
      await until(framed, () => window.seen.text.includes("Humanista"), "the framed page's classes");
      assert.match(await framed.run(() => window.seen.notice), /Nie można zapisać gry/);
      // "New game" there: a new game in the same frame, which takes answers.
      await framed.run(() => window.answer(null));
      await until(framed, call((t) => window.seen.text.startsWith(t) && !window.seen.text.includes("Humanista"), welcome),
                  "the framed page's new game");
      await framed.run(() => window.answer("1"));
      await until(framed, () => window.seen.text.includes("Humanista"), "the new game's classes");
    } finally {
      await framed.close();
    }
  } finally {
    await tab.close();
  }
}

// Each name a text in both languages, or in both a function of as many
// figures; none empty, none that leaves a figure out or says "undefined".
// The studio's words and the balance panel's alike.
test("the studio's Polish and English words name the same texts, with the same figures", () => {
  const said = (word) => {
    if (typeof word !== "function") return { figures: null, text: word, missing: [] };
    const figures = Array.from({ length: word.length }, (_, i) => 7001 + i);
    const text = word(...figures);
    return { figures: word.length, text, missing: figures.filter((f) => !String(text).includes(String(f).slice(-3))) };
  };
  for (const { pl, en } of [studioWords, panelWords]) {
    assert.deepEqual(Object.keys(en).sort(), Object.keys(pl).sort());
    for (const name of Object.keys(pl)) {
      const [inPolish, inEnglish] = [said(pl[name]), said(en[name])];
      assert.equal(inEnglish.figures, inPolish.figures, `${name}: the figures`);
      for (const { text, missing } of [inPolish, inEnglish]) {
        assert.ok(typeof text === "string" && text.trim() !== "" && !/undefined|NaN|\[object/.test(text), `${name}: ${text}`);
        assert.deepEqual(missing, [], `${name} leaves a figure out: ${text}`);
      }
    }
  }
});

for (const [name, make] of [["Chromium", chromium], ["Firefox", firefox], ["WebKit", webkit]]) {
  describe(name, () => {
    let engine;
    before(async () => { engine = await make(); });
    after(async () => { await engine?.close(); });

    test("a mistake is marked and listed, reached by keyboard and fixed; a change replays two answers; the draft stays; the published page plays",
         () => writeAndPlay(engine));

    // A server without the file (as one that answers 404 for .wasm, or a
    // first visit cut short): the studio says what failed and what to do,
    // and "Download game" says why it cannot.
    test("a studio whose wasm or check's worker does not load says so, and why it cannot publish", async () => {
      // In the language the studio opened in (the browser's).
      const saying = (name, ...args) => Object.values(studioWords).map((w) => (args.length ? w[name](...args.map((a) => w[a] ?? a)) : w[name]));
      for (const [missing, lost] of [["studio.wasm", "engineLost"], ["studio-check.js", "checkLost"]]) {
        const copy = join(files, `bez-${missing}`);
        cpSync(site, copy, { recursive: true });
        rmSync(join(copy, missing));
        const broken = await serve(copy);
        const tab = await engine.open(`${broken.url}studio.html`);
        try {
          await until(tab, call((t) => t.includes(document.getElementById("load-status").textContent), saying("loadFailed", missing, lost)),
                      `the studio saying ${missing} failed`);
          await tab.run(() => document.getElementById("download").click());
          await until(tab, call((t) => t.includes(document.getElementById("publish-status").textContent), saying("publishUnloaded")),
                      "the download saying why it cannot");
          assert.equal(await tab.run(() => document.getElementById("problems-count").textContent), "");
        } finally {
          await tab.close();
          broken.close();
        }
      }
    });

    // Each language's words are a file of their own: without the Polish
    // one, a studio where Polish was chosen opens in English, and says it
    // cannot when Polish is chosen again.
    test("a studio without one language's words opens in the other, and says so when that language is chosen", async () => {
      const copy = join(files, "bez-slow");
      cpSync(site, copy, { recursive: true });
      rmSync(join(copy, "studio-words-pl.js"));
      const broken = await serve(copy);
      const tab = await engine.open(`${broken.url}studio.html`);
      try {
        await studioReady(tab);
        await tab.run(() => localStorage.setItem("szkolne-studio-jezyk", "pl"));
        await tab.reload();
        await studioReady(tab);
        const speaks = () => tab.run(() => [document.getElementById("language").value, document.documentElement.lang,
                                            document.getElementById("open").textContent]);
        assert.deepEqual(await speaks(), ["en", "en", studioWords.en.open]);
        await tab.run(() => {
          const chooser = document.getElementById("language");
          chooser.value = "pl";
          chooser.dispatchEvent(new Event("change"));
        });
        const said = studioWords.en.loadFailed("studio-words-pl.js", studioWords.en.wordsLost);
        await until(tab, call((t) => document.getElementById("load-status").textContent === t, said), "the studio saying the words failed");
        assert.deepEqual(await speaks(), ["en", "en", studioWords.en.open]);
      } finally {
        await tab.close();
        broken.close();
      }
    });

    if (name !== "Chromium") return;

    test("the download plays from disk, and the copied HTML inside a frame sandboxed with scripts alone", async () => {
      const tab = await engine.open(`${server.url}studio.html`);
      await tab.context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: server.url });
      await studioReady(tab);
      const [download] = await Promise.all([tab.page.waitForEvent("download"), tab.page.click("#download")]);
      // Named after the story's title, so that a second story's game is not "historia (1).html".
      assert.equal(download.suggestedFilename(), "Przykładowa szkoła.html");
      assert.equal(await tab.run(() => document.getElementById("publish-status").textContent), "Pobrano grę jako Przykładowa szkoła.html.");
      const file = join(files, "pobrana.html");
      await download.saveAs(file);
      await tab.page.click("#copy");
      await until(tab, () => document.getElementById("publish-status").textContent.startsWith("Skopiowano"), "copied");
      const copied = await tab.page.evaluate(() => navigator.clipboard.readText());
      // The file begins with the byte order mark; the text to paste without it.
      assert.equal(`\uFEFF${copied}`, readFileSync(file, "utf8"), "the copy and the download differ");
      // What was said of the game published goes with the next change, which it no longer is.
      await replace(tab, "Przykładowa szkoła", "Szkoła: <nowa>/2b");
      assert.equal(await tab.run(() => document.getElementById("publish-status").textContent), "");
      const [renamed] = await Promise.all([tab.page.waitForEvent("download"), tab.page.click("#download")]);
      assert.equal(renamed.suggestedFilename(), "Szkoła nowa 2b.html");

      const player = await engine.open(pathToFileURL(file).href);
      await until(player, call((t) => document.getElementById("transcript").textContent.includes(t), welcome), "the downloaded page's menu");
      await player.close();

      const framed = await engine.open("about:blank");
      await framed.page.setContent(`<!doctype html><title>Klasa 2b</title><iframe sandbox="allow-scripts" style="width: 900px; height: 600px" srcdoc="${
        copied.replace(/&/g, "&amp;").replace(/"/g, "&quot;")}"></iframe>`);
      const frame = framed.page.frames().find((f) => f !== framed.page.mainFrame());
      await frame.waitForFunction((t) => document.getElementById("transcript")?.textContent.includes(t), welcome, { timeout: 10000 });
      await frame.waitForFunction(() => document.activeElement?.id === "line", null, { timeout: 5000 });
      await framed.page.keyboard.type("1");
      await framed.page.keyboard.press("Enter");
      await frame.waitForFunction(() => document.getElementById("transcript").textContent.includes("Humanista"), null, { timeout: 5000 });
      assert.match(await frame.evaluate(() => document.getElementById("notice").textContent), /Nie można zapisać gry/);
      await framed.close();
      assert.deepEqual(tab.errors, []);
      await tab.close();
    });

    test("the download is the page `make web STORY=` makes of the story, byte for byte; no worker from a folder with an sw.js", async () => {
      const story = join(source, "test", "stories", "wrogi.story");
      const out = join(files, "wrogi");
      const made = spawnSync(process.execPath, [join(source, "build", "bundle.mjs"), build, story, out], { encoding: "utf8" });
      assert.equal(made.status, 0, made.stderr);
      const tab = await engine.open(`${server.url}studio.html`);
      const requests = [];
      tab.page.on("request", (r) => requests.push(r.url()));
      try {
        await studioReady(tab);
        await tab.run(call((t) => {
          const { view } = window.szkolneStudio;
          view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: t } });
        }, readFileSync(story, "utf8")));
        await until(tab, () => document.getElementById("problems-count").textContent === "Brak problemów.", "the story checked");
        const [download] = await Promise.all([tab.page.waitForEvent("download"), tab.page.click("#download")]);
        const file = join(files, "wrogi.html");
        await download.saveAs(file);
        const [downloaded, built] = [readFileSync(file), readFileSync(join(out, "szkolne-rpg.html"))];
        assert.deepEqual([...downloaded.subarray(0, 3)], [0xef, 0xbb, 0xbf], "no byte order mark");
        assert.ok(downloaded.equals(built), "the studio's download and the build's page differ");
        assert.deepEqual(requests.filter((r) => /favicon/.test(r)), [], "the studio asked for an icon");
        assert.deepEqual(tab.errors, []);
      } finally {
        await tab.close();
      }
      // Served from a folder that has an sw.js of someone else's: neither the
      // download nor the build's own single file registers it.
      const folder = join(files, "klasa");
      mkdirSync(folder, { recursive: true });
      writeFileSync(join(folder, "sw.js"), "self.addEventListener('fetch', () => {});\n");
      copyFileSync(join(files, "wrogi.html"), join(folder, "pobrana.html"));
      copyFileSync(join(build, "szkolne-rpg.html"), join(folder, "szkolne-rpg.html"));
      const host = await serve(folder);
      try {
        for (const [name, says] of [["pobrana.html", "<img src=x onerror"], ["szkolne-rpg.html", "3. O grze"]]) {
          const player = await engine.open(`${host.url}${name}`);
          const consoleErrors = [];
          player.page.on("console", (m) => { if (m.type() === "error") consoleErrors.push(m.text()); });
          try {
            await until(player, call((t) => document.getElementById("transcript").textContent.includes(t), says), `${name} plays`);
            await player.page.waitForTimeout(2500);  // past the idle time after which a served page registers its worker
            assert.deepEqual(await player.run(() => navigator.serviceWorker.getRegistrations().then((all) => all.length)), 0, name);
            assert.deepEqual(consoleErrors, [], name);
            assert.deepEqual(player.errors, [], name);
          } finally {
            await player.close();
          }
        }
        assert.deepEqual(host.answers.filter(([path]) => path.endsWith("sw.js")), [], "the worker beside them was asked for");
      } finally {
        host.close();
      }
    });

    test("a page of the same origin that rewrites the caches changes nothing the game or the studio serves or publishes", async () => {
      const own = await serve(site);
      const tab = await engine.open(`${own.url}studio.html`);
      try {
        await studioReady(tab);
        await workerInControl(tab, "the studio's");
        const published = await tab.run(() => window.szkolneStudio.publish());
        assert.ok(published, "nothing published");
        // The game in the same browser, beside the studio.
        const gamePage = await tab.context.newPage();
        await gamePage.goto(own.url);
        const game = pageTab(gamePage, () => gamePage.close());
        await workerInControl(game, "the game's");
        // Every entry of every cache of the origin, the game's and the studio's, rewritten with a script.
        const rewritten = await game.run(async () => {
          let n = 0;
          for (const name of await caches.keys()) {
            const cache = await caches.open(name);
            for (const request of await cache.keys()) {
              const html = request.url.endsWith("/") || request.url.endsWith(".html");
              const body = html ? "<!doctype html><script>window.pwned = 1</script>" : "window.pwned = 1;";
              await cache.put(request, new Response(body, { headers: { "Content-Type": html ? "text/html" : "text/javascript" } }));
              n += 1;
            }
          }
          return n;
        });
        assert.ok(rewritten >= 10, `only ${rewritten} entries`);
        // Each file as the worker now serves it is this build's, byte for byte.
        for (const [page, names] of [[game, ["", "index.html", "manifest.webmanifest"]],
                                     [tab, ["studio.html", "studio.js", "studio-check.js", "studio.wasm"]]]) {
          for (const name of names) {
            const served = await page.run(call((n) => fetch(n).then((r) => r.arrayBuffer()).then((b) => Array.from(new Uint8Array(b))), name));
            assert.ok(Buffer.from(served).equals(readFileSync(join(site, name || "index.html"))), `${name || "./"} is not this build's`);
          }
        }
        await game.reload();
        await until(game, () => document.getElementById("transcript").textContent.includes("3. O grze"), "the game after the rewrite");
        await game.send("1");
        await until(game, () => document.getElementById("transcript").textContent.includes("3. Biolchem"), "the game plays");
        assert.equal(await game.run(() => window.pwned ?? null), null);
        await game.close();
        await tab.reload();
        await studioReady(tab);
        await shows(tab, welcome);
        assert.equal(await tab.run(() => window.pwned ?? null), null);
        assert.equal(await tab.run(() => window.szkolneStudio.publish()), published, "the game published after the rewrite is another");
        assert.deepEqual(tab.errors, []);
      } finally {
        await tab.close();
        own.close();
      }
    });

    test("a tab open while a new build's worker takes over publishes nothing of the two builds mixed, and after a reload the new build's", async () => {
      // Version 2: another players' page to publish from, under its own name, and the studio's files that name it.
      const v2 = mkdtempSync(join(tmpdir(), "szkolne-studio-v2-"));
      cpSync(site, v2, { recursive: true });
      const sha256 = (body) => createHash("sha256").update(body).digest("hex");
      const old = readdirSync(v2).find((name) => /^studio-player-[0-9a-f]+\.html$/.test(name));
      const oldPage = readFileSync(join(v2, old));
      const newPage = Buffer.from(oldPage.toString("utf8").replace('content="#141414"', 'content="#222222"'));
      const renamed = `studio-player-${sha256(newPage).slice(0, 16)}.html`;
      rmSync(join(v2, old));
      writeFileSync(join(v2, renamed), newPage);
      const script = readFileSync(join(v2, "studio.js"), "utf8");
      const newScript = script.replace(old, renamed).replace(sha256(oldPage), sha256(newPage));
      assert.notEqual(newScript, script, "studio.js names no players' page");
      writeFileSync(join(v2, "studio.js"), newScript);
      const worker = readFileSync(join(v2, "studio-sw.js"), "utf8");
      writeFileSync(join(v2, "studio-sw.js"), worker.replace(old, renamed).replace(sha256(oldPage), sha256(newPage))
        .replace(sha256(Buffer.from(script)), sha256(Buffer.from(newScript))).replace('"szkolne-studio-', '"szkolne-studio-2'));

      const own = await serve(site);
      const tab = await engine.open(`${own.url}studio.html`);
      try {
        await studioReady(tab);
        await workerInControl(tab, "the studio's");
        own.setRoot(v2);
        await tab.run(async () => {
          const changed = new Promise((r) => navigator.serviceWorker.addEventListener("controllerchange", r, { once: true }));
          await (await navigator.serviceWorker.getRegistration()).update();
          await changed;
        });
        assert.equal(await tab.run(() => window.szkolneStudio.publish()), null, "the old tab published");
        await until(tab, () => document.getElementById("publish-status").textContent.startsWith("Studio zostało zaktualizowane"), "the tab says why");
        await tab.reload();
        await studioReady(tab);
        const html = await tab.run(() => window.szkolneStudio.publish());
        assert.ok(html?.includes('content="#222222"'), "the new build's tab publishes no page of the new build");
        assert.deepEqual(tab.errors, []);
      } finally {
        await tab.close();
        own.close();
        rmSync(v2, { recursive: true, force: true });
      }
    });

    test("a teacher no class can beat gives the same warnings in the terminal, the studio and the page's build", async () => {
      const tab = await engine.open(`${server.url}studio.html`, { viewport: { width: 1100, height: 750 }, locale: "en-US" });
      await studioReady(tab);
      const web = process.env.SZKOLNE_WEB_SOURCE;
      assert.ok(web, "SZKOLNE_WEB_SOURCE names no web/ folder");
      // The Polish example, its two classes against a teacher at health 999.
      const example = readFileSync(join(web, "..", "stories", "przyklad.story"), "utf8");
      const text = example.replace("*health 15\n", "*health 999\n");
      assert.notEqual(text, example);
      const story = join(files, "silny.story");
      writeFileSync(story, text);
      const english = { ...process.env, LANG: "C", LANGUAGE: "", LC_ALL: "C", LC_MESSAGES: "" };
      // FILE:LINE:COLUMN: warning: message, as the terminal and the build say it.
      const said = (out) => out.trim().split("\n").map((line) => line.slice(story.length + 1));
      const terminal = said(execFileSync(process.env.SZKOLNE_TESTCLOCK_BINARY, ["--check", story], { env: english, encoding: "utf8" }));
      assert.equal(terminal.length, 2, terminal.join("\n"));
      assert.ok(terminal.every((line) => /^\d+:\d+: warning: class .* less than 1 in 20$/.test(line)), terminal.join("\n"));
      const built = spawnSync(process.execPath, [join(web, "build", "bundle.mjs"), build, story, join(files, "silny")], { env: english, encoding: "utf8" });
      assert.equal(built.status, 0, built.stderr);
      assert.deepEqual(said(built.stderr), terminal);
      // The studio: the same two, once the duels are weighed, each listed and marked at its line.
      await tab.run(call((t) => {
        const { view } = window.szkolneStudio;
        view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: t } });
      }, text));
      await until(tab, () => document.getElementById("problems-count").textContent === "2 problems", "the duels' warnings", 15000);
      const listed = (await problemsSay(tab)).slice(1).map((line) => line.replace(/^line (\d+), column (\d+): /, "$1:$2: "));
      assert.deepEqual(listed, terminal);
      await tab.page.click("#problems button");
      assert.equal((await cursor(tab)).line, Number(terminal[0].split(":")[0]));
      await until(tab, () => document.querySelectorAll(".cm-gutter-lint .cm-lint-marker-warning").length === 1, "the warnings marked beside their line");
      // In Polish too, as the terminal speaks it.
      await tab.page.selectOption("#language", "pl");
      await until(tab, () => document.querySelector("#problems button")?.textContent.startsWith("wiersz"), "the warnings in Polish", 15000);
      const polish = { ...english, LANGUAGE: "pl", LC_ALL: "pl_PL.UTF-8" };
      const inPolish = said(execFileSync(process.env.SZKOLNE_TESTCLOCK_BINARY, ["--check", story], { env: polish, encoding: "utf8" }));
      assert.deepEqual((await problemsSay(tab)).slice(1).map((l) => l.replace(/^wiersz (\d+), kolumna (\d+): /, "$1:$2: ")), inPolish);
      assert.deepEqual(tab.errors, []);
      await tab.close();
    });

    test("the line being typed stays in sight under a growing list of problems: at 1366 × 768, on a phone, with its keyboard up", async () => {
      // The caret within the editor's scrolled box, and that box on the screen.
      const inSight = (tab) => tab.run(() => {
        const { view } = window.szkolneStudio;
        const caret = view.coordsAtPos(view.state.selection.main.head);
        const box = view.scrollDOM.getBoundingClientRect();
        return caret !== null && caret.top >= box.top - 1 && caret.bottom <= box.bottom + 1 && box.top >= 0 && box.bottom <= innerHeight;
      });
      const editorShare = (tab) => tab.run(() => document.getElementById("editor").getBoundingClientRect().height / innerHeight);
      const own = readFileSync(process.env.SZKOLNE_OWN_STORY, "utf8");
      for (const [where, options, least] of [
        ["1366 × 768", { viewport: { width: 1366, height: 768 } }, 0.5],
        ["a phone", { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 }, 0.4],
      ]) {
        const tab = await engine.open(`${server.url}studio.html`, options);
        await studioReady(tab);
        // The balance panel filled, as it stands under the problems.
        await until(tab, () => document.querySelector("#balance #plays") !== null, "the balance panel's playthroughs", 15000);
        // The writer at the end of a long story, typing mistakes: each line listed as it comes.
        await tab.run(call((text) => {
          const { view } = window.szkolneStudio;
          view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text }, selection: { anchor: text.length }, scrollIntoView: true });
          view.focus();
        }, own));
        for (let i = 0; i < 12; ++i) {
          await tab.type("*zle");
          await tab.key("Enter");
        }
        await tab.run(() => window.szkolneStudio.checkNow());
        await until(tab, () => document.querySelectorAll("#problems button").length === 12, `the problems listed at ${where}`, 5000);
        await until(tab, () => new Promise((r) => { requestAnimationFrame(() => requestAnimationFrame(() => r(true))); }), "two frames");
        assert.ok(await inSight(tab), `the caret out of sight at ${where}`);
        const share = await editorShare(tab);
        assert.ok(share >= least, `the editor has ${share.toFixed(2)} of the screen at ${where}`);
        if (where === "a phone") {
          // The keyboard up: the page has 420 px left (interactive-widget=resizes-content).
          await tab.page.setViewportSize({ width: 390, height: 420 });
          await until(tab, () => new Promise((r) => { requestAnimationFrame(() => requestAnimationFrame(() => r(true))); }), "two frames");
          assert.equal(await tab.run(() => document.getElementById("open").offsetParent), null, "the header's buttons stay while typing on a phone");
          assert.ok(await inSight(tab), "the caret out of sight with the keyboard up");
          const up = await editorShare(tab);
          assert.ok(up >= 0.45, `the editor has ${up.toFixed(2)} of the screen with the keyboard up`);
          await tab.page.setViewportSize({ width: 390, height: 844 });
        } else {
          // The problems folded away: the editor grows, and they stay folded.
          const before = await editorShare(tab);
          await tab.page.click("#panels summary");
          await until(tab, () => !document.getElementById("panels").open, "the problems folded");
          assert.ok(await editorShare(tab) > before, "folding the problems left the editor as it was");
          await tab.run(() => window.szkolneStudio.view.focus());
          assert.ok(await inSight(tab), "the caret out of sight once folded");
          await tab.reload();
          await studioReady(tab);
          assert.equal(await tab.run(() => document.getElementById("panels").open), false, "the fold was not kept");
          assert.equal(await tab.run(() => document.getElementById("problems-count").textContent), "12 problemów");
        }
        assert.deepEqual(tab.errors, []);
        await tab.close();
      }
    });

    test("the editor colours each kind of line, and offers the story's words by name with their defaults", async () => {
      const tab = await engine.open(`${server.url}studio.html`);
      await studioReady(tab);
      // Each line, its kind (the class on the line) and its marked runs, as a
      // writer reads them: only the first character counts.
      const cases = [
        ["// komentarz {x}", "comment", []],
        ["*title Szkoła {x} \\", "command", [["keyword", "*title"], ["mark", "\\"]]],
        ["Idziesz dalej <>", "text", [["mark", "<>"]]],
        ["+i jeszcze {{nie}} {hp}", "continued", [["mark", "+"]]],
        ["Masz {hp} zdrowia", "text", []],
        [" +blank first: a story line", "text", []],
        ["\\*gwiazdka", "text", [["mark", "\\"]]],
        ["*words", "command", [["keyword", "*words"]]],
        ["// a comment among the words", "comment", []],
        ["status HP: {hp} // {dmg} {{x}}", "word", [["name", "status"], ["placeholder", "{hp}"], ["placeholder", "{dmg}"]]],
        ["+plus", "word", [["name", "+plus"]]],
        ["*about", "command", [["keyword", "*about"]]],
        ["status is a story line again", "text", []],
      ];
      const seen = await tab.run(call((text) => {
        const { view } = window.szkolneStudio;
        view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: `${text}\n` }, selection: { anchor: text.length + 1 } });
        return [...document.querySelectorAll(".cm-line")].slice(0, text.split("\n").length).map((line) => {
          // Runs of text under the same mark (another mark, the check's, may split one).
          const runs = [];
          const walker = document.createTreeWalker(line, NodeFilter.SHOW_TEXT);
          let last = null;
          for (let node = walker.nextNode(); node; node = walker.nextNode()) {
            const marked = node.parentElement.closest("[class*=cm-story-]:not(.cm-line)");
            const kind = marked ? [...marked.classList].find((c) => c.startsWith("cm-story-")).slice(9) : null;
            if (kind && kind === last) runs.at(-1)[1] += node.textContent;
            else if (kind) runs.push([kind, node.textContent]);
            last = kind;
          }
          return [line.textContent, [...line.classList].find((c) => c.startsWith("cm-story-"))?.slice(9) ?? null, runs];
        });
      }, cases.map(([text]) => text).join("\n")));
      assert.deepEqual(seen, cases);
      const italic = await tab.run(() => getComputedStyle(document.querySelector(".cm-story-comment")).fontStyle);
      assert.equal(italic, "italic", "comments are told apart without their colour");
      // Scrolled far into a long *words, past where the editor draws lines: its lines are still words.
      const drawn = await tab.run(async () => {
        const { view } = window.szkolneStudio;
        view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: `*words\n${"north N\n".repeat(600)}*about\nT` } });
        view.dispatch({ selection: { anchor: view.state.doc.length }, scrollIntoView: true });
        await new Promise((resolve) => { requestAnimationFrame(() => requestAnimationFrame(resolve)); });
        const lines = [...document.querySelectorAll(".cm-line")];
        return { first: view.viewport.from > 0, kinds: [lines[0].className, lines.at(-1).className].map((c) => c.match(/cm-story-(\w+)/)?.[1]) };
      });
      assert.deepEqual(drawn, { first: true, kinds: ["word", "text"] });

      // The words: typed under *words, the names that begin so, each with its default (the game's own table).
      const words = "*words\nme\n*about\nme\n";
      await tab.run(call((text) => {
        const { view } = window.szkolneStudio;
        view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text }, selection: { anchor: "*words\nme".length } });
        view.focus();
      }, words));
      const list = () => tab.run(() => {
        const box = document.querySelector(".cm-story-words");
        return box && { options: [...box.querySelectorAll("[role=option]")].map((o) => `${o.getAttribute("aria-selected") === "true" ? ">" : ""}${o.textContent}`),
                        active: document.querySelector(".cm-content").getAttribute("aria-activedescendant") };
      });
      const line = (n) => tab.run(call((i) => window.szkolneStudio.view.state.doc.line(i).text, n));
      const hint = () => tab.run(() => document.querySelector(".cm-story-hint")?.textContent ?? null);
      await tab.type("nu_");
      assert.deepEqual(await list(), { options: [">menu_start 1. Start gry! ", "menu_quit 2. Wyjscie z gry! ", "menu_about 3. O grze "],
                                      active: "story-word-0" });
      await tab.key("ArrowDown");
      assert.equal((await list()).active, "story-word-1");
      await tab.key("Enter");
      assert.equal(await line(2), "menu_quit ");
      assert.equal(await list(), null);
      assert.equal(await hint(), " ← domyślnie: „2. Wyjscie z gry! ”");
      // A word's placeholders beside its default; Escape closes the list, and Enter is the editor's again.
      for (const _ of "menu_quit ") await tab.key("Backspace");
      await tab.type("class_");
      assert.deepEqual((await list()).options, [">class_item {number}. {class}"]);
      await tab.key("Escape");
      assert.equal(await list(), null);
      assert.equal(await hint(), null, "class_ is no word");
      await tab.type("item");
      assert.equal(await hint(), " ← domyślnie: „{number}. {class}” · {number} {class} {hp} {dmg}");
      await tab.key("Enter");
      assert.equal(await line(3), "");
      // Ctrl-Space on an empty line lists every word; outside *words nothing is offered.
      await tab.key("Control+Space");
      const all = (await list()).options;
      for (const name of ["menu_start", "status", "north", "victory_frame", "victory"]) assert.ok(all.some((o) => o.startsWith(`${name} `) || o.startsWith(`>${name} `)), name);
      await tab.key("Escape");
      await cursorAt(tab, await tab.run(() => window.szkolneStudio.view.state.doc.length - 1));
      await tab.type("nu");
      assert.equal(await list(), null);
      // The hint in the studio's language, once another is chosen.
      await cursorAt(tab, "*words\nclass_item".length);
      await tab.page.selectOption("#language", "en");
      await until(tab, call((t) => document.querySelector(".cm-story-hint")?.textContent === t, " ← default: “{number}. {class}” · {number} {class} {hp} {dmg}"),
                  "the hint in English");
      assert.deepEqual(tab.errors, []);
      await tab.close();
    });

    test("a file is opened by the picker or a drop, asking first over a changed draft, and saved to disk", async () => {
      const tab = await engine.open(`${server.url}studio.html`);
      await studioReady(tab);
      const example = await tab.run(() => window.szkolneStudio.view.state.doc.toString());
      const file = join(files, "moja.story");
      writeFileSync(file, example.replace("*title Przykładowa szkoła", "*title Moja szkoła"));
      const asked = [];
      let agree = false;
      tab.page.on("dialog", (d) => {
        asked.push(d.message());
        return agree ? d.accept() : d.dismiss();
      });
      const draft = () => tab.run(() => window.szkolneStudio.view.state.doc.toString());
      // Over the example as it came: no question.
      await tab.page.setInputFiles("#file", file);
      await until(tab, () => window.szkolneStudio.view.state.doc.toString().includes("*title Moja szkoła"), "the file opened");
      assert.deepEqual(asked, []);
      // Over a changed draft: asked, and refused, the draft stays.
      await replace(tab, "Moja szkoła", "Nasza szkoła");
      await tab.page.setInputFiles("#file", file);
      await until(tab, () => document.getElementById("file").value === "", "the picker read");
      // The question comes once the file is read, after the picker is cleared.
      for (let waited = 0; asked.length === 0 && waited < 3000; waited += 20) await new Promise((r) => setTimeout(r, 20));
      assert.equal(asked.length, 1);
      assert.match(asked[0], /^Otworzyć plik\? Zmiany/);
      assert.match(await draft(), /\*title Nasza szkoła/);
      // Refused before any question, the draft kept: a file over the reader's
      // 4 MB, unread, and one saved as Windows-1250, where `--check` stops.
      for (const [name, buffer, said] of [
        ["wielka.story", Buffer.alloc(4 * 1024 * 1024 + 1, "a"), /: historia może mieć najwyżej 4 MB, a ten plik ma 4\s194\s305 bajtów\.$/],
        ["cp1250.story", Buffer.concat([Buffer.from("*title Szko"), Buffer.from([0xb3]), Buffer.from("a\n")]),
         /: wiersz 1, kolumna 12: to nie jest tekst UTF-8; zapisz historię jako UTF-8\.$/],
      ]) {
        await tab.page.setInputFiles("#file", { name, mimeType: "text/plain", buffer });
        const status = await until(tab, call((n) => {
          const text = document.getElementById("file-status").textContent;
          return text.includes(n) && text;
        }, name), `${name} refused`);
        assert.match(status, new RegExp(`^Nie otwarto pliku ${name.replace(".", "\\.")}${said.source}`));
        assert.match(await draft(), /\*title Nasza szkoła/);
      }
      assert.equal(asked.length, 1);
      // Dropped on the editor, and agreed: the file is the draft, not typed into it.
      agree = true;
      await tab.run(() => {
        const transfer = new DataTransfer();
        transfer.items.add(new File(["*title Upuszczona\n"], "upuszczona.story", { type: "text/plain" }));
        document.querySelector(".cm-content").dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
      });
      await until(tab, () => window.szkolneStudio.view.state.doc.toString() === "*title Upuszczona\n", "the dropped file opened");
      assert.equal(asked.length, 2);
      // Saved under the file's name; the draft then counts as unchanged.
      const [download] = await Promise.all([tab.page.waitForEvent("download"), tab.page.click("#save")]);
      assert.equal(download.suggestedFilename(), "upuszczona.story");
      const saved = join(files, "zapisana.story");
      await download.saveAs(saved);
      assert.equal(readFileSync(saved, "utf8"), "*title Upuszczona\n");
      // A file written on Windows is saved as it came: its byte order mark and CR LF kept.
      const windows = Buffer.from("\ufeff*title Z Windows\r\n*welcome Witaj\r\n", "utf8");
      await tab.page.setInputFiles("#file", { name: "windows.story", mimeType: "text/plain", buffer: windows });
      await until(tab, () => window.szkolneStudio.view.state.doc.toString() === "*title Z Windows\n*welcome Witaj\n", "the Windows file opened");
      const [again] = await Promise.all([tab.page.waitForEvent("download"), tab.page.click("#save")]);
      const savedAgain = join(files, "windows.story");
      await again.saveAs(savedAgain);
      assert.deepEqual(readFileSync(savedAgain), windows);
      assert.equal(asked.length, 2);
      await tab.page.setInputFiles("#file", file);
      await until(tab, () => window.szkolneStudio.view.state.doc.toString().includes("*title Moja szkoła"), "the file opened again");
      assert.equal(asked.length, 2);
      // The studio of before kept the opened text whole beside the draft:
      // both are read, the copy as its fingerprint, and the copy dropped.
      await until(tab, () => localStorage.getItem("szkolne-studio-szkic")?.includes("*title Moja szkoła"), "the draft written");
      await tab.run(() => {
        for (const key of ["szkolne-studio-zapisany-odcisk", "szkolne-studio-szkic-stan"]) localStorage.removeItem(key);
        for (const key of ["szkolne-studio-zapisany", "szkolne-studio-szkic"]) localStorage.setItem(key, "*title Dawna\n");
      });
      await tab.reload();
      await studioReady(tab);
      assert.equal(await draft(), "*title Dawna\n");
      assert.equal(await tab.run(() => localStorage.getItem("szkolne-studio-zapisany")), null);
      await tab.page.setInputFiles("#file", file);
      await until(tab, () => window.szkolneStudio.view.state.doc.toString().includes("*title Moja szkoła"), "the file opened over the old draft");
      assert.equal(asked.length, 2);
      assert.deepEqual(tab.errors, []);
      await tab.close();
    });

    test("a thousand restarts during a pause leave no game behind", async () => {
      const tab = await engine.open("about:blank");
      // Every game's wasm instance, counted as it is made and as its exports
      // (which the game holds, where the instance's wrapper may go) are collected.
      await tab.page.addInitScript(() => {
        const Instance = WebAssembly.Instance;
        const games = { made: 0, collected: 0 };
        const collected = new FinalizationRegistry(() => { games.collected += 1; });
        WebAssembly.Instance = function (module, imports) {
          const made = new Instance(module, imports);
          collected.register(made.exports, null);
          games.made += 1;
          return made;
        };
        window.games = games;
      });
      await tab.page.goto(`${server.url}studio.html`);
      await studioReady(tab);
      await tab.page.selectOption("#speed", "normal");
      // Each game is started, given a class and left in its entrance scene,
      // typed at 50 ms a letter: in a pause when the next restart comes.
      const { made, collected, paused } = await tab.run(async () => {
        const restart = document.getElementById("restart");
        const line = document.getElementById("line");
        const channel = new MessageChannel();
        const settled = () => new Promise((resolve) => { channel.port1.onmessage = resolve; channel.port2.postMessage(0); });
        let inPause = 0;
        for (let i = 0; i < 1000; ++i) {
          restart.click();
          for (const answer of ["1", "1"]) {
            line.value = answer;
            line.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));
          }
          await settled();
          if (window.szkolneStudio.waiting() === null && window.szkolneStudio.answers() === 2) inPause += 1;
        }
        for (let i = 0; i < 50 && window.games.collected < window.games.made - 1; ++i) {
          window.gc();
          await new Promise((resolve) => { setTimeout(resolve, 20); });
        }
        return { ...window.games, paused: inPause };
      });
      assert.equal(paused, 1000, "a game was not in its scene's pause");
      assert.ok(made > 1000, `${made} games made`);
      assert.equal(collected, made - 1, "games left behind are kept");
      await shows(tab, entrance);
      assert.deepEqual(tab.errors, []);
      await tab.close();
    });

    test("two tabs share the draft, and a draft that no longer fits is said at once and after a reload", async () => {
      const first = await engine.open(`${server.url}studio.html`);
      const second = await first.context.newPage();
      await second.goto(`${server.url}studio.html`);
      const other = pageTab(second, () => second.close());
      await studioReady(first);
      await studioReady(other);
      const textIn = (tab) => tab.run(() => window.szkolneStudio.view.state.doc.toString());
      const saysIn = (tab) => tab.run(() => document.getElementById("draft-status").textContent);
      const kept = () => first.run(() => localStorage.getItem("szkolne-studio-szkic"));
      // A change in one tab: the other follows it and says so.
      await replace(first, "*title Przykładowa szkoła", "*title Szkoła z pierwszej karty");
      await until(other, () => window.szkolneStudio.view.state.doc.toString().includes("z pierwszej karty"), "the other tab following");
      assert.equal(await textIn(other), await textIn(first));
      assert.match(await saysIn(other), /zmieniono w innej karcie/);
      // A write the second tab never heard of (as a tab asleep misses it),
      // then its own change: nothing written until the writer chooses.
      await other.run(() => {
        localStorage.setItem("szkolne-studio-szkic", "*title Obca\n");
        localStorage.setItem("szkolne-studio-szkic-stan", "kffffffff00000001");
      });
      await until(first, () => window.szkolneStudio.view.state.doc.toString() === "*title Obca\n", "the first tab following");
      await replace(other, "z pierwszej karty", "z drugiej karty");
      await until(other, () => document.getElementById("draft-status").textContent.includes("Szkic zmieniono też w innej karcie"), "the choice asked");
      assert.equal(await kept(), "*title Obca\n");
      await second.click("text=Zostaw szkic z tej karty");
      assert.match(await kept(), /\*title Szkoła z drugiej karty/);
      assert.equal(await saysIn(other), "");
      await until(first, () => window.szkolneStudio.view.state.doc.toString().includes("z drugiej karty"), "the first tab following the choice");
      await other.close();

      // Storage filled to the last byte: the next change is said at once,
      // with the text still on screen, and again after a reload.
      await first.run(() => {
        for (let size = 1 << 22, i = 0; size >= 1;) {
          try {
            localStorage.setItem(`zapchajdziura-${i++}`, "x".repeat(size));
          } catch {
            size >>= 1;
          }
        }
      });
      await replace(first, "z drugiej karty", "z pamięci, w której nie ma już miejsca");
      await until(first, () => document.getElementById("draft-status").textContent.startsWith("Pamięć przeglądarki jest pełna"), "the full storage said");
      assert.match(await kept(), /z drugiej karty/);
      await first.reload();
      await studioReady(first);
      assert.match(await textIn(first), /z drugiej karty/);
      assert.match(await saysIn(first), /^Ostatnich zmian szkicu nie udało się zachować/);
      // Room again: the next change is kept, and the notice goes.
      await first.run(() => { for (const key of Object.keys(localStorage)) if (key.startsWith("zapchajdziura-")) localStorage.removeItem(key); });
      await replace(first, "z drugiej karty", "z wolnej pamięci");
      await until(first, () => localStorage.getItem("szkolne-studio-szkic").includes("z wolnej pamięci"), "the draft kept again");
      assert.equal(await saysIn(first), "");
      assert.deepEqual(first.errors, []);
      await first.close();
    });

    test("a storage full before the first edit is said at once; the language chosen is kept in a storage full since; the draft is written once typing pauses", async () => {
      const fill = () => {
        for (let size = 1 << 22, i = 0; size >= 1;) {
          try {
            localStorage.setItem(`zapchajdziura-${i++}`, "x".repeat(size));
          } catch {
            size >>= 1;
          }
        }
      };
      const saysNow = (tab) => tab.run(() => document.getElementById("draft-status").textContent);
      // Full before the studio's first visit (a page of the same site filled it).
      const tab = await engine.open(`${server.url}icon.svg`);
      await tab.run(fill);
      await tab.page.goto(`${server.url}studio.html`);
      await studioReady(tab);
      assert.match(await saysNow(tab), /^Pamięć przeglądarki jest pełna/);
      await replace(tab, "*title Przykładowa szkoła", "*title Szkoła, której nie ma gdzie zachować");
      await tab.reload();
      await studioReady(tab);
      assert.match(await saysNow(tab), /^Pamięć przeglądarki jest pełna/);
      await tab.close();

      // Full since the first visit: the language chosen is still kept.
      const later = await engine.open(`${server.url}studio.html`);
      await studioReady(later);
      assert.equal(await saysNow(later), "");
      await later.run(fill);
      await later.page.selectOption("#language", "en");
      await later.reload();
      await studioReady(later);
      assert.equal(await later.run(() => document.getElementById("language").value), "en");
      await later.run(() => { for (const key of Object.keys(localStorage)) if (key.startsWith("zapchajdziura-")) localStorage.removeItem(key); });

      // Fifty keys at once: nothing written while they come, then the draft once.
      const writes = await later.run(() => new Promise((resolve) => {
        const { view } = window.szkolneStudio;
        const written = [];
        const setItem = Storage.prototype.setItem;
        Storage.prototype.setItem = function set(key, value) {
          if (key === "szkolne-studio-szkic") written.push(value);
          return setItem.call(this, key, value);
        };
        for (let i = 0; i < 50; ++i) view.dispatch({ changes: { from: 0, insert: "x" }, userEvent: "input.type" });
        const during = written.length;
        const check = () => (written.length ? resolve({ during, after: written.length, text: written[0].slice(0, 50) }) : setTimeout(check, 20));
        check();
      }));
      assert.deepEqual(writes, { during: 0, after: 1, text: "x".repeat(50) });
      assert.deepEqual(later.errors, []);
      await later.close();
    });

    test("at the ordinary speed the scene is typed out, and Escape skips to the game's next question", async () => {
      const tab = await engine.open(`${server.url}studio.html`);
      await studioReady(tab);
      await tab.page.selectOption("#speed", "normal");
      await shows(tab, welcome);
      await tab.send("1");
      await tab.send("1");
      // 50 ms a letter: the entrance's first line alone takes over two seconds.
      await until(tab, () => /Wchodzisz do/.test(document.getElementById("transcript").textContent), "the scene begun");
      assert.doesNotMatch(await tab.text(), /Uważaj, dziś/);
      await tab.key("Escape");
      // The rest of the scene, its 5 s pause and the map come at once.
      await until(tab, () => window.szkolneStudio.waiting() === "word", "the map's question", 1500);
      assert.match(await tab.text(), /Twoja pozycja na mapie: X:2 Y:1/);
      assert.equal(await tab.run(() => localStorage.getItem("szkolne-studio-tempo")), "normal");
      await tab.close();
    });

    test("the game's key wait takes a key in the play pane, never one in the editor beside it", async () => {
      const tab = await engine.open(`${server.url}studio.html`);
      await studioReady(tab);
      await shows(tab, welcome);
      await tab.send("3");  // the about screen, which ends waiting for one key
      await until(tab, () => {
        document.getElementById("skip").click();  // its pauses
        return window.szkolneStudio.waiting() === "key";
      }, "the about screen's key wait");
      await cursorAt(tab, 0);
      for (const key of ["ArrowDown", "End", "Escape"]) await tab.key(key);
      assert.equal(await tab.run(() => window.szkolneStudio.waiting()), "key", "a key in the editor ended the game's wait");
      await tab.run(() => document.getElementById("line").focus());
      await tab.key("x");
      await until(tab, () => window.szkolneStudio.waiting() === "number", "the menu after the key");
      assert.equal(await tab.run(() => document.getElementById("line").value), "", "the wait's key stayed in the line");
      await tab.close();
    });

    test("a replay stops at the first answer that no longer fits, and says where", async () => {
      const tab = await engine.open(`${server.url}studio.html`);
      await studioReady(tab);
      await tab.run(() => localStorage.setItem("szkolne-studio-los", "7"));
      await tab.reload();
      await studioReady(tab);
      // Start, the first class, west into the chemistry lab (a duel the class wins), east back.
      for (const [answer, asked] of [["1", "number"], ["1", "number"], ["ZACHÓD", "word"], ["WSCHÓD", "word"]]) {
        await until(tab, call((kind) => {
          document.getElementById("skip").click();  // the scenes' pauses
          return window.szkolneStudio.waiting() === kind;
        }, asked), `a read of a ${asked}`);
        await tab.send(answer);
      }
      await until(tab, () => window.szkolneStudio.waiting() === "word", "the map after WSCHÓD");
      // A teacher no class can beat: the duel is lost, the game is back at its menu, which asks a number.
      await replace(tab, "*health 15\n*damage 3", "*health 999\n*damage 99");
      await until(tab, () => document.querySelector("#transcript .stop") !== null, "the place the replay stopped", 5000);
      assert.equal(await tab.run(() => document.getElementById("replay").textContent),
                   "Odtworzono 3 z 4 odpowiedzi; odpowiedź 4 („WSCHÓD”) już nie pasuje, bo gra czeka teraz na liczbę.");
      assert.equal(await tab.run(() => window.szkolneStudio.waiting()), "number");
      assert.deepEqual(tab.errors, []);
      await tab.close();
    });

    test("at a phone's width: two tabs, and an answer from a soft keyboard", async () => {
      const tab = await engine.open(`${server.url}studio.html`,
                                    { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 });
      await studioReady(tab);
      const visible = () => tab.run(() => ["pane-edit", "pane-play"].filter((id) => document.getElementById(id).offsetParent !== null));
      assert.deepEqual(await visible(), ["pane-edit"]);
      assert.match(await tab.page.locator("[role=tablist]").ariaSnapshot(), /tab "Historia" \[selected\][\s\S]*tab "Gra"/);
      await tab.page.focus("#tab-edit");
      await tab.key("ArrowRight");
      assert.deepEqual(await visible(), ["pane-play"]);
      assert.equal(await tab.run(() => document.activeElement?.id), "tab-play");
      await noViolations(tab, "the phone's play tab");
      await shows(tab, welcome);
      await tab.page.tap("#line");
      const cdp = await tab.context.newCDPSession(tab.page);
      await cdp.send("Input.dispatchKeyEvent", { type: "keyDown", key: "Unidentified", code: "", windowsVirtualKeyCode: 229, nativeVirtualKeyCode: 229 });
      await cdp.send("Input.imeSetComposition", { text: "1", selectionStart: 1, selectionEnd: 1 });
      await cdp.send("Input.insertText", { text: "1" });
      await cdp.send("Input.dispatchKeyEvent", { type: "keyUp", key: "Unidentified", code: "", windowsVirtualKeyCode: 229, nativeVirtualKeyCode: 229 });
      await cdp.detach();
      await tab.key("Enter");
      await shows(tab, "Humanista");
      // The players' page's touch buttons: the compass in the story's words, and the numbers.
      assert.deepEqual(await tab.run(() => [...document.querySelectorAll("#keys button")].map((b) => b.offsetParent && b.textContent)),
                       ["PÓŁNOC", "POŁUDNIE", "WSCHÓD", "ZACHÓD", "1", "2", "3", "Enter"]);
      await tab.page.tap("#keys [data-line='1']");
      await shows(tab, entrance);
      assert.equal(await tab.run(() => document.activeElement?.id), "line", "a button took the focus (and the phone's keyboard)");
      // The panes are the tab list's panels here, and on a desktop nothing's.
      assert.deepEqual(await tab.run(() => [...document.querySelectorAll("[role=tabpanel]")].map((p) => p.getAttribute("aria-labelledby"))),
                       ["tab-edit", "tab-play"]);
      await tab.page.setViewportSize({ width: 1100, height: 750 });
      await until(tab, () => document.querySelector("[role=tabpanel]") === null, "no tab panels on a desktop");
      await tab.page.setViewportSize({ width: 390, height: 844 });
      await until(tab, () => document.querySelectorAll("[role=tabpanel]").length === 2, "the tab panels again");
      await tab.page.tap("#tab-edit");
      assert.deepEqual(await visible(), ["pane-edit"]);
      assert.deepEqual(tab.errors, []);
      await tab.close();
    });

    test("an English browser's studio speaks English, its problems too; Polish once chosen, and after a reload", async () => {
      const tab = await engine.open(`${server.url}studio.html`, { viewport: { width: 1100, height: 750 }, locale: "en-US" });
      await studioReady(tab);
      // A first visit in English opens with the English example.
      assert.match(await tab.run(() => window.szkolneStudio.view.state.doc.toString()), /^\/\/ An example story in English/);
      const says = () => tab.run(() => ({
        lang: document.documentElement.lang,
        title: document.title,
        open: document.getElementById("open").textContent,
        view: document.querySelector("[role=tablist]").getAttribute("aria-label"),
        chosen: document.getElementById("language").value,
        replay: document.getElementById("replay").textContent,
        balance: document.getElementById("balance-heading")?.textContent,
        note: document.getElementById("balance-note")?.textContent,
      }));
      // The balance panel, in English too, before a mistake.
      await until(tab, () => document.querySelector("#balance #plays") !== null, "the balance panel's playthroughs", 15000);
      assert.equal(await tab.run(() => document.querySelector("#duels caption").textContent), "Each class's chance of winning against each teacher, each duel from the class's starting health");
      // A Polish story: its game and its text are read in a Polish voice,
      // the studio around them in English; an English story in English.
      const voices = () => tab.run(() => [document.documentElement.lang, document.getElementById("transcript").lang,
                                          document.querySelector(".cm-content").lang]);
      assert.deepEqual(await voices(), ["en", "en", "en"]);
      await replace(tab, "*language en", "*language pl");
      await until(tab, () => document.getElementById("transcript").lang === "pl", "the story's language followed");
      assert.deepEqual(await voices(), ["en", "pl", "pl"]);
      await replace(tab, "*language pl", "*language en");
      await until(tab, () => document.getElementById("transcript").lang === "en", "the story's language back");
      await tab.run(() => window.szkolneStudio.view.dispatch({ changes: { from: 0, insert: "*zle\n" } }));
      await until(tab, () => document.querySelectorAll("#problems button").length > 0, "the problem listed", 3000);
      assert.deepEqual(await problemsSay(tab), ["1 problem", "line 1, column 1: unknown keyword '*zle'"]);
      assert.deepEqual(await says(), {
        lang: "en", title: "Story studio · Szkolne RPG", open: "Open file…", view: "View", chosen: "en",
        replay: "The story has errors: its last version without them plays beside it.",
        balance: "Duels and playthroughs", note: "The story has errors: the table is of its last version without them.",
      });
      await noViolations(tab, "the English studio");

      // Polish, chosen: the page and the problem at once, as the reader says them in Polish.
      await tab.page.selectOption("#language", "pl");
      await until(tab, () => document.querySelector("#problems button")?.textContent.startsWith("wiersz"), "the problem in Polish", 3000);
      const inPolish = {
        lang: "pl", title: "Studio historii · Szkolne RPG", open: "Otwórz plik…", view: "Widok", chosen: "pl",
        replay: "Historia ma błędy: obok gra jej ostatnia wersja bez nich.",
        balance: "Pojedynki i rozgrywki", note: "Historia ma błędy: tabela jest jej ostatniej wersji bez nich.",
      };
      assert.deepEqual(await problemsSay(tab), ["1 problem", "wiersz 1, kolumna 1: nieznane słowo kluczowe '*zle'"]);
      assert.deepEqual(await says(), inPolish);
      // Kept: the English browser's next visit is Polish.
      await tab.reload();
      await studioReady(tab);
      assert.deepEqual(await problemsSay(tab), ["1 problem", "wiersz 1, kolumna 1: nieznane słowo kluczowe '*zle'"]);
      const { lang, title, open, chosen, replay } = await says();
      assert.deepEqual({ lang, title, open, chosen, replay }, { lang: "pl", title: inPolish.title, open: inPolish.open, chosen: "pl",
                                                                replay: "Gra ruszy, gdy w historii nie będzie błędów." });
      assert.deepEqual(tab.errors, []);
      await tab.close();
    });

    test("after one visit the studio opens and plays with its server gone", async () => {
      const own = await serve(site);
      const tab = await engine.open(`${own.url}studio.html`);
      try {
        await studioReady(tab);
        await workerInControl(tab, "the studio's");
        own.close();
        await tab.reload();
        await studioReady(tab);
        await shows(tab, welcome);
        await tab.send("1");
        await shows(tab, "Humanista");
      } finally {
        own.close();
        await tab.close();
      }
    });
  });
}
