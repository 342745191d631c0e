// The page around the game: its transcript and input line, the touch buttons, the kept game, play again.
"use strict";

// The kept game: one localStorage key, the same record as on a terminal.
// Each story has its own (the page names it: szkolneKept, in index.html,
// with the story's id its records carry), and the keys earlier versions kept
// its game under, whose game the page takes over when the game finds it is
// this story's.
const { key: keptKey, earlier: keptBefore } = szkolneKept;

// Whether this page may keep the game. The Web Lock on the kept game, held
// while the page keeps it, decides; but the browser takes tens of
// milliseconds to answer (several times that on a slow phone), and the first
// screen should not wait for it. So the page that keeps the game also leaves
// a mark (openKey) and renews it: a page that finds no mark is alone, the
// usual case, and starts at once as the keeper, its writes held back until
// the lock agrees; one that finds a mark (another tab's, or a crashed one's)
// waits for the lock. Should two pages open in the same instant, the lock
// tells the later one, which from then on keeps nothing and says why at its
// next write.
//
// Without Web Locks (a page served over plain http, an older browser), or
// when the lock request throws, fails or does not answer in time (a page in
// another site's frame), the mark alone decides: its heartbeat goes stale
// when its page is gone; a page takes a mark that is missing or stale, reads
// it back a moment later (of two pages writing at once, one mark stands),
// and checks before every write that no other page has marked or written
// since. A page leaving (pagehide) gives up its mark and lock, and one that
// comes back from the back/forward cache asks again before it writes.
const openKey = keptKey + ".open";
const beatMs = 2000;      // how often the keeper renews its mark
const staleMs = 6000;     // a mark this old belongs to a page that is gone
const lockWaitMs = 5000;  // a lock request that has not answered by then never will
const readBackMs = 150;   // how long a page that took the mark waits to see it stand
// What the page tells the game, in the story's language (szkolneWords, which
// the build writes into the page).
const says = szkolneWords;
const noStorage = says.page_no_storage;

// Who keeps the game, one state at a time:
//   alone         no mark was found: plays as the keeper, its writes held until the lock or its mark agrees
//   asking        waits for the lock, or for its mark to stand, its writes held (a mark was found, or
//                 the page left, and may come back from the back/forward cache)
//   keeperByLock  holds the lock, and renews its mark for the pages that cannot ask the lock
//   keeperByMark  no lock to be had: renews its mark, which decides
//   lost          another page keeps the game: this one keeps nothing, from now on
//   cannotKeep    the page's storage is out of reach
// and what moves it: the lock's answer (lockGranted, lockRefused, lockSilent:
// none to be had), the mark (markFound: another page's, live, or any other
// page's over the keeper's; markStale: none or a stale one, which the page
// takes; markOurs: read back as its own), storage (another page wrote the
// mark or the record), pagehide, and pageshow from the back/forward cache.
// An event a state does not name changes nothing.
const waiting = { lockGranted: "keeperByLock", lockRefused: "lost", markFound: "lost", markOurs: "keeperByMark",
                  storage: "lost", pagehide: "asking" };
const keeperMoves = {
  alone: { ...waiting, lockSilent: "alone", markStale: "alone" },
  asking: { ...waiting, lockSilent: "asking", markStale: "asking", pageshow: "asking" },
  keeperByLock: { markFound: "lost", storage: "lost", pagehide: "asking" },
  keeperByMark: { markFound: "lost", storage: "lost", pagehide: "asking" },
  lost: {},
  cannotKeep: {},
};

class KeptGame {
  constructor() {
    this.token = `${Date.now()}-${Math.random()}`;
    this.held = null;         // the newest record written before this page may keep it
    this.seen = undefined;    // the record this page's game stands on, once it has loaded or written one
    this.taken = null;        // an earlier key whose game this page's game goes on from: dropped once kept here
    this.round = 0;           // each asking is one; answers to an older one are ignored
    this.release = null;      // lets go of the lock this page holds
    this.beating = null;
    let marked;
    try {
      marked = this.readMark();  // a page whose storage is blocked cannot even read
    } catch {
      this.state = "cannotKeep";
      this.claimed = Promise.resolve();
      return;
    }
    // Without locks a mark that has gone stale is a crashed page's: as good
    // as none. With them, any mark makes the page wait for the lock.
    const alone = marked === null || (!navigator.locks?.request && Date.now() - marked.beat > staleMs);
    this.state = alone ? "alone" : "asking";
    this.claimed = alone ? Promise.resolve() : new Promise((resolve) => { this.settled = resolve; });
    addEventListener("storage", (e) => {
      try {
        if (e.key === keptKey || (e.key === openKey && this.othersMark())) this.on("storage");
      } catch { /* storage gone: told at the next write */ }
    });
    addEventListener("pagehide", () => this.on("pagehide"));
    addEventListener("pageshow", (e) => { if (e.persisted) this.on("pageshow"); });
    this.askWhoKeeps();
  }

