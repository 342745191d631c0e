// The browser's figures for `make bench`: bytes on the wire and the time from
// navigation to the menu's first line in three network profiles, each against
// a floor page loaded alternately in the same run; every byte of a first visit
// until the offline worker is active; typing pace from the page's own
// timestamps; the single file's size; and the story studio's figures
// (bench-studio.mjs). Usage: node bench.mjs BUILD_DIR
import { readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { gzipSync } from "node:zlib";
import { firstVisit, median, menuTitle, row, siteWithFloor, typingPace } from "./bench-common.mjs";
import { studioFigures } from "./bench-studio.mjs";
import { defineVisibleText, launchChromium } from "../test/drivers/chromium.mjs";
import { serve } from "../build/serve.mjs";

const build = resolve(process.argv[2] ?? "build-web");
const pairs = Number(process.env.SZKOLNE_BENCH_PAIRS ?? 15);

const site = siteWithFloor(build);
const server = await serve(site.root);
const browser = await launchChromium();

const profiles = {
  loopback: { network: null, cpu: 1, viewport: { width: 1000, height: 700 } },
  cable: { network: { latency: 28, down: 5e6, up: 1e6 }, cpu: 1, viewport: { width: 1000, height: 700 } },
  phone: { network: { latency: 150, down: 1.6e6, up: 0.75e6 }, cpu: 4,
           viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true },
};
// Loads on the loopback differ by tens of milliseconds from one to the next
// (a cold renderer on a busy machine), as much as their target leaves, and
// cost the least: they get three times the pairs, for a steadier median.
const pairsIn = { loopback: 3 * pairs, cable: pairs, phone: pairs };

// One cold load (fresh context: no cache, no worker): ms from navigation
// start until the frame that shows the menu's first line (the first
// contentful paint of a page painted whole, as Lighthouse counts it), and
// bytes on the wire by then.
async function load(profile, path) {
  const { network, cpu, ...options } = profile;
  const context = await browser.newContext(options);
  const page = await context.newPage();
  // The page tells the time itself, on the console: asking it from here would
  // put the driver's own scripts into the page while it is still loading.
  await page.addInitScript((title) => {
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) {
        if (e.name !== "first-contentful-paint") continue;
        console.log(`szkolne-menu-at ${e.startTime} ${document.body?.textContent.includes(title) ? "menu" : "before-menu"}`);
      }
    }).observe({ type: "paint", buffered: true });
  }, menuTitle);
  const shown = new Promise((resolve, reject) => {
    page.on("console", (message) => {
      const [what, ms, painted] = message.text().split(" ");
      if (what !== "szkolne-menu-at") return;
      if (painted === "menu") resolve(Number(ms));
      else reject(new Error(`${path || "the site"}: its first paint came before the menu`));
    });
  });
  const cdp = await context.newCDPSession(page);
  await cdp.send("Network.enable");
  if (network) {
    await cdp.send("Network.emulateNetworkConditions", { offline: false, latency: network.latency,
      downloadThroughput: network.down / 8, uploadThroughput: network.up / 8 });
  }
  if (cpu > 1) await cdp.send("Emulation.setCPUThrottlingRate", { rate: cpu });
  let bytes = 0;
  cdp.on("Network.loadingFinished", (e) => { bytes += e.encodedDataLength; });
  await page.goto(server.url + path, { waitUntil: "commit" });
  const ms = await Promise.race([shown, new Promise((_, reject) =>
    setTimeout(() => reject(new Error(`${path || "the site"}: no menu in 60 s`)), 60000))]);
  const onWire = bytes;
  await context.close();
  return { ms, bytes: onWire };
}

try {
  const figures = {};
  for (const [name, profile] of Object.entries(profiles)) {
    const diffs = [], floors = [], bytes = [];
    for (let i = 0; i < pairsIn[name]; ++i) {
      // Alternately, so that the machine's state weighs on both alike.
      const first = i % 2 === 0 ? "floor.html" : "";
      const a = await load(profile, first);
      const b = await load(profile, first ? "" : "floor.html");
      const [floor, site] = first ? [a, b] : [b, a];
      diffs.push(site.ms - floor.ms);
      floors.push(floor.ms);
      bytes.push(site.bytes);
    }
    figures[name] = { over: median(diffs), floor: median(floors), bytes: median(bytes) };
  }

  const visits = [];
  // A host like GitHub Pages: ETags, files cacheable for ten minutes.
  for (let i = 0; i < 5; ++i) {
    visits.push((await firstVisit(browser, site.root, "", { host: { cacheControl: "max-age=600" },
                                                             viewport: profiles.loopback.viewport })).withWorker);
  }
  const visit = median(visits);

  // Typing pace on the entrance scene, from the page's own timestamps.
  const page = await browser.newPage({ viewport: { width: 1000, height: 700 } });
  await page.addInitScript(() => { window.szkolneTrace = []; });
  await page.addInitScript(defineVisibleText);
  const waitText = (text, timeout) =>
    page.waitForFunction((t) => window.visibleText().includes(t), text, { timeout, polling: 20 });
  await page.goto(server.url);
  await waitText("3. O grze", 10000);
  // Keys go to the input line once it has the focus, just after the menu is shown.
  await page.waitForFunction(() => document.activeElement?.id === "line", null, { timeout: 5000, polling: 10 });
  await page.keyboard.type("1\r");
  await waitText("3. Biolchem", 5000);
  const from = await page.evaluate(() => window.szkolneTrace.length);
  await page.keyboard.type("1\r");
  await waitText("Gdzie chcesz isc?", 60000);
  const { letters, ratio: pace, gaps } = typingPace((await page.evaluate(() => window.szkolneTrace)).slice(from));

  const single = gzipSync(readFileSync(join(build, "szkolne-rpg.html")), { level: 9 }).length;
  const kb = (n) => `${(n / 1000).toFixed(1)} KB`;
  const { loopback, cable, phone } = figures;
  console.log(`\nIn Chromium (headless), the site served with gzip; medians of ${Object.values(pairsIn).join(" / ")} pairs with the floor page:`);
  row("measure", "loopback / cable / phone", "target", true);
  row("bytes on the wire to the menu (gzip)", `${kb(loopback.bytes)} / ${kb(cable.bytes)} / ${kb(phone.bytes)}`,
      "<= 40 KB", Math.max(loopback.bytes, cable.bytes, phone.bytes) <= 40000);
  row("floor: a blank page's first line (ms)",
      `${loopback.floor.toFixed(0)} / ${cable.floor.toFixed(0)} / ${phone.floor.toFixed(0)}`, "(shown)", true);
  row("load to menu over the floor (ms)", `+${loopback.over.toFixed(0)} / +${cable.over.toFixed(0)} / +${phone.over.toFixed(0)}`,
      "+80 / - / +350", loopback.over <= 80 && phone.over <= 350);
  row("first visit until the worker is active (ETags)", kb(visit), "<= 45 KB", visit <= 45000);
  row("single file szkolne-rpg.html (gzip)", kb(single), "<= 60 KB", single <= 60000);
  row(`typing pace, ${letters} characters (ratio)`, pace.toFixed(5), "<= 1.001", pace <= 1.001);
  row("gap between characters, median / p99 (ms)",
      `${gaps[gaps.length >> 1].toFixed(2)} / ${gaps[Math.floor(gaps.length * 0.99)].toFixed(2)}`, "50", true);
  if (letters !== 431 || pace > 1.001) process.exitCode = 1;
  if (!(await studioFigures(browser, site.root, build))) process.exitCode = 1;
} finally {
  await browser.close();
  server.close();
  site.remove();
}
