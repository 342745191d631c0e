// The studio in one file (szkolne-studio.html), copied alone into an empty
// folder and opened from file:// in Chromium, Firefox and WebKit, with
// nothing to fetch: a first visit's example in the studio's language, a
// mistake marked at its line and fixed, the game played, the balance panel
// filled, a published game that plays from file:// too, and the draft kept
// across a reload (or, where the browser keeps nothing for a file, the notice
// at once with "Save to disk" beside it). No request leaves the file: the
// engines that can be told to refuse the network refuse it, and every engine's
// own record of what the page loaded names nothing but the file.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { copyFileSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { launchChromium } from "./drivers/chromium.mjs";
import { pageTab, webkit } from "./drivers/engines.mjs";
import puppeteer from "puppeteer-core";

const build = resolve(process.env.SZKOLNE_WEB_BUILD ?? "build-web");
const single = join(build, "szkolne-studio.html");
const welcome = "Witaj w przykładowej szkole!";
// How each example opens: the studio's first visit shows the one in its language.
const exampleStarts = { pl: "// Przykładowa historia", en: "// An example story in English" };

let folder;
before(() => {
  assert.ok(existsSync(single), `no ${single} (make web)`);
  folder = mkdtempSync(join(tmpdir(), "szkolne-studio-file-"));
});
after(() => rmSync(folder, { recursive: true, force: true }));

const call = (fn, ...args) => new Function(`return (${fn})(...${JSON.stringify(args)});`);
const pause = (ms) => new Promise((r) => { setTimeout(r, ms); });
async function until(tab, fn, what, timeout = 15000) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await tab.run(fn);
    if (value) return value;
    if (Date.now() > end) assert.fail(`never: ${what}; the page says:\n${await tab.run(() => document.body.innerText)}`);
    await pause(50);
  }
}
const shows = (tab, text) => until(tab, call((t) => document.getElementById("transcript")?.textContent.includes(t), text),
                                   `"${text}" in the play pane`);
const doc = (tab) => tab.run(() => window.szkolneStudio?.view.state.doc.toString() ?? "");
const problemsCount = (tab) => tab.run(() => document.getElementById("problems-count").textContent);
// What the page itself records it loaded: anything but the file (data: and
// blob: addresses, which are the file's own, are not loads) is a request
// that left it.
const loadedElsewhere = (tab, file) => tab.run(call((own) => performance.getEntriesByType("resource").map((e) => e.name)
  .filter((name) => name !== own && !/^(blob|data):/.test(name)), file));

// A page of playwright's or puppeteer's, opened at `url` by `goto`: every
// request it makes but for the file itself recorded in `left` (and refused,
// where the driver refuses what `refuse` is given), its errors in `errors`.
async function recorded(page, url, close) {
  const left = [];
  const errors = [];
  page.on("request", (request) => {
    const address = request.url();
    if (address !== url && !/^(blob|data):/.test(address)) left.push(address);
  });
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(url);
  return { ...pageTab(page, close), page, left, errors };
}

// Chromium with no network, its every request refused.
async function chromium() {
  const browser = await launchChromium();
  return {
    async open(url, { keepsNothing = false } = {}) {
      const context = await browser.newContext({ locale: "pl-PL", acceptDownloads: true });
      // A browser that keeps nothing for a file, as some do: every write refused.
      if (keepsNothing) {
        await context.addInitScript(() => {
          Storage.prototype.setItem = () => { throw new DOMException("no storage for a file", "SecurityError"); };
        });
      }
      await context.setOffline(true);
      await context.route("**/*", (route) => (route.request().url() === url ? route.continue() : route.abort()));
      return recorded(await context.newPage(), url, () => context.close());
    },
    close: () => browser.close(),
  };
}

// Firefox (over WebDriver BiDi) with every request but the file's refused.
async function firefox() {
  const browser = await puppeteer.launch({ browser: "firefox", executablePath: process.env.FIREFOX ?? "/usr/bin/firefox-esr",
                                           headless: true });
  return {
    async open(url) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setRequestInterception(true);
      page.on("request", (request) => (request.url() === url || /^(blob|data):/.test(request.url()) ? request.continue() : request.abort()));
      return recorded(page, url, () => context.close());
    },
    close: () => browser.close(),
  };
}

