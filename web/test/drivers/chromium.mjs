// Debian's Chromium, headless, as the browser tests and the benchmark drive it,
// and what a player reads in the page's transcript.
import { chromium } from "playwright-core";

// No sandbox (CI runs as root), and nothing that reaches for the network.
// The name szkola.test leads to this machine: a site there, over plain http,
// is not a secure context (no Web Locks, no offline worker), as a school's
// own server is.
export const insecureHost = "szkola.test";
// Playwright turns the back/forward cache off, unless `backForwardCache`;
// `args` are Chromium's own, added to these.
export function launchChromium({ backForwardCache = false, args = [] } = {}) {
  return chromium.launch({
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    ignoreDefaultArgs: backForwardCache ? ["--disable-back-forward-cache"] : [],
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync",
           `--host-resolver-rules=MAP ${insecureHost} 127.0.0.1`, ...args],
  });
}

// Installed in a page with addInitScript: window.visibleText() gives the
// transcript's lines, as the player reads them.
export function defineVisibleText() {
  window.visibleText = () =>
    [...document.querySelectorAll("#transcript > div")].map((line) => line.textContent.trimEnd()).join("\n");
}
