// The studio's check in a worker of its own: the game's story reader (the studio's wasm) over each text the page sends, so that however long a story takes to read, typing never waits for it.
// A plain script after game.js (build/studio.mjs puts the two into studio-check.js).
"use strict";

/* global szkolneGame, storyBalance */

// The first message is the wasm's bytes; every other one a story (text, or
// a file's bytes), answered with its title (null: it has errors), its
// problems (in Polish when `polish`, else in English), a clean story's page
// words (its language and compass among them) and, when asked, what publishing needs: its pack and the keys a
// players' page keeps its game under ({ key, story, earlier }: see game.js's keptKey);
// or, asked for a story's balance, its duels or its playthroughs
// (balance-worker.js, loaded then).
let reader = null;
let story = "";
self.onmessage = async ({ data }) => {
  if (!reader) {
    reader = szkolneGame(data, { story: () => ({ text: story }) });
    return;
  }
  if (data.balance) {
    if (!self.storyBalance) importScripts("studio-balance.js");
    self.postMessage(await storyBalance(data.story, data.balance === "plays", data.polish));
    return;
  }
  story = data.story;
  const { title, problems } = reader.story(data.polish);
  story = "";
  const publishing = data.pack && title !== null;
  self.postMessage({
    title, problems,
    pack: publishing ? reader.pack() : null,
    keys: publishing ? reader.keptKey() : null,
    words: title !== null ? reader.pageWords() : null,
  });
};
