// Firefox and WebKit as the tests and the benchmark drive them: Debian's
// firefox-esr over WebDriver BiDi (puppeteer-core), and WebKit, Safari's
// engine, as Debian's WebKitWebDriver drives its MiniBrowser over classic
// WebDriver (selenium-webdriver; it needs a display: run under xvfb-run).
// Each engine gives open(url) -> a tab with text() (the transcript as the
// player reads it), send(line), key(k), reload(), run(fn) (fn run in the
// page, its result, awaited), close(); and close() for the browser.
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import puppeteer from "puppeteer-core";
import { Builder, By, Key } from "selenium-webdriver";

const firefoxPath = process.env.FIREFOX ?? "/usr/bin/firefox-esr";
const webkitDriverPath = process.env.WEBKIT_DRIVER ?? "/usr/bin/WebKitWebDriver";
const miniBrowser = process.env.MINIBROWSER ??
  ["webkit2gtk-4.1", "webkit2gtk-4.0", "webkitgtk-6.0"].map((d) => `/usr/lib/x86_64-linux-gnu/${d}/MiniBrowser`).find(existsSync);

// What the player reads in the transcript, a line each.
export const visibleText = () =>
  [...document.querySelectorAll("#transcript > div")].map((line) => line.textContent.trimEnd()).join("\n");

// A tab over a page of puppeteer-core's or playwright-core's, whose keyboard
// and evaluate() are alike.
export function pageTab(page, close) {
  return {
    text: () => page.evaluate(visibleText),
    async send(line) {
      await page.focus("#line");
      await page.keyboard.type(line);
      await page.keyboard.press("Enter");
    },
    key: (k) => page.keyboard.press(k),
    type: (text) => page.keyboard.type(text),
    reload: () => page.reload(),
    run: (fn) => page.evaluate(fn),
    close,
  };
}

export async function firefox() {
  const browser = await puppeteer.launch({ browser: "firefox", executablePath: firefoxPath, headless: true });
  return {
    name: "Firefox",
    async open(url) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.goto(url);
      return pageTab(page, () => context.close());
    },
    close: () => browser.close(),
  };
}

export async function webkit() {
  const port = 4400 + (process.pid % 500);
  const driverProcess = spawn(webkitDriverPath, [`--port=${port}`], { stdio: "ignore" });
  const driver = await (async () => {
    for (let tries = 0; ; ++tries) {
      try {
        return await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities({
          browserName: "MiniBrowser",
          "webkitgtk:browserOptions": { binary: miniBrowser, args: ["--automation"] },
        }).build();
      } catch (e) {
        if (tries > 50) throw e;
        await new Promise((r) => { setTimeout(r, 100); });  // the driver is still starting
      }
    }
  })();
  // One browser, so each tab starts from an empty origin: no kept game, no
  // settings, no worker or cache.
  const forget = () => driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
    localStorage.clear();
    Promise.all([navigator.serviceWorker?.getRegistrations().then((all) => Promise.all(all.map((r) => r.unregister()))),
                 globalThis.caches?.keys().then((names) => Promise.all(names.map((n) => caches.delete(n))))])
      .then(() => done(), () => done());`);
  return {
    name: "WebKit",
    async open(url) {
      await driver.get(url);
      if (url.startsWith("http")) {
        await forget();
        await driver.get(url);
      }
      return {
        text: () => driver.executeScript(`return (${visibleText})();`),
        send: async (line) => (await driver.findElement(By.id("line"))).sendKeys(line, Key.ENTER),
        key: (k) => driver.actions().sendKeys(k.length > 1 ? Key[k.toUpperCase()] : k).perform(),
        type: (text) => driver.actions().sendKeys(text).perform(),
        reload: () => driver.navigate().refresh(),
        run: (fn) => driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
          Promise.resolve((${fn})()).then(done, (e) => done("error: " + e));`),
        close: async () => { if (url.startsWith("http")) await forget(); },
      };
    },
    async close() {
      await driver.quit();
      driverProcess.kill();
    },
  };
}

