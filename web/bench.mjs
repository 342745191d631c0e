// The browser's figures for `make bench`: typing pace on the entrance scene
// from the page's own timestamps of what reached the terminal, with the plain
// sleep-then-write beside it in the same run; time to the menu; bytes loaded.
// Usage: node bench.mjs BUILD_DIR
import { statSync } from "node:fs";
import { join, resolve } from "node:path";
import { defineVisibleText, launchChromium } from "./chromium.mjs";
import { serve } from "./serve.mjs";

const build = resolve(process.argv[2] ?? "build-web");
const server = await serve(build);
const browser = await launchChromium();

try {
  // Wide enough that no line of the scene wraps: every written "\n" is a line's end.
  const page = await browser.newPage({ viewport: { width: 1800, height: 800 } });
  await page.addInitScript(() => { window.szkolneTrace = []; });
  await page.addInitScript(defineVisibleText);
  let bytes = 0;
  page.on("response", async (r) => { try { bytes += (await r.body()).length; } catch {} });
  const written = () => page.evaluate(() => window.szkolneTrace.length);
  const waitText = (text, timeout) =>
    page.waitForFunction((t) => window.visibleText().includes(t), text, { timeout, polling: 20 });

  await page.goto(server.url);
  await waitText("3. O grze", 10000);
  await page.keyboard.type("1");
  await page.keyboard.press("Enter");
  await waitText("3. Biolchem", 5000);
  const from = await written();

  // The plain typewriter: sleep 50 ms, then write, for as many characters.
  const plain = page.evaluate(async () => {
    const start = performance.now();
    for (let i = 0; i < 431; ++i) {
      await new Promise((r) => setTimeout(r, 50));
      document.title = document.title;  // a write that nobody waits on
    }
    return (performance.now() - start) / (431 * 50);
  });
  await page.keyboard.type("1");
  await page.keyboard.press("Enter");
  await waitText("Gdzie chcesz isc?", 60000);
  const plainRatio = await plain;

  const trace = await page.evaluate(() => window.szkolneTrace);
  const menu = trace.find(([, text]) => text.includes("3. O grze"));
  const scene = trace.slice(from);
  const heading = scene.findIndex(([, text]) => text === "Glowne wejscie\n");
  const typed = [];
  for (const [t, text] of scene.slice(heading + 1)) {
    if (text.startsWith("\x1b[H")) break;  // the scene ends with a clear
    if (text.length === 1 && text !== "\n") typed.push(t);
  }
  const pace = (typed.at(-1) - scene[heading][0]) / (50 * typed.length);
  const gaps = typed.slice(1).map((t, i) => t - typed[i]).sort((a, b) => a - b);

  const single = statSync(join(build, "szkolne-rpg.html")).size;
  const row = (what, value, target, met) =>
    console.log(`| ${what.padEnd(44)} | ${value.padEnd(30)} | ${target.padEnd(16)} | ${(met ? "yes" : "NO").padEnd(4)} |`);
  console.log("\nIn Chromium (headless), the browser build:");
  row(`typing pace, ${typed.length} characters (ratio)`, pace.toFixed(5), "<= 1.001", pace <= 1.001);
  row("plain sleep-then-write, same run (ratio)", plainRatio.toFixed(5), "(comparison)", true);
  row("gap between characters, median / p99 (ms)",
      `${gaps[gaps.length >> 1].toFixed(2)} / ${gaps[Math.floor(gaps.length * 0.99)].toFixed(2)}`, "50", true);
  row("page load until the menu is on screen (ms)", menu[0].toFixed(1), "(shown)", true);
  row("bytes loaded: index.html and all it loads", `${(bytes / 1024).toFixed(0)} KiB`, "(shown)", true);
  row("single file szkolne-rpg.html", `${(single / 1024).toFixed(0)} KiB`, "(shown)", true);
  if (typed.length !== 431 || pace > 1.001) process.exitCode = 1;
} finally {
  await browser.close();
  server.close();
}
