// The game's wasm in a page (or under Node in the tests): the functions it
// takes from the page, and its pauses and reads, which hand control back to
// the browser until they are done.
"use strict";

// The wasm travels inside the page as a string of one character per byte
// (bundle.mjs writes it), each byte XORed with this key: that turns its
// commonest byte, zero, which the string can only hold escaped, into a
// letter, and one of its rarest into zero (a tenth off the page's wasm).
// The browser turns the string back into bytes itself where it can (through
// base64, both ways native), which is several times quicker than a loop.
const szkolneCodeKey = 118;
function szkolneCodeBytes(text) {
  const bytes = typeof Uint8Array.fromBase64 === "function" ? Uint8Array.fromBase64(btoa(text))
    : Uint8Array.from(text, (c) => c.charCodeAt(0));
  for (let i = 0; i < bytes.length; ++i) bytes[i] ^= szkolneCodeKey;
  return bytes;
}

// Compiles and starts the game, at once: `code` is its wasm's bytes, small
// enough for a browser to compile on the spot, which is quicker than handing
// it to another thread and waiting for its turn.
// `page` gives what the game asks of the page:
//   output(text), clear(), notice(text), storage(what, arg) -> string | null,
//   speed() -> the text speed, by the game's number for it,
//   readLine(number) -> Promise<string>, waitKey() -> Promise,
//   sleep(ms) -> Promise, now() -> ms, seed() -> a 32-bit number (a game without a seed),
//   story() -> { text }: the story the page carries (packed, for the
//   players' wasm; a story file, for the studio's: text, or the file's bytes
//   as they are, which the reader judges as `--check` does).
// Returns { story(polish) -> { title, problems }, which reads the page's
// story (title null when it has errors or is no pack; problems, from the
// studio's wasm: { line, column, message, warning }, in Polish or English)
// and comes before the first game; the studio's wasm only: pack(),
// unpack() -> title, which reads the page's story as a pack instead,
// keptKey() and pageWords();
// play(fresh, seed) -> Promise<exit status>, one whole game a call }; with a
// seed (a whole number, or its decimal text for one past 2^53) the blows are
// those of `szkolne-rpg --seed`, so the same answers replay the same game (a
// seed the game refuses: status 2, said by notice());
// throws if the code does not compile, or the engine will not compile it on
// the spot (szkolneGameLater then does it in the background).
function szkolneGame(code, page) {
  const game = szkolneRuntime(page);
  return game.start(new WebAssembly.Instance(new WebAssembly.Module(code), game.imports));
}

// The same, compiled and started asynchronously: a Promise of the game.
function szkolneGameLater(code, page) {
  const game = szkolneRuntime(page);
  return WebAssembly.instantiate(code, game.imports).then((made) => game.start(made.instance));
}

// What the game's wasm takes from the page, and, once it is started, play().
function szkolneRuntime(page) {
  let wasm = null;
  // A view of the game's memory; when the memory grows, the old view goes
  // empty (its buffer is detached) and the next use makes a new one.
  let heap = new Uint8Array(0);
  const bytes = () => (heap.byteLength ? heap : (heap = new Uint8Array(wasm.memory.buffer)));
  const decoder = new TextDecoder();
  const encoder = new TextEncoder();
  const text = (at, size) => {
    const all = bytes();
    return decoder.decode(all.subarray(at, size === undefined ? all.indexOf(0, at) : at + size));
  };
  // A string (or bytes, given as they are) for the game, in memory it frees;
  // 0 for none. Its size in bytes goes to `sizeAt` when the game asks for it.
  const give = (answer, sizeAt = 0) => {
    if (answer === null || answer === undefined) return 0;
    const utf8 = typeof answer === "string" ? encoder.encode(answer) : answer;
    const at = wasm.malloc(utf8.length + 1);
    bytes().set(utf8, at);
    bytes()[at + utf8.length] = 0;
    if (sizeAt) new Int32Array(wasm.memory.buffer, sizeAt, 1)[0] = utf8.length;
    return at;
  };

  // A pause or read unwinds the game's stack into `saved` and returns to the
  // browser; once its promise settles, play() calls the game again, which
  // rewinds to the same call, and that call returns what the promise gave.
  const savedSize = 16384;
  let saved = 0;
  let pending = null;
  let rewinding = false;
  let answer;
  const waits = (start) => (...args) => {
    if (rewinding) {
      wasm.asyncify_stop_rewind();
      rewinding = false;
      return answer;
    }
    const words = new Int32Array(wasm.memory.buffer, saved, 2);
    words[0] = saved + 8;
    words[1] = saved + 8 + savedSize;
    pending = start(...args);
    wasm.asyncify_start_unwind(saved);
    return 0;
  };

  let problems = [];
  const imports = {
    page: {
      story: (sizeAt) => give(page.story().text, sizeAt),
      problem: (line, column, message, warning) => { problems.push({ line, column, message: text(message), warning: warning !== 0 }); },
      output: (at, size) => page.output(text(at, size)),
      clear: () => page.clear(),
      notice: (at) => page.notice(text(at)),
      storage: (what, arg) => give(page.storage(text(what), text(arg))),
      seed: () => page.seed() >>> 0,
      speed: () => page.speed(),
      now: () => page.now(),
      sleep: waits((ms) => page.sleep(ms)),
      read_line: waits((number) => page.readLine(number !== 0).then(give)),
      wait_key: waits(() => page.waitKey()),
    },
    // The game's memory grew: bytes() sees it by itself.
    env: { emscripten_notify_memory_growth: () => {} },
    wasi_snapshot_preview1: { proc_exit: (status) => { throw new Error(`the game stopped (${status})`); } },
  };
  // A string the game made for the page, which frees it; null for none.
  const taken = (at) => {
    const made = at ? text(at) : null;
    if (at) wasm.free(at);
    return made;
  };
  const play = {
    story(polish) {
      problems = [];
      const title = taken(wasm.szkolne_story(polish ? 1 : 0));
      return { title, problems };
    },
    // The studio's wasm only: the story last read, packed as the players'
    // page carries it (null when it had errors), and such a pack read back.
    pack: () => taken(wasm.szkolne_pack()),
    unpack: () => taken(wasm.szkolne_unpack()),
    // ... and where a players' page keeps that story's game: { key, story,
    // earlier }: its key, the story's id its records carry, and the keys
    // earlier versions kept it under (null when it had errors).
    keptKey() {
      const keys = taken(wasm.szkolne_kept_key());
      if (keys === null) return null;
      const [key, story, ...earlier] = keys.split("\n");
      return { key, story, earlier };
    },
    // ... and the words of that story's page: its language, its compass
    // words and every page word, its own or the default for its language.
    pageWords: () => JSON.parse(taken(wasm.szkolne_page_words())),
    async play(fresh, seed) {
      // The seed crosses as text, which the game reads as --seed reads it; it
      // stays until the game ends, since each rewind passes it again.
      const seedText = seed === undefined || seed === null ? 0 : give(String(seed));
      try {
        let status = wasm.szkolne_play(fresh ? 1 : 0, seedText);
        while (pending) {
          wasm.asyncify_stop_unwind();
          const waited = pending;
          pending = null;
          answer = await waited;
          wasm.asyncify_start_rewind(saved);
          rewinding = true;
          status = wasm.szkolne_play(fresh ? 1 : 0, seedText);
        }
        return status;
      } finally {
        if (seedText) wasm.free(seedText);
      }
    },
  };
  return {
    imports,
    start(instance) {
      wasm = instance.exports;
      wasm._initialize();
      saved = wasm.malloc(8 + savedSize);
      return play;
    },
  };
}
