// The balance panel's figures in the check's worker, which loads this after its first check: the studio's wasm built with each duel's exact odds (studio-balance.wasm), over a story that checked clean.
"use strict";

/* global szkolneRuntime */

let balanceGame = null;  // the wasm's exports, fetched and started once
let balanceText = "";
// The panel's playthroughs, always from the same seed, so that its figures
// change only with the story (and the terminal repeats them); fewer than the
// terminal's thousand, which take the wasm most of a second for the game's
// own story, on every clean change.
const balanceRuns = 200;
const balanceSeed = 1;
// The wasm: inside szkolne-studio.html it comes in this script, as base64
// (szkolneBalanceCode, see build/studio.mjs); else from beside the page.
const balanceCode = () => (self.szkolneBalanceCode
  ? Promise.resolve(Uint8Array.from(atob(self.szkolneBalanceCode), (c) => c.charCodeAt(0)))
  : fetch("studio-balance.wasm").then((r) => r.arrayBuffer()));
// A story's duels and its problems as `--check` gives them (in Polish when
// `polish`), or with `plays` its playthroughs, as szkolne_balance gives
// them (see browser_balance.cpp); null when it has errors (or the wasm
// could not be had). `make web STORY=` runs this too, under Node.
async function storyBalance(story, plays, polish) {
  balanceGame ??= balanceCode().then((code) => {
    const runtime = szkolneRuntime({ story: () => ({ text: balanceText, own: false }) });
    const instance = new WebAssembly.Instance(new WebAssembly.Module(code), runtime.imports);
    runtime.start(instance);
    return instance.exports;
  });
  let wasm;
  try {
    wasm = await balanceGame;
  } catch (e) {
    console.error("szkolne-rpg studio: the balance's wasm failed:", e.message);
    balanceGame = null;  // tried again with the next story
    return null;
  }
  balanceText = story;
  const at = wasm.szkolne_balance(plays ? balanceRuns : 0, balanceSeed, polish ? 1 : 0);
  balanceText = "";
  if (!at) return null;
  const bytes = new Uint8Array(wasm.memory.buffer);
  const json = new TextDecoder().decode(bytes.subarray(at, bytes.indexOf(0, at)));
  wasm.free(at);
  return JSON.parse(json);
}
