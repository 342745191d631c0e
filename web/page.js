// The page around the game: the terminal, the keys the game reads, the buttons, play again, the kept game.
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

// What the game asks of its storage (see BrowserStorage): answers are strings, or null.
function keptGameStorage(claim) {
  return (what, arg) => {
    try {
      switch (what) {
        case "claim": return claim;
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

// Keys typed but not yet read by the game, as UTF-8 bytes. A flood past this
// is dropped, as a terminal's own buffer would.
const maxQueued = 65536;

async function start(SzkolneRpg) {
  const term = new Terminal({ convertEol: true, cursorBlink: true, scrollback: 1000,
                              fontFamily: "monospace", fontSize: 16 });
  const fit = new FitAddon.FitAddon();
  term.loadAddon(fit);
  term.open(document.getElementById("terminal"));
  fit.fit();
  window.addEventListener("resize", () => fit.fit());

  const encoder = new TextEncoder();
  let queued = [];
  let wake = null; // resolves a read that waits for keys

  function type(text) {
    const bytes = encoder.encode(text);
    for (const b of bytes) if (queued.length < maxQueued) queued.push(b);
    if (wake) wake();
  }
  term.onData(type);

  function take(cap) {
    const n = Math.min(cap, queued.length);
    return Uint8Array.from(queued.splice(0, n));
  }

  // What the benchmark reads, if it asked: when each write reached the screen, and what it was.
  const trace = window.szkolneTrace;

  const touch = navigator.maxTouchPoints > 0 || "ontouchstart" in window;
  if (touch) document.body.classList.add("touch");
  fit.fit();
  for (const button of document.querySelectorAll("#keys button")) {
    button.addEventListener("click", () => {
      type(button.dataset.keys);
      if (!touch) term.focus();
    });
  }

  const notice = document.getElementById("notice");
  const claim = await claimKeptGame();
  // "Nowa gra": a fresh world, after asking while a kept game exists. The page
  // starts again with ?nowa, which the first game takes and drops.
  const fresh = new URLSearchParams(location.search).has("nowa");
  if (fresh) history.replaceState(null, "", location.pathname + location.hash);
  document.getElementById("new-game").addEventListener("click", () => {
    let kept = null;
    try { kept = localStorage.getItem(keptKey); } catch { /* nothing kept here */ }
    if (kept !== null && !confirm("Zacząć nową grę? Zapisana gra zostanie zastąpiona.")) return;
    location.search = "?nowa";
  });

  const module = {
    szkolne: {
      storage: keptGameStorage(claim),
      notice(text) {
        notice.textContent = text;
        notice.hidden = false;
      },
      output(bytes) {
        if (trace) {
          const text = new TextDecoder().decode(bytes);
          term.write(bytes, () => trace.push([performance.now(), text]));
        } else {
          term.write(bytes);
        }
      },
      columns() { return term.cols; },
      keys(cap, timeout) {
        if (queued.length) return Promise.resolve(take(cap));
        return new Promise((resolve) => {
          let timer = null;
          wake = () => {
            wake = null;
            if (timer !== null) clearTimeout(timer);
            resolve(take(cap));
          };
          if (timeout >= 0) timer = setTimeout(() => { wake = null; resolve(take(cap)); }, timeout);
        });
      },
    },
  };

  const ended = document.getElementById("ended");
  const again = document.getElementById("again");

  SzkolneRpg(module).then(async (game) => {
    for (let first = true; ; first = false) {
      term.focus();
      await game.ccall("szkolne_play", "number", ["number"], [first && fresh ? 1 : 0], { async: true });
      ended.hidden = false;
      again.focus();
      await new Promise((resolve) => { again.onclick = resolve; });
      ended.hidden = true;
      queued = [];
      term.reset(); // a fresh screen, scrollback and all
    }
  });
}
