// The browser's figures for `make bench` in Firefox and WebKit: the time from
// navigation to the frame that shows the menu (the first contentful paint of
// a page painted whole, as Lighthouse counts it) against a floor page, on
// loopback (their drivers cannot throttle), and the typing pace from the
// page's own timestamps. Usage: xvfb-run -a node bench-engines.mjs BUILD_DIR
import { resolve } from "node:path";
import { median, row, siteWithFloor, typingPace } from "./bench-common.mjs";
import { firefox, webkit } from "../test/drivers/engines.mjs";
import { serve } from "../build/serve.mjs";

const build = resolve(process.argv[2] ?? "build-web");
const pairs = Number(process.env.SZKOLNE_BENCH_ENGINE_PAIRS ?? 7);

const site = siteWithFloor(build);
const server = await serve(site.root);

const pause = (ms) => new Promise((r) => { setTimeout(r, ms); });
async function until(check, what, timeout) {
  const end = Date.now() + timeout;
  for (let v; !(v = await check());) {
    if (Date.now() > end) throw new Error(`never: ${what}`);
    await pause(20);
  }
}

// One cold load in a browser of its own: ms from navigation to the first
// contentful paint, once the menu's first line is there.
async function load(make, path) {
  const engine = await make();
  try {
    const tab = await engine.open(server.url + path);
    await until(() => tab.run(() => document.body?.textContent.includes("Witaj w grze")), "the menu", 30000);
    const fcp = await tab.run(() => performance.getEntriesByType("paint").find((e) => e.name === "first-contentful-paint")?.startTime ?? null);
    await tab.close();
    return fcp;
  } finally {
    await engine.close();
  }
}

// Typing pace on the entrance scene, from the page's own timestamps.
async function pace(make) {
  const engine = await make();
  try {
    const tab = await engine.open(server.url);
    await until(async () => (await tab.text()).includes("3. O grze"), "the menu", 10000);
    await tab.send("1");
    await until(async () => (await tab.text()).includes("3. Biolchem"), "the classes", 5000);
    await tab.run(() => { window.szkolneTrace = ui.transcript.trace = []; });
    await tab.send("1");
    await until(async () => (await tab.text()).includes("Gdzie chcesz isc?"), "the turn", 60000);
    const scene = await tab.run(() => window.szkolneTrace);
    await tab.close();
    return typingPace(scene);
  } finally {
    await engine.close();
  }
}

try {
  for (const [name, make] of [["Firefox", firefox], ["WebKit", webkit]]) {
    const diffs = [], floors = [];
    for (let i = 0; i < pairs; ++i) {
      const first = i % 2 === 0 ? "floor.html" : "";
      const a = await load(make, first);
      const b = await load(make, first ? "" : "floor.html");
      const [floor, site] = first ? [a, b] : [b, a];
      if (floor === null || site === null) throw new Error(`${name}: no first contentful paint`);
      diffs.push(site - floor);
      floors.push(floor);
    }
    const typing = await pace(make);
    console.log(`\nIn ${name}, loopback, medians of ${pairs} pairs with the floor page:`);
    row("measure", "value", "target", true);
    row("floor: a blank page's first paint (ms)", median(floors).toFixed(0), "(shown)", true);
    row("load to the menu's first paint over the floor", `+${median(diffs).toFixed(0)} ms`, "(shown)", true);
    row(`typing pace, ${typing.letters} characters (ratio)`, typing.ratio.toFixed(5), "<= 1.001", typing.ratio <= 1.001);
    if (typing.letters !== 431 || typing.ratio > 1.001) process.exitCode = 1;
  }
} finally {
  server.close();
  site.remove();
}