  // Every change of who keeps the game, and what it does.
  on(event) {
    const next = keeperMoves[this.state][event];
    if (next === undefined) return;
    this.state = next;
    try {
      if (event === "lockSilent") this.askMark();
      else if (event === "markStale") this.takeMark();
      else if (event === "pageshow") this.askWhoKeeps();
      else if (event === "pagehide") this.letGo();
      if (next === "lost") {
        this.held = null;
        this.letGo();
      } else if (next === "keeperByLock" || next === "keeperByMark") {
        this.keep();
      }
    } catch { /* storage gone or full: told at the next write */ }
    if (this.state !== "asking") this.settled?.();
  }

  // The mark: "token beat" (the beat in ms since 1970), or null.
  readMark() {
    const text = localStorage.getItem(openKey);
    if (text === null) return null;
    const [id, beat] = text.split(" ");
    return { id, beat: Number(beat) || 0 };
  }

  writeMark() { localStorage.setItem(openKey, `${this.token} ${Date.now()}`); }

  othersMark() {
    const mark = this.readMark();
    return mark !== null && mark.id !== this.token;
  }

  // Asks the lock, or where there is none to be had, the mark.
  askWhoKeeps() {
    const round = ++this.round;
    let answered = false;
    const answer = (event) => {
      if (answered || round !== this.round) return;
      answered = true;
      this.on(event);
    };
    if (!navigator.locks?.request) {
      answer("lockSilent");
      return;
    }
    setTimeout(() => answer("lockSilent"), lockWaitMs);
    try {
      navigator.locks.request(keptKey, { ifAvailable: true }, (lock) => {
        answer(lock ? "lockGranted" : "lockRefused");
        // Held until the page goes or lets go; a late grant is let go at once.
        if (!lock || round !== this.round || this.state !== "keeperByLock") return undefined;
        return new Promise((resolve) => { this.release = resolve; });
      }).catch(() => answer("lockSilent"));
    } catch {
      answer("lockSilent");
    }
  }

  // Without the lock: another page's live mark says it keeps the game; a
  // missing or stale one is taken.
  askMark() {
    let mark;
    try {
      mark = this.readMark();
    } catch {
      this.on("markFound");
      return;
    }
    const live = mark !== null && mark.id !== this.token && Date.now() - mark.beat <= staleMs;
    this.on(live ? "markFound" : "markStale");
  }

  takeMark() {
    const round = this.round;
    try {
      this.writeMark();
    } catch {
      this.on("markFound");
      return;
    }
    setTimeout(() => {
      if (round !== this.round) return;
      let ours = false;
      try { ours = this.readMark()?.id === this.token; } catch { /* not ours, then */ }
      this.on(ours ? "markOurs" : "markFound");
    }, readBackMs);
  }

  // Another page wrote the record since this page's game loaded or wrote it
  // (while this one sat in the back/forward cache, say): its game is newer.
  moved() {
    return this.seen !== undefined && localStorage.getItem(keptKey) !== this.seen;
  }

  // Becomes the keeper: the mark goes up, what was held back is written, and the beat starts.
  keep() {
    if (this.moved()) {
      this.on("storage");
      return;
    }
    this.writeMark();
    if (this.held !== null) this.write(this.held);
    this.held = null;
    this.beating ??= setInterval(() => {
      try {
        if (this.othersMark()) this.on("markFound");
        else this.writeMark();
      } catch { /* the mark goes stale; told at the next write */ }
    }, beatMs);
  }

  // Stops keeping: the beat, the mark and the lock go, and any answer still to come is ignored.
  letGo() {
    ++this.round;
    clearInterval(this.beating);
    this.beating = null;
    this.release?.();
    this.release = null;
    if (this.readMark()?.id === this.token) localStorage.removeItem(openKey);
  }

  write(record) {
    localStorage.setItem(keptKey, record);
    this.seen = record;
    if (this.taken !== null) localStorage.removeItem(this.taken);
    this.taken = null;
  }

