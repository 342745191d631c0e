// A page for another story, laid out by bundle.mjs into a folder of its own
// (never over build-web/): played in Chromium and in Firefox, with axe-core;
// a hostile story whose texts stay text; each story's kept game under a key
// of its own; a story with errors stops the build, and a page whose story
// cannot be read back shows no game.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { defineVisibleText, launchChromium } from "./chromium.mjs";
import { firefox } from "./engines.mjs";
import { serve } from "./serve.mjs";

const build = resolve(process.env.SZKOLNE_WEB_BUILD ?? "build-web");
const source = resolve(process.env.SZKOLNE_WEB_SOURCE ?? join(import.meta.dirname, ".."));
const stories = join(source, "test", "stories");
const axePath = createRequire(import.meta.url).resolve("axe-core/axe.min.js");

// Lays out `story` into `out` (its site/ and single file), in English; the bundle's status and what it said.
function bundle(story, out) {
  return spawnSync(process.execPath, [join(source, "bundle.mjs"), build, story, out],
                   { encoding: "utf8", env: { ...process.env, LANG: "C", LANGUAGE: "", LC_ALL: "", LC_MESSAGES: "" } });
}

let root, server, browser;
before(async () => {
  assert.ok(existsSync(join(build, "szkolne-rpg.wasm")), `no browser build in ${build} (make web)`);
  root = mkdtempSync(join(tmpdir(), "szkolne-stories-"));
  // Two stories' sites on one host, as a school might publish them.
  for (const name of ["mala-szkola", "wrogi", "small-school"]) {
    const made = bundle(join(stories, `${name}.story`), join(root, name));
    assert.equal(made.status, 0, made.stderr);
  }
  cpSync(join(build, "site"), join(root, "own", "site"), { recursive: true });
  server = await serve(root);
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
  server?.close();
  if (root) rmSync(root, { recursive: true, force: true });
});

// A page in a context of its own: every page error, console error, dialog
// and request kept.
async function open(url) {
  const context = await browser.newContext({ viewport: { width: 1000, height: 700 } });
  const page = await context.newPage();
  const seen = { errors: [], dialogs: [], requests: [] };
  await page.addInitScript(defineVisibleText);
  await page.addInitScript(() => localStorage.setItem("szkolne-rpg-tempo", "instant"));
  page.on("pageerror", (e) => seen.errors.push(e.message));
  page.on("console", (m) => { if (m.type() === "error") seen.errors.push(m.text()); });
  page.on("dialog", (d) => { seen.dialogs.push(d.message()); d.dismiss(); });
  page.on("request", (r) => seen.requests.push(r.url()));
  await page.goto(url);
  return { page, context, seen };
}

async function waitFor(page, text, timeout = 8000) {
  try {
    await page.waitForFunction((t) => window.visibleText().includes(t), text, { timeout, polling: 50 });
  } catch {
    assert.fail(`"${text}" never showed; the transcript:\n${await page.evaluate(() => window.visibleText())}`);
  }
}

async function send(page, line) {
  await page.waitForFunction(() => document.activeElement?.id === "line", null, { timeout: 5000 });
  await page.keyboard.type(line);
  await page.keyboard.press("Enter");
}

const keys = (page) => page.evaluate(() => Object.keys(localStorage).sort());

