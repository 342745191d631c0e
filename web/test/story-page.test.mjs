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
import { defineVisibleText, launchChromium } from "./drivers/chromium.mjs";
import { firefox } from "./drivers/engines.mjs";
import { serve } from "../build/serve.mjs";

const build = resolve(process.env.SZKOLNE_WEB_BUILD ?? "build-web");
const source = resolve(process.env.SZKOLNE_WEB_SOURCE ?? join(import.meta.dirname, ".."));
const stories = join(source, "test", "stories");
const axePath = createRequire(import.meta.url).resolve("axe-core/axe.min.js");

// Lays out `story` into `out` (its site/ and single file), in English; the bundle's status and what it said.
function bundle(story, out) {
  return spawnSync(process.execPath, [join(source, "build", "bundle.mjs"), build, story, out],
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
    await page.waitForFunction(() => Object.keys(localStorage).some((k) => /^szkolne-rpg-[0-9a-f]{32}$/.test(k)), null,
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
    await page.waitForFunction(() => Object.keys(localStorage).some((k) => /^szkolne-rpg-[0-9a-f]{32}$/.test(k)), null, { timeout: 8000 });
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
      kept[name] = await page.evaluate(() => szkolneKept.key);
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

// The 32-bit FNV-1a of earlier versions' keys, from `h` on, and undone back to it.
const fnvPrime = 16777619;
const oldHash = (text, h = 2166136261) => {
  for (const byte of Buffer.from(text)) h = Math.imul(h ^ byte, fnvPrime) >>> 0;
  return h;
};
const undoOldHash = (text, h) => {
  let inverse = fnvPrime;
  for (let i = 0; i < 5; ++i) inverse = Math.imul(inverse, 2 - Math.imul(fnvPrime, inverse));
  for (const byte of Buffer.from(text).reverse()) h = (Math.imul(h, inverse) ^ byte) >>> 0;
  return h;
};
// What earlier keys hashed besides the title: a line break, the map's size, and each place by its cell.
const oldMapPart = (columns, rows, places) => `\n${columns} ${rows}` +
  places.toSorted((a, b) => a.y - b.y || a.x - b.x).map((p) => `\n${p.x} ${p.y} ${p.name}`).join("");
// A title of `prefix` and six letters whose earlier key, with `mapPart`, is `target`'s: met in the middle.
function collidingTitle(prefix, mapPart, target) {
  const letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const threes = [];
  for (const a of letters) for (const b of letters) for (const c of letters) threes.push(a + b + c);
  const from = oldHash(prefix), to = undoOldHash(mapPart, target);
  const forward = new Map(threes.map((w) => [oldHash(w, from), w]));
  for (const w of threes) {
    const first = forward.get(undoOldHash(w, to));
    if (first !== undefined) return prefix + first + w;
  }
  return null;
}
// CRC-32, as a record's checksum counts it.
const crc32 = (text) => {
  let crc = 0xffffffff;
  for (const byte of Buffer.from(text)) {
    crc ^= byte;
    for (let k = 0; k < 8; ++k) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return (crc ^ 0xffffffff) >>> 0;
};

test("two stories whose earlier keys collide keep a game each on one origin, and neither touches the other's", async () => {
  // Ours has its teacher at 1 2; theirs an empty room there, its teacher at 2 2.
  const school = (title, ours) => `*title ${title}\n*welcome Witaj w ${ours ? "naszej" : "ich"} szkole!\n*about\nO grze\n` +
    "*class Uczen\n*health 20\n*damage 4\n*map 2 2\n*start 1 1\n*place 1 1 Hol\n*place 2 1 Gabinet\n*locked\nKoniec.\n*end\n" +
    (ours ? "*place 1 2 Sala\n*teacher\n*health 1\n*damage 2\nPani Kowalska!\n"
          : "*place 2 2 Sala\n*teacher\n*health 1\n*damage 2\nPan Nowak!\n*place 1 2 Pusta sala\n");
  const cells = (ours) => [{ x: 1, y: 1, name: "Hol" }, { x: 2, y: 1, name: "Gabinet" },
    ...(ours ? [{ x: 1, y: 2, name: "Sala" }] : [{ x: 2, y: 2, name: "Sala" }, { x: 1, y: 2, name: "Pusta sala" }])];
  const target = oldHash("Nasza szkola" + oldMapPart(2, 2, cells(true)));
  const theirTitle = collidingTitle("Quiz ", oldMapPart(2, 2, cells(false)), target);
  assert.ok(theirTitle, "no colliding title");
  const earlierKey = `szkolne-rpg-${target.toString(16).padStart(8, "0")}`;
  for (const [name, text] of [["nasza", school("Nasza szkola", true)], ["ich", school(theirTitle, false)]]) {
    writeFileSync(join(root, `${name}.story`), text);
    const made = bundle(join(root, `${name}.story`), join(root, name));
    assert.equal(made.status, 0, made.stderr);
    const html = readFileSync(join(root, name, "site", "index.html"), "utf8");
    const kept = JSON.parse(/const szkolneKept = (\{[^\n]*\});/.exec(html)[1]);
    assert.deepEqual(kept.earlier, [earlierKey], `${name}: its earlier key`);
    assert.match(kept.story, /^[0-9a-f]{32}$/);
    assert.equal(kept.key, `szkolne-rpg-${kept.story}`);
  }
  // Our game as the version before kept it under the shared key: Sala's duel under way, which theirs cannot play.
  let duel = "szkolne-rpg=1\nactivity=fight\nplayer_code=0\ncommand=1\nodpowiedz=0\nwalka1=0\nwejsciex=0\nruch=NORTH\n" +
    "hp=20\ndmg=4\nfhp=0\nfdmg=0\nexp=0\nnexp=100\nlvl=1\nehp=1\nedmg=2\nfedmg=0\nx=1\ny=2\n";
  duel += `checksum=${crc32(duel).toString(16).padStart(8, "0")}\n`;

  const context = await browser.newContext();
  try {
    // A page of the story `name`, once `key` holds `record` (put there from a page of the origin that is no game).
    writeFileSync(join(root, "blank.html"), "<!doctype html><title>blank</title>");
    const visit = async (name, key, record) => {
      const page = await context.newPage();
      await page.addInitScript(defineVisibleText);
      await page.addInitScript(() => localStorage.setItem("szkolne-rpg-tempo", "instant"));
      if (key !== undefined) {
        await page.goto(`${server.url}blank.html`);
        await page.evaluate(([k, r]) => localStorage.setItem(k, r), [key, record]);
      }
      await page.goto(`${server.url}${name}/site/`);
      return page;
    };
    const first = await visit("ich", earlierKey, duel);
    await waitFor(first, "Witaj w ich szkole!");
    await send(first, "1");
    const theirs = await first.evaluate(() => szkolneKept.key);
    await first.waitForFunction((key) => localStorage.getItem(key)?.includes("activity=klasa"), theirs, { timeout: 8000 });
    assert.equal(await first.evaluate((key) => localStorage.getItem(key), earlierKey), duel, "theirs took our game");
    await first.close();

    const ours = await visit("nasza");
    await waitFor(ours, "Rozpoczyna sie pojedynek!");
    await ours.waitForFunction(() => document.getElementById("notice").textContent.startsWith("Wczytano"), null, { timeout: 8000 });
    const ourKey = await ours.evaluate(() => szkolneKept.key);
    await ours.waitForFunction((key) => localStorage.getItem(key)?.startsWith("szkolne-rpg=2\n"), ourKey, { timeout: 8000 });
    assert.equal(await ours.evaluate((key) => localStorage.getItem(key), earlierKey), null, "the earlier key stayed");
    const theirRecord = await ours.evaluate((key) => localStorage.getItem(key), theirs);
    assert.match(theirRecord, /activity=klasa/);
    await ours.close();

    // Their game where ours is kept: left as it is, and ours plays without keeping.
    const misplaced = await visit("nasza", ourKey, theirRecord);
    await misplaced.waitForFunction(() => document.getElementById("notice").textContent !== "", null, { timeout: 8000 });
    assert.equal(await misplaced.textContent("#notice"),
                 "Zapisana tu gra należy do innej historii; grasz bez zapisywania.");
    await waitFor(misplaced, "Witaj w naszej szkole!");
    await send(misplaced, "1");
    await waitFor(misplaced, "1. Uczen");
    const all = await keys(misplaced);
    assert.equal(await misplaced.evaluate((key) => localStorage.getItem(key), ourKey), theirRecord);
    assert.ok(!all.some((k) => k.includes(".bad-")), `set aside: ${all}`);
  } finally {
    await context.close();
  }
});

test("a hostile story's texts reach the page as text: nothing in it runs, loads or changes the page", async () => {
  const site = join(root, "wrogi", "site");
  const title = '</title><script>window.pwned=1</script>"},"start_url":"https://evil.example/&amp;<!-- const szkolneWords = {};';
  const manifest = JSON.parse(readFileSync(join(site, "manifest.webmanifest"), "utf8"));
  assert.equal(manifest.name, title);
  assert.equal(manifest.start_url, "./");
  const single = pathToFileURL(join(root, "wrogi", "szkolne-rpg.html")).href;
  for (const [where, url] of [["the site", `${server.url}wrogi/site/`], ["the single file", single]]) {
    const { page, context, seen } = await open(url);
    try {
      assert.equal(await page.title(), title, where);
      assert.equal(await page.locator("h1").innerText(), title, where);
      // The page's words stand in their place, whatever the title holds.
      assert.equal(await page.evaluate(() => szkolneWords.page_no_storage), "pamięć przeglądarki jest niedostępna", where);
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
    assert.match(await tab.run(() => Object.keys(localStorage).join(" ")), /\bszkolne-rpg-[0-9a-f]{32}\b/);
    await tab.close();
  } finally {
    await engine.close();
  }
});
