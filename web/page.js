// The page around the game: its transcript and input line, the touch buttons, the kept game, play again.
"use strict";

// The kept game: one localStorage key, the same record as on a terminal.
const keptKey = "szkolne-rpg";

// Whether this page may keep the game: "ours" once it holds the Web Lock for
// its whole life, "elsewhere" when another tab holds it, "unavailable:why"
// when the page's storage cannot be used (private mode, disabled, blocked).
async function claimKeptGame() {
  try {
    const probe = keptKey + ".probe";
    localStorage.setItem(probe, "1");
    localStorage.removeItem(probe);
  } catch {
    return "unavailable:pamiec przegladarki jest niedostepna";
  }
  if (!navigator.locks) return "ours";  // no Web Locks here: one tab is all we can tell
  return new Promise((resolve) => {
    navigator.locks.request(keptKey, { ifAvailable: true }, (lock) => {
      if (!lock) {
        resolve("elsewhere");
        return undefined;
      }
      resolve("ours");
      return new Promise(() => {});  // held until the page goes
    });
  });
}

// What the game asks of its storage (see BrowserStorage): answers are strings,
// or null. `claim()` gives the page's claim, known by the time the game asks.
function keptGameStorage(claim) {
  return (what, arg) => {
    try {
      switch (what) {
        case "claim": return claim();
        case "load": return localStorage.getItem(keptKey);
        case "store":
          localStorage.setItem(keptKey, arg);
          return "ok";
        case "set_aside": {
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
      return what === "store" ? "brak miejsca w pamieci przegladarki" : null;
    }
    return null;
  };
}

// The transcript: finished lines are elements of the log, read once, whole,
// by a screen reader; the line still being typed stands apart, hidden from
// it, so the typewriter's letters are never read one by one.
class Transcript {
  constructor(log, scroller) {
    this.log = log;
    this.scroller = scroller;
    this.current = null;
    this.trace = window.szkolneTrace;  // the benchmark's, when it asks: when each write was shown
  }

  write(text) {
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

  // Keeps the newest line in sight, once a frame: measuring the page on every
  // letter would lay it out again for each one.
  follow() {
    if (this.following) return;
    this.following = true;
    const s = this.scroller;
    const wasAtBottom = s.scrollHeight - s.scrollTop - s.clientHeight < 40 || !this.measured;
    this.measured = true;
    requestAnimationFrame(() => {
      this.following = false;
      if (wasAtBottom) s.scrollTop = s.scrollHeight;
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
    if (this.current) this.finish();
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
    this.log.replaceChildren();
    this.current = null;
    if (this.trace) this.trace.push([performance.now(), "\f"]);
  }
}

// The input line: lines sent with Enter wait in a queue until the game reads
// them, as keys typed ahead do on a terminal.
class Input {
  constructor(form, field) {
    this.form = form;
    this.field = field;
    this.queued = [];
    this.waiting = null;  // resolves the read or key wait that waits
    this.keyWait = false;
    form.addEventListener("submit", (e) => {
      e.preventDefault();
      this.send(field.value);
      field.value = "";
    });
    // While the game waits for one key, that key is the wait's, not the field's.
    const takeKey = (e) => {
      if (!this.keyWait) return;
      e.preventDefault();
      this.endKeyWait();
    };
    document.addEventListener("keydown", (e) => {
      if (e.isComposing || ["Shift", "Control", "Alt", "Meta", "CapsLock"].includes(e.key)) return;
      takeKey(e);
    }, true);
    field.addEventListener("beforeinput", takeKey);
    document.addEventListener("pointerdown", (e) => {
      if (this.keyWait && !e.target.closest("button")) takeKey(e);
    });
  }

  send(line) {
    this.queued.push(line);
    if (this.waiting && !this.keyWait) this.waiting();
  }

  async readLine(number) {
    this.field.inputMode = number ? "numeric" : "text";
    while (!this.queued.length) await new Promise((resolve) => { this.waiting = resolve; });
    this.waiting = null;
    return this.queued.shift();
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

async function start() {
  const $ = (id) => document.getElementById(id);
  const transcript = new Transcript($("transcript"), document.querySelector("main"));
  const input = new Input($("prompt"), $("line"));
  const field = $("line");
  const notice = $("notice");
  let loaded = false;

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
      $("prompt").requestSubmit();
    });
  }

  const failed = () => {
    $("loading")?.remove();
    $("failed").hidden = false;
    $("prompt").hidden = true;
    $("retry").focus();
  };
  $("retry").addEventListener("click", () => location.reload());
  if (typeof SzkolneRpg !== "function") {
    failed();
    return;
  }

  let claim = "unavailable:brak odpowiedzi strony";
  // "Nowa gra": a fresh world, after asking while a kept game exists. The page
  // starts again with ?nowa, which the first game takes and drops.
  const fresh = new URLSearchParams(location.search).has("nowa");
  if (fresh) history.replaceState(null, "", location.pathname + location.hash);
  $("new-game").addEventListener("click", () => {
    let kept = null;
    try { kept = localStorage.getItem(keptKey); } catch { /* nothing kept here */ }
    if (kept !== null && !confirm("Zacząć nową grę? Zapisana gra zostanie zastąpiona.")) return;
    location.search = "?nowa";
  });

  const module = {
    szkolne: {
      output(text) {
        if (!loaded) {
          loaded = true;
          $("loading")?.remove();
          registerWorker();  // the offline copy is fetched once the menu is up, not before
        }
        transcript.write(text);
      },
      clear() { transcript.clear(); },
      readLine(number) {
        transcript.settle();
        return input.readLine(number).then((line) => {
          transcript.answer(line);
          return line;
        });
      },
      waitKey() {
        transcript.settle();
        return input.waitKey();
      },
      storage: keptGameStorage(() => claim),
      notice(text) {
        notice.textContent = text;
        notice.hidden = false;
      },
    },
    onAbort: failed,
  };

  // The kept game's claim and the game's compiling, side by side.
  let game;
  try {
    [claim, game] = await Promise.all([claiming, SzkolneRpg(module)]);
  } catch {
    failed();
    return;
  }
  const ended = $("ended");
  const again = $("again");
  for (let first = true; ; first = false) {
    field.focus();
    await game.ccall("szkolne_play", "number", ["number"], [first && fresh ? 1 : 0], { async: true });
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

// Asked at once, while the page's scripts still load.
const claiming = claimKeptGame();
document.addEventListener("DOMContentLoaded", start);

// Offline: the site's files kept by a service worker, where the page is
// served (a file opened from disk has nothing to keep).
function registerWorker() {
  if (!("serviceWorker" in navigator) || !location.protocol.startsWith("http")) return;
  navigator.serviceWorker.register("sw.js").catch(() => { /* it plays online all the same */ });
}