test("a story with errors, or not in UTF-8, stops the build, each problem at its file, line and column, and lays out nothing", () => {
  const dir = mkdtempSync(join(tmpdir(), "szkolne-bad-"));
  try {
    const small = readFileSync(join(stories, "mala-szkola.story"), "utf8");
    for (const [name, bytes, said] of [
      // The step the mistyped name left behind is not said to be unreached:
      // which step was meant is not known.
      ["zla.story", Buffer.from(small.replace("*map 2 2", "*map 2 2\n*bogus 1").replace("*option 2 wychodzisz", "*option 2 nigdzie")),
       ["17:1: unknown keyword '*bogus'", "47:11: there is no step named 'nigdzie'"]],
      // Saved as Windows-1250: its "ł" is one byte, 0xb3, as `--check` reads it.
      ["cp1250.story", Buffer.concat([Buffer.from("*title Szko"), Buffer.from([0xb3]), Buffer.from("a\n")]),
       ["1:12: this is not UTF-8 text; save the story as UTF-8"]],
    ]) {
      const story = join(dir, name);
      writeFileSync(story, bytes);
      const made = bundle(story, join(dir, "out"));
      assert.equal(made.status, 1, name);
      assert.deepEqual(made.stderr.trim().split("\n"), said.map((line) => `${story}:${line}`));
      assert.ok(!existsSync(join(dir, "out")), `${name} left a site`);
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test("the example story's page: its title, its game, its own kept game, and no accessibility violation", async () => {
  const { page, context, seen } = await open(`${server.url}mala-szkola/site/`);
  try {
    assert.equal(await page.title(), "Mała szkoła");
    assert.equal(await page.locator("h1").innerText(), "Mała szkoła");
    const manifest = JSON.parse(readFileSync(join(root, "mala-szkola", "site", "manifest.webmanifest"), "utf8"));
    assert.equal(manifest.name, "Mała szkoła");
    assert.equal(manifest.short_name, "Mała szkoła");
    await waitFor(page, "Witaj w małej szkole!");
    await send(page, "1");
    await waitFor(page, "1. Ścisły");
    await send(page, "1");
    await waitFor(page, "Wchodzisz do małej szkoły; pachnie kredą.");
    await waitFor(page, "Gdzie chcesz isc?");
    const axe = await page.addScriptTag({ path: axePath }).then(() => page.evaluate(() => window.axe.run(document)));
    assert.deepEqual(axe.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(", ")}`), []);
    await send(page, "EAST");
    await waitFor(page, "Pani od polskiego pyta o ortografię: „ó” czy „u”?");
    // Its game is kept, under its own key: never the game's own.
    await page.waitForFunction(() => Object.keys(localStorage).some((k) => /^szkolne-rpg-[0-9a-f]{8}$/.test(k)), null,
                               { timeout: 8000 });
    assert.ok(!(await keys(page)).includes("szkolne-rpg"), "the story's game went under the game's own key");
    assert.deepEqual(seen.errors, []);
  } finally {
    await context.close();
  }
});

test("an English story's page speaks English: its lang, its controls, its compass keys, its notices, and no accessibility violation", async () => {
  const { page, context, seen } = await open(`${server.url}small-school/site/`);
  try {
    assert.equal(await page.evaluate(() => document.documentElement.lang), "en");
    const manifest = JSON.parse(readFileSync(join(root, "small-school", "site", "manifest.webmanifest"), "utf8"));
    assert.equal(manifest.lang, "en");
    assert.equal(manifest.description, "Welcome to the small school!");
    assert.match(await page.locator("header").ariaSnapshot(), /combobox "Text speed"[\s\S]*option "Normal"[\s\S]*button "New game"/);
    assert.match(await page.locator("#prompt").ariaSnapshot(), /textbox "Your answer"/);
    assert.deepEqual(await page.evaluate(() => [document.getElementById("transcript").getAttribute("aria-label"), document.getElementById("keys").getAttribute("aria-label"),
                                                document.getElementById("ended").textContent.replace(/\s+/g, " ").trim(),
                                                document.getElementById("failed").textContent.replace(/\s+/g, " ").trim()]),
                     ["The game so far", "Movement and choice buttons", "The end. Play again",
                      "The game could not be loaded. Check the connection and try again. The game could not be started. Try again"]);
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll("#keys button")].slice(0, 4)
      .map((b) => `${b.dataset.line}=${b.textContent}`)), ["North=North", "South=South", "East=East", "West=West"]);
    await waitFor(page, "1. Start the game!");
    await send(page, "1");
    await waitFor(page, "Choose your class!");
    await send(page, "1");
    await waitFor(page, "Where to?");
    const axe = await page.addScriptTag({ path: axePath }).then(() => page.evaluate(() => window.axe.run(document)));
    assert.deepEqual(axe.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(", ")}`), []);
    // The compass key sends the story's word, which the game walks by.
    await page.evaluate(() => document.querySelector('#keys [data-line="East"]').click());
    await waitFor(page, "Mr Sums counts to three and starts.");
    // His duel asks: a whole line typed as the answer, on the text keyboard.
    await waitFor(page, "Question 1:\nWhat is six times seven?");
    await page.waitForFunction(() => document.getElementById("line").inputMode === "text", null, { timeout: 5000 });
    await send(page, "42");
    await waitFor(page, "Right!\nSix sevens are forty-two.");
    // The kept game's notice, in English, naming the page's own button.
    await page.waitForFunction(() => Object.keys(localStorage).some((k) => /^szkolne-rpg-[0-9a-f]{8}$/.test(k)), null, { timeout: 8000 });
    await page.reload();
    await page.waitForFunction(() => document.getElementById("notice").textContent !== "", null, { timeout: 8000 });
    assert.equal(await page.textContent("#notice"), "Saved game loaded. A new game from the start: the New game button");
    assert.deepEqual(seen.errors, []);
  } finally {
    await context.close();
  }
});

test("on a phone, a question is answered with the soft keyboard's text and its Enter", async () => {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true,
                                             deviceScaleFactor: 3 });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.addInitScript(defineVisibleText);
  await page.addInitScript(() => localStorage.setItem("szkolne-rpg-tempo", "instant"));
  try {
    await page.goto(`${server.url}small-school/site/`);
    await waitFor(page, "1. Start the game!");
    // A phone's keyboard sends what is typed as input events and Enter as a key.
    const answer = async (line) => {
      await page.tap("#line");
      await page.keyboard.insertText(line);
      await page.keyboard.press("Enter");
    };
    await answer("1");
    await waitFor(page, "Choose your class!");
    await answer("1");
    await waitFor(page, "Where to?");
    await page.tap('#keys [data-line="East"]');
    await waitFor(page, "What is six times seven?");
    assert.equal(await page.getAttribute("#line", "inputmode"), "text", "an answer is typed as text");
    await answer("41");
    await waitFor(page, "Wrong.\nThe answer: 42");
    await waitFor(page, "Question 2:\nWhat is six times seven?");
    await answer(" 42 ");
    await waitFor(page, "Right!");
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test("two stories on one host keep two games and two offline copies, apart from each other and from the game's own", async () => {
  const context = await browser.newContext();
  try {
    const kept = {};
    for (const name of ["mala-szkola", "wrogi", "own"]) {
      const page = await context.newPage();
      await page.addInitScript(defineVisibleText);
      await page.addInitScript(() => localStorage.setItem("szkolne-rpg-tempo", "instant"));
      await page.goto(`${server.url}${name}/site/`);
      await send(page, "1");  // the class menu: a change, which is kept
      kept[name] = await page.evaluate(() => szkolneKept);
      await page.waitForFunction((key) => localStorage.getItem(key)?.includes("activity=klasa"), kept[name], { timeout: 8000 });
      // Its offline copy: the last site to take over its worker drops no other site's cache.
      await page.evaluate(async () => {
        await navigator.serviceWorker.ready;
        if (!navigator.serviceWorker.controller) {
          await new Promise((r) => navigator.serviceWorker.addEventListener("controllerchange", r, { once: true }));
        }
      });
      await page.close();
    }
    assert.equal(kept.own, "szkolne-rpg");
    assert.equal(new Set(Object.values(kept)).size, 3, `keys: ${JSON.stringify(kept)}`);
    const page = await context.newPage();
    await page.goto(`${server.url}mala-szkola/site/`);
    const all = await keys(page);
    for (const key of Object.values(kept)) assert.ok(all.includes(key), `${key} not kept: ${all}`);
    const caches = await page.evaluate(() => caches.keys());
    for (const key of Object.values(kept)) {
      assert.equal(caches.filter((c) => new RegExp(`^${key}-[0-9a-f]{16}$`).test(c)).length, 1, `${key}'s cache: ${caches}`);
    }
  } finally {
    await context.close();
  }
});

test("a hostile story's texts reach the page as text: nothing in it runs, loads or changes the page", async () => {
  const site = join(root, "wrogi", "site");
  const title = '</title><script>window.pwned=1</script>"},"start_url":"https://evil.example/&amp;<!--';
  const manifest = JSON.parse(readFileSync(join(site, "manifest.webmanifest"), "utf8"));
  assert.equal(manifest.name, title);
  assert.equal(manifest.start_url, "./");
  const single = pathToFileURL(join(root, "wrogi", "szkolne-rpg.html")).href;
  for (const [where, url] of [["the site", `${server.url}wrogi/site/`], ["the single file", single]]) {
    const { page, context, seen } = await open(url);
    try {
      assert.equal(await page.title(), title, where);
      assert.equal(await page.locator("h1").innerText(), title, where);
      await waitFor(page, '<img src=x onerror="window.pwned=2"> & <b>pogrubione</b> </script><script>window.pwned=3</script>');
      await send(page, "3");
      await waitFor(page, '<iframe src="https://evil.example/"></iframe> ]]> --> \\u003c');
      await page.keyboard.press("x");
      await send(page, "1");
      await waitFor(page, '1. <svg onload="window.pwned=4">');
      await send(page, "1");
      await waitFor(page, '"}; window.pwned=6; //');
      await waitFor(page, "Gdzie chcesz isc?");
      await send(page, "EAST");
      await waitFor(page, "<script>window.pwned=7</script>");
      assert.equal(await page.evaluate(() => window.pwned), undefined, `${where}: the story ran code`);
      assert.deepEqual(seen.dialogs, [], where);
      const markup = await page.evaluate(() => document.querySelectorAll("img, iframe, svg, b, a, link[rel=stylesheet], style:not(head style)").length);
      assert.equal(markup, 0, `${where}: the story put markup in the page`);
      const own = (r) => r.startsWith(`${server.url}wrogi/site/`) || r === single || r.startsWith("data:");
      assert.ok(seen.requests.every(own), `${where} fetched: ${seen.requests}`);
      assert.deepEqual(seen.errors, [], where);
    } finally {
      await context.close();
    }
  }
});

test("a page whose story cannot be read back says the game did not start, and shows no game", async () => {
  // The page's story comes packed by the build; a story file in its place (or
  // a pack of another version) is a broken page.
  const html = readFileSync(join(root, "mala-szkola", "site", "index.html"), "utf8");
  const line = /const szkolneStory = \{ own: false, text: ("[^\n]*") \};/.exec(html);
  assert.ok(line, "the page carries no story");
  const pack = JSON.parse(line[1]);
  const version = /^szkolne-story-pack (\d+) /.exec(pack);
  assert.ok(version, `the page's story is no pack: ${pack.slice(0, 40)}`);
  const otherVersion = pack.replace(version[0], `szkolne-story-pack ${Number(version[1]) + 1} `);
  for (const [name, text] of [["plik", "*title Zła\n*welcome Witaj\n"], ["inna-wersja", otherVersion]]) {
    const dir = join(root, "zla", name);
    mkdirSync(dir, { recursive: true });
    writeFileSync(join(dir, "index.html"), html.replace(line[0],
      () => `const szkolneStory = { own: false, text: ${JSON.stringify(text).replace(/</g, "\\u003c")} };`));
    const { page, context, seen } = await open(`${server.url}zla/${name}/`);
    try {
      await page.waitForSelector("#failed-start", { state: "visible", timeout: 8000 });
      assert.equal(await page.evaluate(() => window.visibleText()), "", `${name}: the built menu stayed`);
      assert.ok(await page.locator("#line").isHidden(), `${name}: the input line stayed`);
      const axe = await page.addScriptTag({ path: axePath }).then(() => page.evaluate(() => window.axe.run(document)));
      assert.deepEqual(axe.violations.map((v) => v.id), []);
      assert.deepEqual(seen.errors, []);
    } finally {
      await context.close();
    }
  }
});

test("Firefox plays the example story's page", async () => {
  const engine = await firefox();
  try {
    const tab = await engine.open(`${server.url}mala-szkola/site/`);
    await tab.run(() => localStorage.setItem("szkolne-rpg-tempo", "instant"));
    await tab.reload();
    const until = async (text) => {
      const end = Date.now() + 8000;
      while (!(await tab.text()).includes(text)) {
        if (Date.now() > end) assert.fail(`"${text}" never showed in Firefox:\n${await tab.text()}`);
        await new Promise((r) => { setTimeout(r, 50); });
      }
    };
    assert.equal(await tab.run(() => document.title), "Mała szkoła");
    await until("Witaj w małej szkole!");
    await tab.send("1");
    await until("2. Humanista");
    await tab.send("2");
    await until("Wchodzisz do małej szkoły; pachnie kredą.");
    await until("Gdzie chcesz isc?");
    await tab.send("NORTH");
    await until("Pan od matematyki liczy do trzech i rusza.");
    assert.match(await tab.run(() => Object.keys(localStorage).join(" ")), /\bszkolne-rpg-[0-9a-f]{8}\b/);
    await tab.close();
  } finally {
    await engine.close();
  }
});
