// The page around the game: its transcript and input line, the touch buttons, the kept game, play again.
"use strict";

// The kept game: one localStorage key, the same record as on a terminal.
const keptKey = "szkolne-rpg";

// Whether this page may keep the game. The Web Lock on the kept game, held
// for the page's whole life, decides; but the browser takes tens of
// milliseconds to answer (several times that on a slow phone), and the first
// screen should not wait for it. So a page that holds the lock also leaves a
// mark (openKey) while it lives: a page that finds no mark is alone, the
// usual case, and starts at once as the keeper, its writes held back until
// the lock agrees; one that finds a mark (another tab's, or a crashed one's)
// waits for the lock. Should two pages open in the same instant, the lock
// tells the later one, which from then on keeps nothing and says why at its
// next write.
//
// Without Web Locks (a page served over plain http, an older browser), or
// when the lock request throws, fails or does not answer in time (a page in
// another site's frame), the mark alone decides: it carries a heartbeat, so a
// crashed page's mark goes stale; a page takes a mark that is missing or
// stale, reads it back a moment later (of two pages writing at once, one
// mark stands), and checks it is still its own before every write.
const openKey = keptKey + ".open";
const beatMs = 2000;      // how often a keeper without a lock renews its mark
const staleMs = 6000;     // a mark this old belongs to a page that is gone
const lockWaitMs = 5000;  // a lock request that has not answered by then never will

class KeptGame {
  constructor() {
    this.claim = "unavailable:brak odpowiedzi strony";  // what the game is told
    this.lock = null;  // the answer, once it comes: "ours" or "elsewhere"
    this.held = null;  // a record written before the answer
    this.token = `${Date.now()}-${Math.random()}`;
    this.byMark = false;  // no lock: the mark decides
    let marked;
    try {
      marked = this.readMark();  // a page whose storage is blocked cannot even read
    } catch {
      this.claim = "unavailable:pamięć przeglądarki jest niedostępna";
      this.claimed = Promise.resolve(this.claim);
      return;
    }
    const answered = this.askLock().then((answer) => answer ?? this.askMark());
    answered.then((answer) => this.answered(answer));
    // Without locks a mark that has gone stale is a crashed page's: as good
    // as none. (With them, a keeper's mark is not renewed: any mark makes
    // the page wait for the lock.)
    const alone = marked === null || (!navigator.locks?.request && Date.now() - marked.beat > staleMs);
    if (alone) {
      this.claim = "ours";
      this.claimed = Promise.resolve(this.claim);
    } else {
      this.claimed = answered.then((claim) => (this.claim = claim));
    }
  }

  // The mark: "token beat" (the beat in ms since 1970), or null.
  readMark() {
    const text = localStorage.getItem(openKey);
    if (text === null) return null;
    const [id, beat] = text.split(" ");
    return { id, beat: Number(beat) || 0 };
  }

  writeMark() { localStorage.setItem(openKey, `${this.token} ${Date.now()}`); }

  // The Web Lock's answer, or null where there is none to be had.
  askLock() {
    if (!navigator.locks?.request) return Promise.resolve(null);
    return new Promise((resolve) => {
      setTimeout(() => resolve(null), lockWaitMs);
      try {
        navigator.locks.request(keptKey, { ifAvailable: true }, (lock) => {
          resolve(lock ? "ours" : "elsewhere");
          return lock ? new Promise(() => {}) : undefined;  // held until the page goes
        }).catch(() => resolve(null));
      } catch {
        resolve(null);
      }
    });
  }

  // Without a lock: the mark, taken where it is missing or stale, and read back.
  askMark() {
    this.byMark = true;
    return new Promise((resolve) => {
      try {
        const mark = this.readMark();
        if (mark !== null && mark.id !== this.token && Date.now() - mark.beat <= staleMs) {
          resolve("elsewhere");
          return;
        }
        this.writeMark();
      } catch {
        resolve("elsewhere");
        return;
      }
      setTimeout(() => {
        try {
          resolve(this.readMark()?.id === this.token ? "ours" : "elsewhere");
        } catch {
          resolve("elsewhere");
        }
      }, 150);
    });
  }