  // What the game asks of its storage (see BrowserStorage): answers are
  // strings, or null.
  ask(what, arg) {
    try {
      switch (what) {
        case "claim":
          if (this.state === "cannotKeep") return `unavailable:${noStorage}`;
          return this.state === "lost" ? "elsewhere" : "ours";
        case "load":
          this.seen = localStorage.getItem(keptKey);
          return this.seen;
        case "earlier": {
          const key = keptBefore[Number(arg)];
          return key === undefined ? null : localStorage.getItem(key) ?? "";
        }
        case "take":
          this.taken = keptBefore[Number(arg)];
          return "";
        case "store":
          if (this.state === "cannotKeep") return noStorage;
          if (this.state === "keeperByLock" || this.state === "keeperByMark") {
            if (this.othersMark()) this.on("markFound");
            else if (this.moved()) this.on("storage");
          }
          if (this.state === "lost") return says.page_elsewhere;
          if (this.state === "alone" || this.state === "asking") this.held = arg;
          else this.write(arg);
          return "ok";
        case "hint":
          return says.page_fresh_hint;
        case "story":
          return szkolneKept.story;
        case "set_aside": {
          if (this.state === "lost" || this.state === "cannotKeep") return "";
          // Never over another one set aside.
          const stamp = new Date().toISOString().replace(/[-:]/g, "").replace("T", "-").slice(0, 15);
          let name = `${keptKey}.bad-${stamp}`;
          for (let n = 2; localStorage.getItem(name) !== null; ++n) name = `${keptKey}.bad-${stamp}-${n}`;
          localStorage.setItem(name, localStorage.getItem(keptKey) ?? "");
          localStorage.removeItem(keptKey);
          this.seen = null;
          return name;
        }
      }
    } catch {
      return what === "store" ? says.page_storage_full : null;
    }
    return null;
  }
}

// The text speed, the player's choice on this device, kept apart from the
// game. Each speed is named once, by its option in the page's control: the
// option's place is the number the game knows it by (see game.js), its value
// the name kept for the next visits.
const speedKey = "szkolne-rpg-tempo";

// The page's parts, once it has been read (start).
let ui = null;

// What the game asks of the page (see game.js). Each wait of the game now
// played can be cut short (leave): "New game" ends that game there.
const leftBehind = new Error("the game was left for a new one");
let leave = null;
const cutShort = (promise) => new Promise((resolve, reject) => {
  leave = () => reject(leftBehind);
  promise.then(resolve);
});
const gamePage = {
  speed: () => ui.speed.selectedIndex,
  output(text) { ui.transcript.write(text); },
  clear() { ui.transcript.clear(); },
  readLine(number) {
    ui.transcript.settle();
    return cutShort(ui.input.readLine(number)).then((line) => {
      ui.transcript.add(line, "answer");
      return line;
    });
  },
  waitKey() {
    ui.transcript.settle();
    return cutShort(ui.input.waitKey());
  },
  storage: (what, arg) => keptGame.ask(what, arg),
  notice(text) {
    ui.notice.textContent = text;  // the region stood empty in the page: a reader hears it filled
  },
  sleep(ms) {
    ui.transcript.opened();
    return cutShort(new Promise((resolve) => { setTimeout(resolve, ms); }));
  },
  now: () => performance.now(),
  seed: () => crypto.getRandomValues(new Uint32Array(1))[0],
  story: () => szkolneStory,
};
// The game now played (each in a wasm instance of its own), null before the first.
let playing = null;

// Asked while the page is drawn: the lock's answer is usually in by the time
// the game starts.
const keptGame = new KeptGame();

// Called by the page's last script. The page stands drawn with the game's
// first screen in it; the game itself starts just after that frame is shown
// (play), so that it never holds it up. Lines typed and sent before then
// wait in the input's queue.
function start() {
  const $ = (id) => document.getElementById(id);
  const transcript = new Transcript($("transcript"), document.querySelector("main"), true);
  const input = new Input($("line"), { relay: $("relay") });
  const field = $("line");
  const speed = $("speed");
  ui = { $, transcript, input, field, speed, notice: $("notice") };

  sendingButtons(document.querySelectorAll("#keys button"), input);
  $("retry").addEventListener("click", () => location.reload());
  // Takes effect from the next line, and stays for the next visits.
  try { speed.value = localStorage.getItem(speedKey); } catch { /* the default */ }
  if (speed.selectedIndex < 0) speed.selectedIndex = 0;
  speed.addEventListener("change", () => {
    try { localStorage.setItem(speedKey, speed.value); } catch { /* for this visit only */ }
  });
  // "New game": at once, or after asking in the page while a game is kept.
  const asking = $("confirm-new");
  const ask = (shown) => {
    asking.hidden = !shown;
    if (shown) $("confirm-yes").focus();
  };
  $("new-game").addEventListener("click", () => {
    let kept = null;
    try { kept = localStorage.getItem(keptKey); } catch { /* nothing kept here */ }
    if (kept === null) newGame();
    else ask(true);
  });
  $("confirm-yes").addEventListener("click", () => {
    ask(false);
    newGame();
  });
  $("confirm-no").addEventListener("click", () => {
    ask(false);
    field.focus();
  });
  asking.addEventListener("keydown", (e) => { if (e.key === "Escape") $("confirm-no").click(); });
  // Focusing a text field sets up its editing, which would hold up the first
  // frame too.
  afterNextPaint(() => {
    field.focus();
    play();
  });
}

