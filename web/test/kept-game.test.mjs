// Who keeps the game (web/page/page.js's KeptGame), under Node: pages of one
// browser sharing a fake localStorage, Web Locks and clock, driven through
// the events that move a page's keeper state, one table row a story.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import vm from "node:vm";

// The page's script as written (ctest names it; beside the tests' folder otherwise).
const pageSource = readFileSync(process.env.SZKOLNE_PAGE_JS ?? join(import.meta.dirname, "..", "page", "page.js"), "utf8");
const keptKey = "szkolne-rpg";
const openKey = "szkolne-rpg.open";
const keptBefore = ["szkolne-rpg-0badc0de"];  // a key an earlier version kept the game under
const lockWaitMs = 5000;
const readBackMs = 150;
const staleMs = 6000;
// What the page tells the game, as its build writes them for a Polish story.
const says = {
  page_no_storage: "pamięć przeglądarki jest niedostępna",
  page_storage_full: "brak miejsca w pamięci przeglądarki",
  page_elsewhere: "gra jest otwarta w innym oknie",
  page_fresh_hint: "przycisk Nowa gra",
  page_new_game_confirm: "Zacząć nową grę?",
};

// Lets promise callbacks and queued storage events run.
const settle = () => new Promise((resolve) => { setImmediate(resolve); });

// One browser: its clock (timers run only when it is moved on), its Web
// Locks (answering at once as a browser does, or, `manual`, when the test
// says), and its localStorage, whose writes reach the other pages as storage
// events, held for a page in the back/forward cache until it is back.
class Browser {
  constructor({ locks = "auto" } = {}) {
    this.now = 1.8e12;
    this.timers = [];
    this.nextTimer = 1;
    this.items = new Map();
    this.pages = [];
    this.locks = locks === null ? null : { mode: locks, holder: null, pending: [] };
  }

  timer(fn, ms, every) {
    const id = this.nextTimer++;
    this.timers.push({ id, at: this.now + ms, fn, every });
    return id;
  }

  // Moves the clock on by `ms`, running every timer that falls due.
  async advance(ms) {
    const end = this.now + ms;
    for (;;) {
      const due = this.timers.filter((t) => t.at <= end).sort((a, b) => a.at - b.at)[0];
      if (!due) break;
      this.now = due.at;
      if (due.every) due.at += due.every;
      else this.timers.splice(this.timers.indexOf(due), 1);
      due.fn();
      await settle();
    }
    this.now = end;
  }

  // A page's view of the storage; `blocked` throws as a private window's may.
  storage(page, blocked) {
    const browser = this;
    const check = () => { if (blocked) throw new Error("SecurityError"); };
    return {
      getItem(key) { check(); return browser.items.get(key) ?? null; },
      setItem(key, value) { check(); browser.write(page, key, String(value)); },
      removeItem(key) { check(); browser.write(page, key, null); },
    };
  }

  write(writer, key, value) {
    const oldValue = this.items.get(key) ?? null;
    if (value === null) this.items.delete(key);
    else this.items.set(key, value);
    for (const page of this.pages) {
      if (page === writer) continue;
      const event = { key, oldValue, newValue: value };
      if (page.cached) page.missed.push(event);
      else queueMicrotask(() => page.fire("storage", event));
    }
  }

  // The Web Locks of one page: ifAvailable requests, as page.js makes them.
  lockManager(page) {
    const locks = this.locks;
    return {
      request: (name, options, callback) => new Promise((resolve, reject) => {
        const request = { page, callback, resolve, reject };
        if (locks.mode === "auto") queueMicrotask(() => this.answerLock(request, locks.holder ? "refused" : "granted"));
        else locks.pending.push(request);
      }),
    };
  }

  // The browser's answer to the oldest request still waiting for one.
  answerLock(request = this.locks.pending.shift(), how) {
    if (how === "rejects") {
      request.reject(new Error("SecurityError"));
      return;
    }
    const kept = request.callback(how === "granted" ? { name: keptKey } : null);
    if (how === "granted" && kept !== undefined) {
      this.locks.holder = request.page;
      kept.then(() => { if (this.locks.holder === request.page) this.locks.holder = null; });
    }
    Promise.resolve(kept).then(request.resolve);
  }