  // Another page has the mark now (ours went stale while this page slept):
  // from here on this page keeps nothing.
  stillOurs() {
    if (!this.byMark || this.lock !== "ours") return true;
    if (this.readMark()?.id === this.token) return true;
    this.lost();
    return false;
  }

  lost() {
    this.lock = "elsewhere";
    this.claim = "elsewhere";
    clearInterval(this.beating);
  }

  answered(answer) {
    this.lock = answer;
    if (answer !== "ours") {
      // Every later game of this page plays without the other page's game.
      this.claim = "elsewhere";
      this.held = null;
      return;
    }
    try {
      this.writeMark();
      if (this.held !== null) localStorage.setItem(keptKey, this.held);
    } catch { /* told at the next write */ }
    this.held = null;
    if (this.byMark) {
      this.beating = setInterval(() => {
        try {
          if (this.stillOurs()) this.writeMark();
        } catch { /* the mark goes stale; told at the next write */ }
      }, beatMs);
      addEventListener("storage", (e) => {
        if (e.key === openKey && this.lock === "ours" && !e.newValue?.startsWith(this.token)) this.lost();
      });
    }
    addEventListener("pagehide", () => {
      try {
        if (this.readMark()?.id === this.token) localStorage.removeItem(openKey);
      } catch { /* the mark stays; the next page asks the lock, or waits for it to go stale */ }
    });
    addEventListener("pageshow", (e) => {
      try {
        if (e.persisted && this.lock === "ours") this.writeMark();
      } catch { /* as above */ }
    });
  }

  // What the game asks of its storage (see BrowserStorage): answers are
  // strings, or null.
  ask(what, arg) {
    try {
      switch (what) {
        case "claim": return this.claim;
        case "load": return localStorage.getItem(keptKey);
        case "store":
          if (this.lock === "elsewhere" || !this.stillOurs()) return "gra jest otwarta w innym oknie";
          if (this.lock === null) this.held = arg;
          else localStorage.setItem(keptKey, arg);
          return "ok";
        case "set_aside": {
          if (this.lock === "elsewhere") return "";
          // Never over another one set aside.
          const stamp = new Date().toISOString().replace(/[-:]/g, "").replace("T", "-").slice(0, 15);
          let name = `${keptKey}.bad-${stamp}`;
          for (let n = 2; localStorage.getItem(name) !== null; ++n) name = `${keptKey}.bad-${stamp}-${n}`;
          localStorage.setItem(name, localStorage.getItem(keptKey) ?? "");
          localStorage.removeItem(keptKey);
          return name;
        }
      }
    } catch {
      return what === "store" ? "brak miejsca w pamięci przeglądarki" : null;
    }
    return null;
  }
}

// The transcript: finished lines are elements of the log, read once, whole,
// by a screen reader; the line still being typed stands apart, hidden from
// it, so the typewriter's letters are never read one by one.
class Transcript {
  constructor(log, scroller) {
    this.log = log;
    this.scroller = scroller;
    this.current = null;
    this.stuck = true;  // the view follows the newest line
    scroller.addEventListener("scroll", () => {
      this.stuck = scroller.scrollHeight - scroller.scrollTop - scroller.clientHeight < 40;
    }, { passive: true });
    this.trace = window.szkolneTrace;  // the benchmark's, when it asks: when each write was shown
    // The page comes with the game's first screen in it (the menu, as the
    // game wrote it when the page was built), shown before the game has
    // started. What the game writes up to its first wait is held, then
    // compared with it: the same lines stay as they stand, so that nothing is
    // drawn or read out twice; others (a kept game going on) take its place.
    this.held = [];
  }

  write(text) {
    if (this.held) {
      this.held.push(text);
      return;
    }
    let start = 0;
    for (let i = text.indexOf("\n"); i >= 0; i = text.indexOf("\n", start)) {
      this.append(text.slice(start, i));
      this.finish();
      start = i + 1;
    }
    this.append(text.slice(start));
    if (this.trace) this.trace.push([performance.now(), text]);
    this.follow();
  }