for (const [name, make] of [["Chromium", chromium], ["Firefox", firefox], ["WebKit", webkit]]) {
  describe(name, () => {
    let engine;
    before(async () => { engine = await make(); });
    after(async () => { await engine?.close(); });

    test("szkolne-studio.html alone in a folder, from file://: checks, plays, weighs, publishes and keeps its draft, fetching nothing", async () => {
      const own = join(folder, name);
      rmSync(own, { recursive: true, force: true });
      const file = join(mkdtempSync(`${own}-`), "szkolne-studio.html");
      copyFileSync(single, file);
      const url = pathToFileURL(file).href;
      const tab = await engine.open(url);
      try {
        await until(tab, () => document.body.dataset.ready === "1", "the studio ready");
        // A first visit: the example in the studio's language, and the offer of an empty story.
        const lang = await tab.run(() => document.documentElement.lang);
        assert.ok(Object.hasOwn(exampleStarts, lang), `the studio speaks ${lang}`);
        assert.ok((await doc(tab)).startsWith(exampleStarts[lang]), `the ${lang} studio does not open with its example`);
        assert.equal(await tab.run(() => document.querySelectorAll("#start-offer button").length), 2);
        // Polish chosen: the untouched example follows the language, played at once.
        await tab.run(() => {
          const chooser = document.getElementById("language");
          chooser.value = "pl";
          chooser.dispatchEvent(new Event("change"));
        });
        await until(tab, call((start) => window.szkolneStudio.view.state.doc.toString().startsWith(start), exampleStarts.pl),
                    "the Polish example");
        await shows(tab, welcome);
        await until(tab, () => document.getElementById("problems-count").textContent === "Brak problemów.", "no problems");

        // A mistake on line 1: marked there and listed with its place; then fixed.
        await tab.run(() => window.szkolneStudio.view.dispatch({ changes: { from: 0, insert: "*zle\n" } }));
        await until(tab, () => document.querySelectorAll("#problems button").length === 1, "the problem listed");
        assert.match(await tab.run(() => document.querySelector("#problems button").textContent), /^wiersz 1, kolumna 1: .*\*zle/);
        assert.ok(await tab.run(() => document.querySelectorAll(".cm-line")[0].querySelector(".cm-lintRange-error") !== null),
                  "line 1 is not marked");
        assert.equal(await tab.run(() => document.querySelectorAll("#start-offer button").length), 0, "the offer outlived an edit");
        await tab.run(() => window.szkolneStudio.view.dispatch({ changes: { from: 0, to: "*zle\n".length } }));
        await until(tab, () => document.getElementById("problems-count").textContent === "Brak problemów.", "the problem gone");

        // Played beside it, by the writer's answer.
        await tab.send("1");
        await shows(tab, "Humanista");
        // The balance panel: each class against each teacher.
        await until(tab, () => document.querySelectorAll("#duels tbody tr td").length > 0, "the balance panel's duels");

        // Published: the players' page with this story, which plays from file:// too.
        const html = await tab.run(() => window.szkolneStudio.publish());
        assert.match(html, /const szkolneStory = \{ own: false, text: "szkolne-story-pack \d+ /);
        const game = join(folder, `${name}-game.html`);
        writeFileSync(game, html);
        if (name === "Chromium") {
          // Chromium: the download button's own file is the same page.
          const [download] = await Promise.all([tab.page.waitForEvent("download"), tab.page.click("#download")]);
          const saved = join(folder, `${name}-download.html`);
          await download.saveAs(saved);
          assert.equal(readFileSync(saved, "utf8"), html, "the download differs from the published page");
        }

        // The draft across a reload, where the browser keeps anything for a
        // file; where it keeps nothing, the notice at once, "Save to disk" in it.
        await tab.run(() => window.szkolneStudio.view.dispatch({ changes: { from: 0, insert: "// kept across a reload\n" } }));
        const notice = await tab.run(() => document.getElementById("draft-status").textContent);
        await tab.reload();
        await until(tab, () => document.body.dataset.ready === "1", "the studio ready again");
        const keeps = await tab.run(() => { try { localStorage.setItem("szkolne-test", ""); localStorage.removeItem("szkolne-test"); return true; } catch { return false; } });
        if (keeps) {
          assert.equal(notice, "", "a notice where the draft is kept");
          assert.ok((await doc(tab)).startsWith("// kept across a reload\n"), "the draft is lost on reload");
        } else {
          const says = await tab.run(() => [document.getElementById("draft-status").firstChild?.textContent ?? "",
            document.querySelector("#draft-status button")?.textContent]);
          assert.match(says[0], /nie zachowuje niczego|keeps nothing/);
          assert.match(says[1], /Zapisz na dysk|Save to disk/);
        }
        assert.deepEqual(await loadedElsewhere(tab, url), [], "the studio loaded something besides its file");
        if (tab.left) assert.deepEqual(tab.left, [], "requests left the file");
        if (tab.errors) assert.deepEqual(tab.errors, []);

        const player = await engine.open(pathToFileURL(game).href);
        try {
          await until(player, call((t) => document.getElementById("transcript")?.textContent.includes(t), welcome), "the published game's menu");
          await player.send("1");
          await until(player, () => document.getElementById("transcript").textContent.includes("Humanista"), "the published game's classes");
        } finally {
          await player.close();
        }
      } finally {
        await tab.close();
      }
    });

    if (name !== "Chromium") return;

    test("where the browser keeps nothing for a file, the studio says so at once, with Save to disk one click away", async () => {
      const file = join(mkdtempSync(join(folder, "nothing-kept-")), "szkolne-studio.html");
      copyFileSync(single, file);
      const tab = await engine.open(pathToFileURL(file).href, { keepsNothing: true });
      try {
        await until(tab, () => document.body.dataset.ready === "1", "the studio ready");
        assert.equal(await tab.run(() => document.getElementById("draft-status").firstChild?.textContent),
                     "Ta przeglądarka nie zachowuje niczego dla tej strony: szkic zniknie po zamknięciu karty. Zapisuj go na dysk:");
        const [download] = await Promise.all([tab.page.waitForEvent("download"), tab.page.click("#draft-status button")]);
        const saved = join(folder, "nothing-kept.story");
        await download.saveAs(saved);
        assert.equal(readFileSync(saved, "utf8"), await doc(tab), "Save to disk did not save the draft");
        assert.deepEqual(tab.errors, []);
      } finally {
        await tab.close();
      }
    });
  });
}
