// Publishing in the studio: the players' page made for a story, a script of
// its own (studio-publish-VERSION.js, named for its build), which studio.mjs
// fetches on its first use.
import { escapeHtml, firstScreen, inLanguage, pageWords, storyScript, storyScriptLine } from "../build/players-page.mjs";

// The studio's files inside its single file (see studio.mjs), else null.
const inside = globalThis.szkolneStudioFiles ?? null;

// The players' single file this build publishes from, as its text, or null
// where what came is not this build's: a tab left open while a new build
// took over (whose file has another name, and another page), or a copy some
// other page of this origin wrote into its cache. Its SHA-256 (build/studio.mjs
// names both) is checked wherever the browser hashes: in a secure context,
// the only one with caches to write into.
// `template`: that file's name and SHA-256, as the studio's script was given them.
async function playerTemplate(template) {
  if (inside) return inside[template.file];  // in the page itself, as it came
  try {
    const got = await fetch(template.file);
    if (!got.ok) return null;
    const bytes = await got.arrayBuffer();
    if (crypto.subtle) {
      const digest = Array.from(new Uint8Array(await crypto.subtle.digest("SHA-256", bytes)), (b) => b.toString(16).padStart(2, "0"));
      if (digest.join("") !== template.sha256) return null;
    }
    return new TextDecoder().decode(bytes);
  } catch {
    return null;
  }
}

// The players' page for a story that checked clean (its text, title, pack
// and kept, where its game is kept: { key, story, earlier }), made from the players' single file of this build as `make web
// STORY=` makes it, byte for byte: its story packed, its title, its first screen, its kept
// game's keys and its page's words and language (players-page.mjs) swapped
// for this story's, and the byte order mark in front. The game's own story (an edited copy of it too: its
// game is the game's own) keeps the game's own key and its own description.
// Null where this build's file is not to be had.
async function publishedPage(engine, template, { text, title, pack, kept }) {
  let html = await playerTemplate(template);
  if (html === null) return null;
  const swap = (pattern, to) => {
    if (!pattern.test(html)) throw new Error(`the players' page has no ${pattern}`);
    html = html.replace(pattern, typeof to === "function" ? to : () => to);
  };
  const own = kept.key === "szkolne-rpg";
  swap(/<title>[^<]*<\/title>/, `<title>${escapeHtml(title)}</title>`);
  swap(/<h1>[^<]*<\/h1>/, `<h1>${escapeHtml(title)}</h1>`);
  swap(/const szkolneKept = \{[^\n]*\};/, `const szkolneKept = ${JSON.stringify(kept)};`);
  swap(/(<div id="transcript"[^>]*>)[\s\S]*?(<\/div>\s*<\/main>)/,
       (_, open, close) => `${open}${firstScreen(engine, { text }, title)}${close}`);
  swap(storyScriptLine, storyScript(pack, own));
  return `\uFEFF${inLanguage(html, pageWords(engine, text), own)}`;
}

globalThis.szkolnePublishedPage = publishedPage;