// The game, compiled on the spot (its code came in the page), or in the
// background by an engine that will not compile it on the spot (some limit
// the size of a compile on the main thread); then one game after another.
// What fails is said: code that never came whole as the network's fault,
// code that does not run (or came damaged: a page read in another charset)
// as the game's.
let gameCode = null;
async function play() {
  const codeCame = typeof szkolneCode === "string";
  const run = {};
  playing = run;
  let game = null;
  try {
    if (codeCame) gameCode = szkolneCodeBytes(szkolneCode);
  } catch (e) {
    console.error("szkolne-rpg: the game's code came damaged:", e);
  }
  if (gameCode) game = await startGame();
  await keptGame.claimed;
  if (!game) {
    ui.transcript.drop();
    failed(codeCame ? "start" : "load");
    return;
  }
  games(run, game, false);
}

// A game in a wasm instance of its own, or null where it does not start.
async function startGame() {
  try {
    return szkolneGame(gameCode, gamePage);
  } catch (refused) {
    return szkolneGameLater(gameCode, gamePage).catch((e) => {
      console.error("szkolne-rpg: the game does not start:", e, "(compiled on the spot:", refused, ")");
      return null;
    });
  }
}

// "New game": the game played so far is left where it stands, and a fresh
// one starts over whatever is kept, in the same page (a class site's frame
// may not be navigated, nor show a dialog).
async function newGame() {
  const { $, transcript, field } = ui;
  if (!gameCode || !$("failed").hidden) return;
  const run = {};
  playing = run;
  leave?.();
  afresh();
  transcript.drop();
  ui.notice.textContent = "";
  field.focus();
  const game = await startGame();
  if (playing !== run) return;
  if (game) games(run, game, true);
  else failed("start");
}

function failed(why) {
  const { $ } = ui;
  $("failed-load").hidden = why !== "load";
  $("failed-start").hidden = why === "load";
  $("failed").hidden = false;
  $("prompt").hidden = true;
  $("retry").focus();
  // A broken build is never kept for good: the worker looks for a new one now.
  try {
    navigator.serviceWorker?.getRegistration?.().then((r) => r?.update()).catch(() => {});
  } catch { /* no worker here (a frame of scripts alone may not even ask) */ }
}

// One game after another (play again), the first `fresh` (over the kept
// game), until one fails or is left for a new one.
async function games(run, game, fresh) {
  const { $, transcript, field } = ui;
  // The story comes packed by the build, which checked it: one this game
  // cannot read back is a broken page, like a wasm that does not start.
  if (game.story(true).title === null) {
    transcript.drop();
    failed("start");
    return;
  }
  if (!fresh) afterFirstScreen(registerWorker);  // the offline copy is fetched once the first game is up, not before
  const ended = $("ended");
  const again = $("again");
  for (let first = true; ; first = false) {
    const played = game.play(first && fresh);  // the game writes up to its first wait at once
    if (!first) field.focus();
    try {
      await played;
    } catch (e) {
      if (e === leftBehind) return;
      console.error("szkolne-rpg: the game stopped short:", e);
      transcript.opened();
      failed("start");
      return;
    }
    if (playing !== run) return;
    $("prompt").hidden = true;
    ended.hidden = false;
    again.focus();
    await new Promise((resolve) => { again.onclick = resolve; });
    if (playing !== run) return;
    afresh();
    transcript.clear();
  }
}

// The page as a new game finds it: no end bar, the input line empty and nothing waiting in it.
function afresh() {
  ui.$("ended").hidden = true;
  ui.$("prompt").hidden = false;
  ui.input.reset();
  ui.field.value = "";
}

// Runs `task` just after the next frame has been shown.
function afterNextPaint(task) {
  requestAnimationFrame(() => setTimeout(task));
}

// Runs `task` once the first screen has been shown and the page is idle, so
// that it never competes with showing it.
function afterFirstScreen(task) {
  requestAnimationFrame(() => {
    if ("requestIdleCallback" in window) requestIdleCallback(task, { timeout: 2000 });
    else setTimeout(task, 500);
  });
}

// Offline: the site's files kept by a service worker, where the page is
// served (the page alone, szkolneWorker null, has none: a file opened from
// disk has nothing to keep, and one on a server must not take whatever
// worker stands beside it). In a frame of scripts alone even asking throws.
function registerWorker() {
  try {
    if (!szkolneWorker || !("serviceWorker" in navigator) || !location.protocol.startsWith("http")) return;
    navigator.serviceWorker.register(szkolneWorker).catch(() => { /* it plays online all the same */ });
  } catch { /* it plays online all the same */ }
}
