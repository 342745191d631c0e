// The page around the game: the terminal, the keys the game reads, the buttons, play again.
"use strict";

// Keys typed but not yet read by the game, as UTF-8 bytes. A flood past this
// is dropped, as a terminal's own buffer would.
const maxQueued = 65536;

function start(SzkolneRpg) {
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

  const module = {
    szkolne: {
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
    for (;;) {
      term.focus();
      await game.ccall("szkolne_play", "number", [], [], { async: true });
      ended.hidden = false;
      again.focus();
      await new Promise((resolve) => { again.onclick = resolve; });
      ended.hidden = true;
      queued = [];
      term.reset(); // a fresh screen, scrollback and all
    }
  });
}