  // A page of the game as it starts: its KeptGame has looked for the mark.
  open({ blocked = false } = {}) {
    const listeners = {};
    const page = {
      cached: false,
      missed: [],
      fire: (type, event) => { for (const listener of listeners[type] ?? []) listener(event); },
    };
    const clock = this;
    const context = vm.createContext({
      console, URLSearchParams, szkolneKept: { key: keptKey, story: "0123456789abcdef0123456789abcdef", earlier: keptBefore },
      szkolneWords: says,
      location: { search: "", pathname: "/", hash: "" },
      history: { replaceState() {} },
      localStorage: this.storage(page, blocked),
      navigator: this.locks ? { locks: this.lockManager(page) } : {},
      addEventListener: (type, listener) => { (listeners[type] ??= []).push(listener); },
      setTimeout: (fn, ms) => this.timer(fn, ms),
      setInterval: (fn, ms) => this.timer(fn, ms, ms),
      clearTimeout: (id) => { this.timers = this.timers.filter((t) => t.id !== id); },
      clearInterval: (id) => { this.timers = this.timers.filter((t) => t.id !== id); },
      Date: class extends Date { static now() { return clock.now; } },
    });
    vm.runInContext(pageSource, context);
    page.kept = vm.runInContext("keptGame", context);
    // Into the back/forward cache, and back: its storage events come after.
    page.hide = () => {
      page.fire("pagehide", { persisted: true });
      page.cached = true;
    };
    page.show = () => {
      page.cached = false;
      page.fire("pageshow", { persisted: true });
      for (const event of page.missed.splice(0)) queueMicrotask(() => page.fire("storage", event));
    };
    page.store = (record) => page.kept.ask("store", record);
    this.pages.push(page);
    return page;
  }

  mark() { return this.items.get(openKey) ?? null; }
}

// Another page's writes, as this page sees them.
const other = { id: "another-page" };

// How each event of the table comes about.
const events = {
  "lock granted": (b) => b.answerLock(undefined, "granted"),
  "lock refused": (b) => b.answerLock(undefined, "refused"),
  "lock rejects": (b) => b.answerLock(undefined, "rejects"),
  "lock silent": (b) => b.advance(lockWaitMs),
  "mark read back": (b) => b.advance(readBackMs),
  // Another page leaves its live mark; the storage event comes, or is lost.
  "storage: another mark": (b) => b.write(other, openKey, `${other.id} ${b.now}`),
  "another mark, unseen": (b) => b.items.set(openKey, `${other.id} ${b.now}`),
  "storage: another record": (b) => b.write(other, keptKey, "another page's game"),
  "another record, unseen": (b) => b.items.set(keptKey, "another page's game"),
  "the game stores": (b, page) => assert.match(page.store(`a game at ${b.now}`), new RegExp(`^ok$|${says.page_elsewhere}`)),
  "pagehide": (b, page) => page.hide(),
  "pageshow": (b, page) => page.show(),
};

