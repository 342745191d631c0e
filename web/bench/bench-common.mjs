// What the browser benchmarks share: the site beside its floor page, a first
// visit's bytes, the typing pace read from the page's own timestamps, medians
// and table rows.
import { cpSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { serve } from "../build/serve.mjs";

export const menuTitle = "Witaj w grze RPG dziejacej sie w naszej szkole!";

// A copy of the site with, beside it, the floor: a blank page that shows the
// menu's first line at once. Returns the folder and how to remove it.
export function siteWithFloor(build) {
  const root = mkdtempSync(join(tmpdir(), "szkolne-bench-"));
  cpSync(join(build, "site"), root, { recursive: true });
  writeFileSync(join(root, "floor.html"),
    `<!doctype html><html lang="pl"><meta charset="utf-8"><title>floor</title><body><div>${menuTitle}</div></body></html>`);
  return { root, remove: () => rmSync(root, { recursive: true, force: true }) };
}

// A first visit to `path` on a host of its own over `root` (`host`: serve.mjs's
// options), in a fresh context: every byte the host sends, headers and all,
// once `ready` holds in the page (when given), and once the offline worker
// has kept its files and is active.
export async function firstVisit(browser, root, path, { host: options, ready, viewport } = {}) {
  const host = await serve(root, 0, options);
  const context = await browser.newContext({ viewport });
  try {
    const page = await context.newPage();
    await page.goto(host.url + path);
    let atReady = null;
    if (ready) {
      await page.waitForFunction(ready, null, { timeout: 20000 });
      atReady = host.bytesSent();
    }
    await page.evaluate(async () => {
      const worker = (await navigator.serviceWorker.ready).active;
      while (worker.state !== "activated") await new Promise((resolve) => { worker.onstatechange = resolve; });
    });
    return { ready: atReady, withWorker: host.bytesSent() };
  } finally {
    await context.close();
    host.close();
  }
}

// The entrance scene's letters in a page's trace ([ms, text] per write, "\f"
// for a clear): how their time compares with 50 ms each, and the gaps.
export function typingPace(scene) {
  const heading = scene.findIndex(([, text]) => text === "Glowne wejscie\n");
  const typed = [];
  for (const [t, text] of scene.slice(heading + 1)) {
    if (text === "\f") break;  // the scene ends with a clear
    if (text.length === 1 && text !== "\n") typed.push(t);
  }
  const gaps = typed.slice(1).map((t, i) => t - typed[i]).sort((a, b) => a - b);
  return { letters: typed.length, ratio: (typed.at(-1) - scene[heading][0]) / (50 * typed.length), gaps };
}

export const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];

export const row = (what, value, target, met) =>
  console.log(`| ${what.padEnd(46)} | ${value.padEnd(34)} | ${target.padEnd(10)} | ${(met ? "yes" : "NO").padEnd(4)} |`);