  // Keeps the newest line in sight, once a frame, unless the player has
  // scrolled back to read: measuring the page on every letter would lay it
  // out again for each one, so whether the view stays at the bottom is learnt
  // from its scroll events (which come when the page is laid out anyway).
  follow() {
    if (this.following) return;
    this.following = true;
    requestAnimationFrame(() => {
      this.following = false;
      if (this.stuck) this.scroller.scrollTop = this.scroller.scrollHeight;
    });
  }

  append(text) {
    if (!text) return;
    if (!this.current) {
      this.current = document.createElement("div");
      this.current.setAttribute("aria-hidden", "true");
      this.log.append(this.current);
    }
    this.current.textContent += text;
  }

  // The line is whole (or the game waits after it): it joins the log.
  finish() {
    if (this.current) {
      this.current.removeAttribute("aria-hidden");
      this.current = null;
    } else {
      this.log.append(document.createElement("div"));  // an empty line
    }
  }

  // Before the game waits: what stands on the unfinished line is read too.
  settle() {
    this.opened();
    if (this.current) this.finish();
  }

  // The game waits for the first time: its first screen is the page's, or
  // is written now.
  opened() {
    const held = this.held;
    if (!held) return;
    this.held = null;
    const lines = held.slice(1).join("").split("\n");
    if (lines.at(-1) === "") lines.pop();
    const built = [...this.log.children].map((line) => line.textContent);
    if (held[0] === "\f" && lines.length === built.length && lines.every((line, i) => line === built[i])) return;
    for (const text of held) {
      if (text === "\f") this.clear();
      else this.write(text);
    }
  }

  // The game never came: the first screen it would have had goes too.
  drop() {
    this.held = null;
    this.clear();
  }

  answer(text) {
    this.settle();
    const line = document.createElement("div");
    line.className = "answer";
    line.textContent = text;
    this.log.append(line);
    this.follow();
  }

  clear() {
    if (this.held) {
      this.held.push("\f");
      return;
    }
    this.log.replaceChildren();
    this.current = null;
    if (this.trace) this.trace.push([performance.now(), "\f"]);
  }
}

// The input line: lines sent with Enter wait in a queue until the game reads
// them, as keys typed ahead do on a terminal.
class Input {
  constructor(form, field, relay) {
    this.form = form;
    this.field = field;
    this.relay = relay;
    this.queued = [];
    this.waiting = null;  // resolves the read or key wait that waits
    this.keyWait = false;
    form.addEventListener("submit", (e) => {
      e.preventDefault();
      this.submit();
    });
    // While the game waits for one key, that key is the wait's, not the field's.
    const takeKey = (e) => {
      if (!this.keyWait) return;
      e.preventDefault();
      this.endKeyWait();
    };
    // A phone's soft keyboard names no key (229, "Unidentified") and sends
    // its text afterwards, by itself or as a composition, which no
    // preventDefault stops: what it puts in the field then is taken out again.
    this.eating = null;  // the field's text before such a key, while its text is still to come
    const eatText = () => {
      if (this.eating === null) this.eating = field.value;
      clearTimeout(this.eatingEnds);
      this.eatingEnds = setTimeout(() => { this.eating = null; }, 1000);
    };
    const restore = () => {
      if (this.eating === null) return;
      field.value = this.eating;
      this.eating = null;
    };
    document.addEventListener("keydown", (e) => {
      if (this.keyWait && (e.key === "Unidentified" || e.keyCode === 229)) {
        this.endKeyWait();
        eatText();
        return;
      }
      if (e.isComposing || ["Shift", "Control", "Alt", "Meta", "CapsLock"].includes(e.key)) return;
      // The browser's own keys (reload, find, Tab, F-keys) stay the browser's.
      if (e.ctrlKey || e.altKey || e.metaKey || e.key === "Tab" || /^F\d+$/.test(e.key)) return;
      takeKey(e);
    }, true);
    field.addEventListener("beforeinput", (e) => {
      if (!this.keyWait) return;
      if (e.cancelable && !e.isComposing) {
        takeKey(e);
        return;
      }
      this.endKeyWait();
      eatText();
    });
    field.addEventListener("compositionstart", () => {
      if (!this.keyWait) return;
      this.endKeyWait();
      eatText();
    });
    field.addEventListener("input", (e) => { if (!e.isComposing) restore(); });
    field.addEventListener("compositionend", () => setTimeout(restore));
    document.addEventListener("pointerdown", (e) => {
      if (this.keyWait && !e.target.closest("button")) takeKey(e);
    });
  }

