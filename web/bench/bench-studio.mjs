// The story studio's figures for `make bench`, in Chromium, at the size of
// the game's own story: from the last keystroke to the problems shown (the
// check's 300 ms wait included), the same for a story of 100 KB, from a
// key to the frame that shows it in a story of 1 MB and of 4 MB (the draft
// kept as typing goes on), replaying 100 answers after a change, and the
// bytes of a first visit on the wire (gzip); and the size of the studio in
// one file, szkolne-studio.html (gzip).
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";
import { firstVisit, median, row } from "./bench-common.mjs";
import { serve } from "../build/serve.mjs";

const pause = (ms) => new Promise((r) => { setTimeout(r, ms); });

// A story in the studio's editor, once it has been checked and its game
// started (its menu, which begins with `welcome`, shown).
async function withStory(page, story, welcome) {
  await page.waitForFunction(() => document.body.dataset.ready === "1", null, { timeout: 20000 });
  await page.evaluate((text) => {
    const { view } = window.szkolneStudio;
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
  }, story);
  await page.waitForFunction((w) => document.getElementById("transcript").textContent.includes(w), welcome, { timeout: 10000 });
}

// A story of about 100 KB that checks clean: a 9 x 9 school with a teacher
// in every room but the locked one, each with a scene of a dozen lines
// (`lines` of them, for a larger one).
function schoolOf100KB(lines = 12) {
  let s = "*title Wielka szkola\n*welcome Witaj w wielkiej szkole!\n*about\nO grze\n*class Uczen\n*health 30\n*damage 6\n" +
          "*map 9 9\n*start 1 1\n*place 9 9 Gabinet\n*locked\n*step start\nKoniec?\n*choice\n" +
          "*option 1 end\n*otherwise start\n*step end\nKoniec.\n*end\n";
  const line = "Idziesz korytarzem, mijasz schody, tlumy uczniow i plakaty wiszace na scianach, az widzisz nauczyciela.\n";
  for (let y = 1; y <= 9; ++y) {
    for (let x = 1; x <= 9; ++x) {
      if (x < 9 || y < 9) s += `*place ${x} ${y} Sala ${x * 10 + y}\n*teacher\n*health 20\n*damage 3\n${line.repeat(lines)}*pause 5000\n`;
    }
  }
  return s;
}

// ms from a keystroke at the end of the story (a line "*" and its removal,
// in turn: a problem comes and goes) to the frame that shows the list changed.
// An even number of times leaves the story as it was.
async function keystrokeToProblems(page, times) {
  await page.evaluate(() => {
    const { view } = window.szkolneStudio;
    view.dispatch({ changes: { from: view.state.doc.length, insert: "\n" }, selection: { anchor: view.state.doc.length + 1 } });
    view.focus();
    document.addEventListener("keydown", (e) => { window.lastKey = e.timeStamp; }, true);
    new MutationObserver(() => requestAnimationFrame((t) => { window.shown = t; }))
      .observe(document.getElementById("problems-count"), { childList: true, characterData: true, subtree: true });
  });
  const ms = [];
  for (let i = 0; i < times; ++i) {
    await page.evaluate(() => { window.shown = null; });
    await page.keyboard.press(i % 2 === 0 ? "*" : "Backspace");
    await page.waitForFunction(() => window.shown !== null, null, { timeout: 5000, polling: 10 });
    ms.push(await page.evaluate(() => window.shown - window.lastKey));
    await pause(100);
  }
  return median(ms);
}

// ms from a key typed at the end of the story to the frame that shows it
// (the first task after that frame's callbacks), keys and Backspaces in
// turn, each after the last one's frame, as fast as a writer types.
async function keyToFrame(page, times) {
  await page.evaluate(() => {
    const { view } = window.szkolneStudio;
    view.dispatch({ selection: { anchor: view.state.doc.length } });
    view.focus();
    document.addEventListener("keydown", (e) => {
      const typed = e.timeStamp;
      requestAnimationFrame(() => {
        const after = new MessageChannel();
        after.port1.onmessage = () => { window.framed = performance.now() - typed; };
        after.port2.postMessage(null);
      });
    }, true);
  });
  const ms = [];
  for (let i = 0; i < times; ++i) {
    await page.evaluate(() => { window.framed = null; });
    await page.keyboard.press(i % 2 === 0 ? "x" : "Backspace");
    await page.waitForFunction(() => window.framed !== null, null, { timeout: 5000, polling: 5 });
    ms.push(await page.evaluate(() => window.framed));
    await pause(60);
  }
  return median(ms);
}