// [the story, the browser, the mark found on opening, then each event and
// the state it leads to; the first is the state on opening].
const marks = { none: null, live: (b) => `${other.id} ${b.now - 1000}`, stale: (b) => `${other.id} ${b.now - staleMs - 1}` };
const table = [
  ["no mark, the lock granted", "manual", "none", ["alone", ["lock granted", "keeperByLock"]]],
  ["no mark, the lock refused: opened in the same instant as another", "manual", "none",
    ["alone", ["lock refused", "lost"]]],
  ["no mark, the lock silent: the mark taken and read back", "manual", "none",
    ["alone", ["lock silent", "alone"], ["mark read back", "keeperByMark"]]],
  ["no mark, the lock request rejected", "manual", "none",
    ["alone", ["lock rejects", "alone"], ["mark read back", "keeperByMark"]]],
  ["without Web Locks, no mark", null, "none", ["alone", ["mark read back", "keeperByMark"]]],
  ["without Web Locks, a stale mark: a crashed page's", null, "stale", ["alone", ["mark read back", "keeperByMark"]]],
  ["without Web Locks, a live mark: another page keeps", null, "live", ["lost"]],
  ["a live mark, and the lock granted (the mark a crashed page's)", "manual", "live",
    ["asking", ["lock granted", "keeperByLock"]]],
  ["a live mark, and the lock silent", "manual", "live", ["asking", ["lock silent", "lost"]]],
  ["a mark, and a storage event while the lock is asked", "manual", "stale",
    ["asking", ["storage: another record", "lost"]]],
  ["two pages take the mark at once, and the other's stands", null, "none",
    ["alone", ["another mark, unseen", "alone"], ["mark read back", "lost"]]],
  ["a keeper by lock finds another page's mark", "manual", "none",
    ["alone", ["lock granted", "keeperByLock"], ["storage: another mark", "lost"]]],
  ["a keeper by mark finds another page's mark", null, "none",
    ["alone", ["mark read back", "keeperByMark"], ["storage: another mark", "lost"]]],
  ["a keeper by mark finds another page's mark at its next write, its storage event lost", null, "none",
    ["alone", ["mark read back", "keeperByMark"], ["another mark, unseen", "keeperByMark"], ["the game stores", "lost"]]],
  ["a keeper leaves and comes back from the cache, alone", "manual", "none",
    ["alone", ["lock granted", "keeperByLock"], ["pagehide", "asking"], ["pageshow", "asking"],
     ["lock granted", "keeperByLock"]]],
  ["a keeper by mark comes back from the cache while another page keeps", null, "none",
    ["alone", ["mark read back", "keeperByMark"], ["pagehide", "asking"], ["another mark, unseen", "asking"],
     ["pageshow", "lost"]]],
  ["a keeper comes back from the cache after another page kept a newer game and left", null, "none",
    ["alone", ["mark read back", "keeperByMark"], ["the game stores", "keeperByMark"], ["pagehide", "asking"],
     ["another record, unseen", "asking"], ["pageshow", "asking"], ["mark read back", "lost"]]],
  ["a page alone leaves before the lock answers: that answer is ignored, the next decides", "manual", "none",
    ["alone", ["pagehide", "asking"], ["lock granted", "asking"], ["pageshow", "asking"], ["lock granted", "keeperByLock"]]],
  ["a page that lost stays lost", "manual", "none",
    ["alone", ["lock refused", "lost"], ["pagehide", "lost"], ["pageshow", "lost"], ["mark read back", "lost"]]],
];

test("each event moves a page's keeper state as it should", async () => {
  for (const [story, locks, found, [opened, ...steps]] of table) {
    const browser = new Browser({ locks });
    if (marks[found]) browser.items.set(openKey, marks[found](browser));
    const page = browser.open();
    await settle();
    assert.equal(page.kept.state, opened, `${story}: on opening`);
    for (const [event, state] of steps) {
      await events[event](browser, page);
      await settle();
      assert.equal(page.kept.state, state, `${story}: after ${event}`);
    }
  }
});

test("with its storage blocked a page cannot keep, whatever comes", async () => {
  const browser = new Browser();
  const page = browser.open({ blocked: true });
  for (const event of ["pagehide", "pageshow", "storage: another mark"]) {
    await events[event](browser, page);
    await settle();
    assert.equal(page.kept.state, "cannotKeep", `after ${event}`);
  }
  assert.equal(page.kept.ask("claim"), `unavailable:${says.page_no_storage}`);
  assert.equal(page.store("a game"), says.page_no_storage);
  // Where a new game is started, named for the notice of a kept game loaded.
  assert.equal(page.kept.ask("hint"), says.page_fresh_hint);
});

test("what a page writes before it may keep is held, then written or dropped", async () => {
  for (const [answer, state, record] of [["granted", "keeperByLock", "held back"], ["refused", "lost", null]]) {
    const browser = new Browser({ locks: "manual" });
    const page = browser.open();
    assert.equal(page.store("held back"), "ok");
    assert.equal(browser.items.get(keptKey), undefined, "written before the lock answered");
    browser.answerLock(undefined, answer);
    await settle();
    assert.equal(page.kept.state, state);
    assert.equal(browser.items.get(keptKey) ?? null, record);
    assert.equal(page.kept.ask("claim"), state === "lost" ? "elsewhere" : "ours");
  }
});