  // The line in the field, sent as Enter sends it (a button's way: no
  // requestSubmit, which older Safari lacks).
  submit() {
    this.send(this.field.value);
    this.field.value = "";
  }

  send(line) {
    this.queued.push(line);
    if (this.waiting && !this.keyWait) this.waiting();
  }

  async readLine(number) {
    this.setMode(number ? "numeric" : "text");
    while (!this.queued.length) await new Promise((resolve) => { this.waiting = resolve; });
    this.waiting = null;
    return this.queued.shift();
  }

  // The keyboard the line asks for: the number pad or letters. Some phones'
  // keyboards (iOS's) read it only when the field gains the focus, so the
  // focus goes to the relay field and straight back: a move from one text
  // field to another keeps the keyboard up, where a blur would put it away.
  setMode(mode) {
    const field = this.field;
    if (field.inputMode === mode) return;
    field.inputMode = mode;
    if (document.activeElement !== field || !this.relay) return;
    const { selectionStart, selectionEnd, selectionDirection } = field;
    this.relay.focus({ preventScroll: true });
    field.focus({ preventScroll: true });
    field.setSelectionRange(selectionStart, selectionEnd, selectionDirection);
  }

  // One key: one typed ahead (a queued line's first letter, or its Enter),
  // the field's first letter, or the next key or tap.
  waitKey() {
    if (this.queued.length) {
      if (this.queued[0] === "") this.queued.shift();
      else this.queued[0] = this.queued[0].slice(1);
      return Promise.resolve();
    }
    if (this.field.value) {
      this.field.value = this.field.value.slice(1);
      return Promise.resolve();
    }
    this.keyWait = true;
    return new Promise((resolve) => { this.waiting = resolve; });
  }

  endKeyWait() {
    this.keyWait = false;
    const done = this.waiting;
    this.waiting = null;
    if (done) done();
  }

  reset() {
    this.queued = [];
    this.field.value = "";
    this.keyWait = false;
    this.waiting = null;
  }
}

// "Nowa gra": a fresh world, after asking while a kept game exists. The page
// starts again with ?nowa, which the first game takes and drops.
const fresh = new URLSearchParams(location.search).has("nowa");
if (fresh) history.replaceState(null, "", location.pathname + location.hash);

// The text speed, the player's choice on this device: 0 normal (50 ms a
// letter), 1 fast (10 ms), 2 at once. Kept apart from the game.
const speedKey = "szkolne-rpg-tempo";
const speeds = ["normal", "fast", "instant"];
let speed = 0;
try { speed = Math.max(0, speeds.indexOf(localStorage.getItem(speedKey))); } catch { /* the default */ }

// The page's parts, once it has been read (start).
let ui = null;

// What the game asks of the page (see game.js).
const gamePage = {
  speed: () => speed,
  output(text) { ui.transcript.write(text); },
  clear() { ui.transcript.clear(); },
  readLine(number) {
    ui.transcript.settle();
    return ui.input.readLine(number).then((line) => {
      ui.transcript.answer(line);
      return line;
    });
  },
  waitKey() {
    ui.transcript.settle();
    return ui.input.waitKey();
  },
  storage: (what, arg) => keptGame.ask(what, arg),
  notice(text) {
    ui.notice.textContent = text;  // the region stood empty in the page: a reader hears it filled
  },
  sleep(ms) {
    ui.transcript.opened();
    return new Promise((resolve) => { setTimeout(resolve, ms); });
  },
  now: () => performance.now(),
  seed: () => crypto.getRandomValues(new Uint32Array(1))[0],
};

