// Debian's Chromium, headless, as the browser tests and the benchmark drive it,
// and what a player reads in the page's transcript.
import { chromium } from "playwright-core";

// No sandbox (CI runs as root), and nothing that reaches for the network.
export function launchChromium() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
}

// Installed in a page with addInitScript: window.visibleText() gives the
// transcript's lines, as the player reads them.
export function defineVisibleText() {
  window.visibleText = () =>
    [...document.querySelectorAll("#transcript > div")].map((line) => line.textContent.trimEnd()).join("\n");
}