// ms the pane takes, after a change, to replay 100 answers (start, a class,
// and 98 steps off the map) up to where the writer was.
async function replay100(page, times) {
  await page.evaluate(() => {
    const line = document.getElementById("line");
    for (const answer of ["1", "1", ...Array(98).fill("SOUTH")]) {
      line.value = answer;
      line.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));
    }
    document.getElementById("skip").click();
  });
  await page.waitForFunction(() => window.szkolneStudio.answers() === 100 && window.szkolneStudio.waiting() === "word",
                             null, { timeout: 600000, polling: 100 });
  const ms = [];
  for (let i = 0; i < times; ++i) {
    await page.evaluate((n) => {
      const { view } = window.szkolneStudio;
      const at = view.state.doc.toString().indexOf("chodzisz do szkoly") - 1;  // its W, and then its w
      view.dispatch({ changes: { from: at, to: at + 1, insert: n % 2 ? "W" : "w" } });
    }, i);
    await page.waitForFunction(() => (window.szkolneStudio.trace.replayed ?? 0) > window.szkolneStudio.trace.started,
                               null, { timeout: 10000, polling: 10 }).catch(async (e) => {
      throw new Error(`${e.message}: ${await page.evaluate(() => document.getElementById("replay").textContent + "\n" + document.getElementById("transcript").textContent.slice(-300))}`);
    });
    const { started, replayed } = await page.evaluate(() => window.szkolneStudio.trace);
    if (await page.evaluate(() => window.szkolneStudio.answers()) !== 100) throw new Error("the studio did not replay 100 answers");
    ms.push(replayed - started);
  }
  return median(ms);
}

// Prints the studio's rows; false when a figure misses its target.
export async function studioFigures(browser, root, build) {
  const source = /^CMAKE_HOME_DIRECTORY:INTERNAL=(.*)$/m.exec(readFileSync(join(build, "CMakeCache.txt"), "utf8"))[1];
  const story = readFileSync(join(source, "stories", "szkolne-rpg.story"), "utf8");
  const loads = [];
  // Until the studio has checked its story and plays it, and until its worker is active.
  for (let i = 0; i < 5; ++i) {
    loads.push(await firstVisit(browser, root, "studio.html", { ready: () => document.body.dataset.ready === "1",
                                                                viewport: { width: 1100, height: 750 } }));
  }
  const server = await serve(root);
  const page = await browser.newPage({ viewport: { width: 1100, height: 750 } });
  await page.goto(`${server.url}studio.html`);
  const big = await browser.newPage({ viewport: { width: 1100, height: 750 } });
  await big.goto(`${server.url}studio.html`);
  const bigStory = schoolOf100KB();
  await withStory(big, bigStory, "Witaj w wielkiej szkole!");
  const bigCheck = await keystrokeToProblems(big, 16);
  await big.close();
  // A writer's keys in a story of 1 MB and of 4 MB (the reader's bound).
  const typing = [];
  for (const lines of [125, 470]) {
    const tab = await browser.newPage({ viewport: { width: 1100, height: 750 } });
    await tab.goto(`${server.url}studio.html`);
    const text = schoolOf100KB(lines);
    await withStory(tab, text, "Witaj w wielkiej szkole!");
    typing.push([text.length, await keyToFrame(tab, 40)]);
    await tab.close();
  }
  await withStory(page, story, "Witaj w grze");
  const check = await keystrokeToProblems(page, 16);
  const replay = await replay100(page, 15);
  await page.close();
  server.close();
  const ready = median(loads.map((l) => l.ready));
  const withWorker = median(loads.map((l) => l.withWorker));
  const single = gzipSync(readFileSync(join(build, "szkolne-studio.html")), { level: 9 }).length;
  const kb = (n) => `${(n / 1000).toFixed(1)} KB`;
  console.log("\nThe story studio in Chromium (headless), with the game's own story; medians:");
  row("measure", "value", "target", true);
  row("last keystroke to the problems shown (ms)", check.toFixed(0), "<= 400", check <= 400);
  row(`... a story of ${kb(bigStory.length)}`, bigCheck.toFixed(0), "<= 1000", bigCheck <= 1000);
  for (const [size, ms] of typing) row(`a key to its frame, a story of ${(size / 1e6).toFixed(1)} MB (ms)`, ms.toFixed(0), "<= 20", ms <= 20);
  row("replaying 100 answers after a change (ms)", replay.toFixed(0), "<= 150", replay <= 150);
  row("first visit on the wire (gzip), until it plays", kb(ready), "<= 150 KB", ready <= 150000);
  row("... and until its offline worker is active", kb(withWorker), "(shown)", true);
  row("single file szkolne-studio.html (gzip)", kb(single), "<= 400 KB", single <= 400000);
  return check <= 400 && bigCheck <= 1000 && typing.every(([, ms]) => ms <= 20) && replay <= 150 && ready <= 150000 && single <= 400000;
}