// Asked while the page is drawn: the lock's answer is usually in by the time
// the game starts.
const keptGame = new KeptGame();

// Called by the page's last script. The page stands drawn with the game's
// first screen in it; the game itself starts just after that frame is shown
// (play), so that it never holds it up. Lines typed and sent before then
// wait in the input's queue.
function start() {
  const $ = (id) => document.getElementById(id);
  const transcript = new Transcript($("transcript"), document.querySelector("main"));
  const input = new Input($("prompt"), $("line"), $("relay"));
  const field = $("line");
  ui = { $, transcript, input, field, notice: $("notice") };

  // A button types its word into the line and sends it, without taking the
  // focus: a phone's keyboard stays as it was.
  for (const button of document.querySelectorAll("#keys button")) {
    button.addEventListener("pointerdown", (e) => e.preventDefault());
    button.addEventListener("click", () => {
      if (input.keyWait) {
        input.endKeyWait();
        return;
      }
      if (button.dataset.line !== undefined) field.value = button.dataset.line;
      input.submit();
    });
  }
  $("retry").addEventListener("click", () => location.reload());
  // Takes effect from the next line, and stays for the next visits.
  const speedControl = $("speed");
  speedControl.value = speeds[speed];
  speedControl.addEventListener("change", () => {
    speed = Math.max(0, speeds.indexOf(speedControl.value));
    try { localStorage.setItem(speedKey, speeds[speed]); } catch { /* for this visit only */ }
  });
  $("new-game").addEventListener("click", () => {
    let kept = null;
    try { kept = localStorage.getItem(keptKey); } catch { /* nothing kept here */ }
    if (kept !== null && !confirm("Zacząć nową grę? Zapisana gra zostanie zastąpiona.")) return;
    location.search = "?nowa";
  });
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
// code that does not run as the game's.
async function play() {
  const { $, transcript, input, field } = ui;
  const failed = (why) => {
    $("failed-load").hidden = why !== "load";
    $("failed-start").hidden = why === "load";
    $("failed").hidden = false;
    $("prompt").hidden = true;
    $("retry").focus();
    // A broken build is never kept for good: the worker looks for a new one now.
    navigator.serviceWorker?.getRegistration?.().then((r) => r?.update()).catch(() => {});
  };
  const codeCame = typeof szkolneCode === "string";
  let game = null;
  if (codeCame) {
    const code = szkolneCodeBytes(szkolneCode);
    try {
      game = szkolneGame(code, gamePage);
    } catch (refused) {
      game = await szkolneGameLater(code, gamePage).catch((e) => {
        console.error("szkolne-rpg: the game does not start:", e, "(compiled on the spot:", refused, ")");
        return null;
      });
    }
  }
  await keptGame.claimed;
  if (!game) {
    transcript.drop();
    failed(codeCame ? "start" : "load");
    return;
  }
  const ended = $("ended");
  const again = $("again");
  for (let first = true; ; first = false) {
    const playing = game.play(first && fresh);  // the game writes up to its first wait at once
    if (first) afterFirstScreen(registerWorker);  // the offline copy is fetched once the game is up, not before
    else field.focus();
    try {
      await playing;
    } catch (e) {
      console.error("szkolne-rpg: the game stopped short:", e);
      transcript.opened();
      failed("start");
      return;
    }
    $("prompt").hidden = true;
    ended.hidden = false;
    again.focus();
    await new Promise((resolve) => { again.onclick = resolve; });
    ended.hidden = true;
    $("prompt").hidden = false;
    input.reset();
    transcript.clear();
  }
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
// served (a file opened from disk has nothing to keep).
function registerWorker() {
  if (!("serviceWorker" in navigator) || !location.protocol.startsWith("http")) return;
  navigator.serviceWorker.register("sw.js").catch(() => { /* it plays online all the same */ });
}