// The game asks for what earlier versions kept under their keys, and takes
// over the one it finds is this story's: that key goes once the game is kept
// under the page's own (held back with it, and dropped with it when another
// page keeps the game); a key not taken is never touched.
test("a game kept under an earlier key is handed to the game, and that key dropped once kept under the page's own", async () => {
  for (const [answer, taken] of [["granted", true], ["refused", true], ["granted", false]]) {
    const browser = new Browser({ locks: "manual" });
    browser.items.set(keptBefore[0], "an earlier game");
    const page = browser.open();
    assert.equal(page.kept.ask("load"), null);
    assert.equal(page.kept.ask("earlier", "0"), "an earlier game");
    assert.equal(page.kept.ask("earlier", "1"), null, "past the last earlier key");
    if (taken) page.kept.ask("take", "0");
    assert.equal(page.store("its game now"), "ok");
    assert.equal(browser.items.get(keptBefore[0]), "an earlier game", "dropped before the game was kept");
    browser.answerLock(undefined, answer);
    await settle();
    const kept = answer === "granted";
    assert.equal(browser.items.get(keptKey) ?? null, kept ? "its game now" : null);
    assert.equal(browser.items.get(keptBefore[0]) ?? null, kept && taken ? null : "an earlier game", `${answer}, taken: ${taken}`);
  }
  const empty = new Browser().open();
  assert.equal(empty.kept.ask("earlier", "0"), "", "an earlier key with nothing under it");
  // Whose game the records say they are: the story's id, as the build wrote it.
  assert.equal(empty.kept.ask("story"), "0123456789abcdef0123456789abcdef");
});

test("a keeper with the lock renews its mark, so a page whose lock request fails never keeps too", async () => {
  const browser = new Browser();
  const first = browser.open();
  await settle();
  assert.equal(first.kept.state, "keeperByLock");
  await browser.advance(3 * staleMs);
  const beat = Number(browser.mark().split(" ")[1]);
  assert.ok(browser.now - beat <= 2000, `the mark is ${browser.now - beat} ms old`);
  // The second page's request fails: the mark decides.
  browser.locks.mode = "manual";
  const second = browser.open();
  assert.equal(second.kept.state, "asking");
  browser.answerLock(undefined, "rejects");
  await settle();
  assert.equal(second.kept.state, "lost");
  assert.equal(first.kept.state, "keeperByLock");
});

test("a page leaving gives up its mark and lock, and the next page keeps", async () => {
  const browser = new Browser();
  const first = browser.open();
  await settle();
  assert.equal(browser.locks.holder, first);
  first.hide();
  await settle();
  assert.deepEqual([browser.mark(), browser.locks.holder], [null, null]);
  const second = browser.open();
  await settle();
  assert.equal(second.kept.state, "keeperByLock");
  assert.equal(second.store("the second page's game"), "ok");
  // The first comes back: the second keeps it, and the first never writes.
  first.show();
  await settle();
  assert.deepEqual([first.kept.state, second.kept.state], ["lost", "keeperByLock"]);
  assert.equal(first.store("the first page's older game"), says.page_elsewhere);
  assert.equal(browser.items.get(keptKey), "the second page's game");
  assert.equal(browser.locks.holder, second);
});

// As a player found it on a school's plain-http server: play in one tab, go
// elsewhere in it, play a few turns in a second tab, press Back in the first.
test("without Web Locks, a page back from the cache leaves the keeping to the page that keeps", async () => {
  const browser = new Browser({ locks: null });
  const first = browser.open();
  await browser.advance(readBackMs);
  assert.equal(first.store("the first page's game"), "ok");
  first.hide();
  const second = browser.open();
  await browser.advance(readBackMs);
  assert.equal(second.kept.state, "keeperByMark");
  for (const turn of [1, 2, 3]) {
    await browser.advance(1000);
    assert.equal(second.store(`the second page's game, turn ${turn}`), "ok");
  }
  first.show();
  await browser.advance(3 * staleMs);  // the missed events come, the beats go on
  assert.deepEqual([first.kept.state, second.kept.state], ["lost", "keeperByMark"]);
  assert.equal(first.store("the first page's older game"), says.page_elsewhere);
  assert.equal(browser.items.get(keptKey), "the second page's game, turn 3");
  assert.equal(second.store("the second page's game, turn 4"), "ok");
  assert.equal(browser.items.get(keptKey), "the second page's game, turn 4");
});
