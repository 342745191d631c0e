// The story studio's code: the editor (CodeMirror), checked by the game's own
// story reader as the writer types; the play pane, which after each change
// plays the story again and replays the writer's answers; the draft kept in
// the browser, files opened and saved, and publishing the players' page.
import { Annotation, EditorSelection, EditorState, findClusterBreak } from "@codemirror/state";
import { EditorView, highlightActiveLine, highlightActiveLineGutter, keymap, lineNumbers } from "@codemirror/view";
// Only the commands that need no language support: the default keymap's Enter
// indents through @codemirror/language, which would add a fifth to the first
// load for nothing a story uses. Arrows, deleting and the rest are the browser's own.
import { cursorDocEnd, cursorDocStart, history, historyKeymap, insertNewline, selectAll } from "@codemirror/commands";
import { forceLinting, linter, lintGutter, showDiagnostics } from "./editor-check.js";
import { giveWords, storyFormat } from "./editor-format.js";
/* global szkolneGame, Transcript, Input, sendingButtons, szkolneBalance, szkolneStudioWords, szkolnePublishedPage, szkolnePublishing, szkolnePlayerTemplate */

// The game's wasm, the same code as `szkolne-rpg --check` and the game (build/studio.mjs names the file).
const wasmFile = "studio.wasm";
const checkWorkerFile = "studio-check.js";
const checkDelayMs = 300;  // the check waits this long after the last keystroke
const maxStoryBytes = 4 * 1024 * 1024;  // the reader's bound: a larger file is refused unread
const keys = {
  draft: "szkolne-studio-szkic",    // the text in the editor, as typed
  draftState: "szkolne-studio-szkic-stan",  // who wrote it last, and whether it is all there (see Draft)
  savedPrint: "szkolne-studio-zapisany-odcisk", // the length and hash of the text last opened from or saved to disk
  saved: "szkolne-studio-zapisany", // that text whole, as it was kept before: read once, then dropped
  name: "szkolne-studio-plik",      // that file's name
  speed: "szkolne-studio-tempo",
  seed: "szkolne-studio-los",
  language: "szkolne-studio-jezyk",  // the language the writer chose: "pl" or "en" ("--": none yet)
  probe: "szkolne-studio-proba",    // written and taken back at once, to learn whether anything is kept
  saveAs: "szkolne-studio-plik-zapis", // how that file was written: "crlf" and "bom", as it had them
  panels: "szkolne-studio-panele",  // "0": the problems and the balance folded
};
const draftDelayMs = 500;  // the draft is written once typing pauses this long
const $ = (id) => document.getElementById(id);

// The studio's other files: beside its page when it is served, or inside it
// (szkolne-studio.html, which opens from a disk, where a page may fetch
// nothing and start no worker from a file): its wasm as base64, the rest as
// text, given by build/studio.mjs in szkolneStudioFiles.
const inside = globalThis.szkolneStudioFiles ?? null;
async function fileBytes(name) {
  if (inside) return Uint8Array.from(atob(inside[name]), (c) => c.charCodeAt(0));
  return new Uint8Array(await (await fetch(name)).arrayBuffer());
}
const fileText = async (name) => (inside ? inside[name] : (await fetch(name)).text());
// A script's address: a script inside the page is given as a blob of its own,
// made once (the check's worker starts again from it after a stopped check).
const blobs = new Map();
function scriptAddress(name) {
  if (!inside) return name;
  if (!blobs.has(name)) blobs.set(name, URL.createObjectURL(new Blob([inside[name]], { type: "text/javascript" })));
  return blobs.get(name);
}
// One of those scripts run in the page: a promise of its end.
const runScript = (name) => new Promise((resolve, reject) => {
  const script = document.createElement("script");
  script.src = scriptAddress(name);
  script.onload = resolve;
  script.onerror = () => {
    script.remove();
    reject(new Error(`${name} did not load`));
  };
  document.head.append(script);
});

// The example a first visit opens with ("example"), and the empty story it
// offers instead ("empty"), each in the studio's language: files of their
// own (build/studio.mjs names them), so that a visit carries only the one it shows.
const startStory = (lang, which) => fileText(`studio-${which}-${lang}.story`);
// Storage may be blocked (private mode, a sandboxed frame): the studio works, keeping nothing.
const stored = (key) => { try { return localStorage.getItem(key); } catch { return null; } };
const store = (key, value) => { try { localStorage.setItem(key, value); } catch { /* kept for this visit only */ } };
// A write refused because storage is full (each engine names it its own way).
const storageFull = (e) => ["QuotaExceededError", "NS_ERROR_DOM_QUOTA_REACHED"].includes(e?.name);

// The languages the studio speaks: each has its words (studio-words.mjs,
// a script of their own for each language, which adds them to
// szkolneStudioWords), its example and its empty story, fetched for the
// language shown.
const languages = ["pl", "en"];
const wordsOf = new Map();
function wordsIn(lang) {
  if (!wordsOf.has(lang)) {
    const file = `studio-words-${lang}.js`;
    wordsOf.set(lang, runScript(file).then(() => {
      if (!globalThis.szkolneStudioWords?.[lang]) throw new Error(`${file} has no words in ${lang}`);
      return szkolneStudioWords[lang];
    }).catch((e) => {
      wordsOf.delete(lang);  // asked for again at the next choice
      e.file = file;
      throw e;
    }));
  }
  return wordsOf.get(lang);
}

// The studio's language: the writer's choice, once made; else the first of
// the browser's languages that the studio speaks; else English.
function firstLanguage() {
  const speaks = (tag) => languages.includes(tag);
  const chosen = stored(keys.language);
  if (speaks(chosen)) return chosen;
  const wanted = navigator.languages?.length ? navigator.languages : [navigator.language ?? ""];
  return wanted.map((tag) => tag.toLowerCase().split("-")[0]).find(speaks) ?? "en";
}
let language = firstLanguage();
// The language's key is written at once, as "--" (no choice yet) when the
// writer has made none: a choice made once storage is full then still fits.
if (stored(keys.language) === null) store(keys.language, "--");
let words = null;  // the language's, once fetched (start)
// What the studio says in its notice lines, each kept as made from the words
// (a function of them), so that a new language says it again at once.
const sayings = new Map();
function say(element, text) {
  if (typeof text === "function") sayings.set(element, text);
  else sayings.delete(element);
  const made = typeof text === "function" ? text(words) : text ?? "";
  if (typeof made !== "string") element.replaceChildren(...made);
  else if (element.textContent !== made) element.textContent = made;
}
// The page in the studio's language: its own texts (named in studio.html by
// data-word, for the element's text, and data-word-ATTRIBUTE), then what the
// notice lines say.
function sayPage() {
  document.documentElement.lang = language;
  for (const element of document.querySelectorAll("*")) {
    for (const { name, value } of element.attributes) {
      if (name === "data-word") element.textContent = words[value];
      else if (name.startsWith("data-word-")) element.setAttribute(name.slice("data-word-".length), words[value]);
    }
  }
  for (const [element, text] of sayings) say(element, text);
}
// The play pane's word while the story has errors, which a clean check takes back.
const staleGame = (w) => w.staleGame;

// Enough of a text to tell whether it changed: its length and a hash of it
// (FNV-1a over its UTF-16), so the text on disk is never kept a second time.
function fingerprint(text) {
  let h = 2166136261;
  for (let i = 0; i < text.length; ++i) h = Math.imul(h ^ text.charCodeAt(i), 16777619);
  return `${text.length}:${(h >>> 0).toString(16)}`;
}

// The draft, kept in localStorage as it is typed and shared by every tab of
// the studio. Beside the text stands its state, always as long: "k" (the text
// is the draft) or "s" (the text is older: the newest did not fit), then the
// version of the last write, the writing tab's id and its count. A tab
// follows another tab's writes as they come (the storage event), as long as
// it has nothing of its own that storage lacks; before it writes, it checks
// that the version is still the one it last wrote or followed. When either
// fails (a write of the other tab this one never heard of, a tab asleep, or
// this tab's own text that did not fit) nothing is written until the writer
// chooses which text to keep. `say` shows what the writer must know
// (made from the studio's words; null: nothing), and `ask` the choice
// (the words' names of the question and of each answer).
class Draft {
  constructor({ say, ask, follow }) {
    this.say = say;
    this.ask = ask;
    this.follow = follow;
    this.tab = crypto.getRandomValues(new Uint32Array(1))[0].toString(16).padStart(8, "0");
    this.count = 0;
    let state = stored(keys.draftState);
    this.unstored = false;  // this tab has text that storage lacks
    this.choosing = false;
    this.later = null;  // the write that waits for typing to pause: its timer and the text's getter
    // A first visit writes the state at once, the draft being the example
    // (no text): a storage already full would take no state later either,
    // and the first edits would be lost on a reload unsaid.
    if (state === null) {
      const version = this.nextVersion();
      try {
        localStorage.setItem(keys.draftState, `k${version}`);
        state = `k${version}`;
      } catch (e) {
        this.unstored = true;
        this.say(this.refusal(e));
      }
    }
    this.seen = state?.slice(1) ?? null;
    if (state?.[0] === "s") say((w) => w.draftOlder);
    addEventListener("storage", (e) => {
      if (e.key === keys.draftState || e.key === null) this.otherTabWrote();
    });
    // The last keys, written before the page goes.
    const now = () => this.flush();
    addEventListener("pagehide", now);
    addEventListener("beforeunload", now);
    document.addEventListener("visibilitychange", () => { if (document.visibilityState === "hidden") now(); });
  }

  nextVersion() {
    return `${this.tab}${(++this.count).toString(16).padStart(8, "0")}`;
  }

  // What to say when storage refuses a write.
  refusal(e) {
    const full = storageFull(e);
    return (w) => (full ? w.draftFull : w.draftRefused);
  }

  // The writer's text, as typed (`text()` gives it), written once typing pauses.
  keepLater(text) {
    if (this.choosing) return;
    clearTimeout(this.later?.timer);
    this.later = { text, timer: setTimeout(() => this.flush(), draftDelayMs) };
  }

  // The write that waits, now.
  flush() {
    const later = this.later;
    if (!later) return;
    clearTimeout(later.timer);
    this.later = null;
    this.keep(later.text());
  }

  text() {
    return stored(keys.draft);
  }

  otherTabWrote() {
    const state = stored(keys.draftState);
    // Nothing new (an event that comes late, or this page's own, written before a reload).
    if (this.choosing || (state !== null && state.slice(1) === this.seen)) return;
    if (this.unstored || this.later || state?.[0] !== "k") {
      clearTimeout(this.later?.timer);
      this.later = null;
      this.choose();
      return;
    }
    this.seen = state.slice(1);
    this.follow(this.text());
    this.say((w) => w.draftFollowed);
  }

  // The writer's text, written now.
  keep(text) {
    if (this.choosing) return;
    const state = stored(keys.draftState);
    if (state !== null && state.slice(1) !== this.seen) {
      this.choose();
      return;
    }
    const version = this.nextVersion();
    try {
      localStorage.setItem(keys.draft, text);
      localStorage.setItem(keys.draftState, `k${version}`);
      this.seen = version;
      this.unstored = false;
      this.say(null);
    } catch (e) {
      // The older text stays; its state, as long as before, says so.
      try {
        localStorage.setItem(keys.draftState, `s${version}`);
        this.seen = version;
      } catch { /* storage refused altogether */ }
      this.unstored = true;
      this.say(this.refusal(e));
    }
  }

  choose() {
    this.choosing = true;
    this.ask("draftTwoTabs", {
      draftTakeOther: () => {
        this.choosing = false;
        this.unstored = false;
        this.seen = stored(keys.draftState)?.slice(1) ?? null;
        this.follow(this.text() ?? "");
        this.say(null);
      },
      draftKeepThis: (text) => {
        this.choosing = false;
        this.seen = stored(keys.draftState)?.slice(1) ?? null;
        this.say(null);
        this.keep(text);
      },
    });
  }
}
// A change made to follow another tab, which is not written back.
const followed = Annotation.define();
// A story put in by a first visit's offer (see offerStart).
const startPut = Annotation.define();

// Whether the browser keeps anything for this page: some give a page opened
// from a file, or one in a private window, no storage at all. A storage that
// is only full keeps what it has (the draft says so when it no longer fits).
function storageKeeps() {
  try {
    localStorage.setItem(keys.probe, "");
    localStorage.removeItem(keys.probe);
    return true;
  } catch (e) {
    return storageFull(e);
  }
}
// A button in a notice line that does what `target` (a button of the page) does.
function noticeButton(text, target) {
  const button = document.createElement("button");
  button.type = "button";
  button.textContent = text;
  button.addEventListener("click", () => target.click());
  return button;
}

// A first visit (no draft kept) opens with the example in the studio's
// language and offers it or an empty story (only the commands every story
// needs) in the `line`. Until the writer types, the offer stands, and a new
// language brings the same story in that language, written nowhere: the next
// visit is a first one still. The offer ends at the writer's own change
// (`typed`) or choice.
function offerStart(view, line) {
  let shown = { which: "example", text: view.state.doc.toString() };
  const end = () => {
    shown = null;
    say(line, null);
  };
  const put = async (which, lang, chosen) => {
    const text = await startStory(lang, which).catch(() => null);
    if (shown === null || text === null) return;
    shown = { which, text };
    const annotations = chosen ? [startPut.of(true)] : [startPut.of(true), followed.of(true)];
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text }, annotations });
    if (chosen) end();
  };
  say(line, (w) => [w.startOffer, ...["startExample", "startEmpty"].map((name) => {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = w[name];
    button.addEventListener("click", () => put(name === "startEmpty" ? "empty" : "example", language, true));
    return button;
  })]);
  return {
    typed: () => { if (shown) end(); },
    language: (lang) => { if (shown && view.state.doc.toString() === shown.text) put(shown.which, lang, false); },
  };
}
// The language chosen: the story is checked again, for its problems in it.
const languageChosen = Annotation.define();
// A game the pane has left (the story changed, a restart) ends at its next
// pause or read, with this for its reason: nothing then holds it, and its wasm
// instance and memory go (a promise that never settled would keep each one).
const leftBehind = new Error("the game was left for a new one");
const ended = () => Promise.reject(leftBehind);
const trace = {};  // when the last game started, when it ended its replay, when the last check was shown (for the benchmark and the tests)

// The game's wasm, fetched once; each game runs in an instance of its own
// (game.js's szkolneGame, as the players' page starts it), so that a game left
// in the middle (the story changed) leaves nothing behind in the next. The
// engine keeps the compiled code for the same bytes: a new game costs a few ms.
// The check's worker gets the same bytes.
async function loadEngine() {
  const code = await fileBytes(wasmFile);
  return { code, engine: (page) => szkolneGame(code, page) };
}

// The story reader in its worker (check-worker.js): check(story, { pack,
// latest }) -> Promise<{ title, problems, pack, keys } | null>, or with
// `balance` ("duels" or "plays") the story's duels or playthroughs (see balance-panel.js), or null. One story is read at
// a time, the others wait their turn. A story sent as `latest` (the editor's
// text) drops the older one: one still waiting is never read, and one being
// read is stopped with its worker (a new worker takes over), each answered
// null. So however long a story takes, the newest text is read next. The
// problems come in the studio's language at the time the story is read.
// A worker that fails (its script not loaded, say) fails every check, the
// waiting ones too, after `failed(error)`.
function storyChecker(code, failed) {
  let worker = null;
  const waiting = [];
  let reading = null;
  let broken = null;
  const next = () => {
    if (broken) {
      for (const job of [reading, ...waiting.splice(0)]) job?.reject(broken);
      reading = null;
      return;
    }
    if (reading || !waiting.length) return;
    reading = waiting.shift();
    worker.postMessage({ story: reading.story, pack: reading.pack, balance: reading.balance, polish: language === "pl" });
  };
  const begin = () => {
    worker = new Worker(scriptAddress(checkWorkerFile));
    worker.postMessage(code);
    worker.onmessage = ({ data }) => {
      reading.resolve(data);
      reading = null;
      next();
    };
    worker.onerror = (e) => {
      console.error("szkolne-rpg studio: the check's worker failed:", e.message);
      broken = new Error(`the check's worker failed: ${e.message}`);
      failed(broken);
      next();
    };
  };
  begin();
  return (story, { pack = false, latest = false, balance = false } = {}) => new Promise((resolve, reject) => {
    if (latest) {
      const older = waiting.findIndex((job) => job.latest);
      if (older >= 0) waiting.splice(older, 1)[0].resolve(null);
      if (reading?.latest) {
        worker.terminate();
        reading.resolve(null);
        reading = null;
        begin();
      }
    }
    waiting.push({ story, pack, latest, balance, resolve, reject });
    next();
  });
}

// Deleting a character (or the selection) before or after the cursor: the
// library's own commands bring its language support along (see the imports),
// and some engines' native deleting never reaches the editor from a keyboard.
const deleteChar = (forward) => (view) => {
  const { state } = view;
  view.dispatch(state.changeByRange((range) => {
    if (!range.empty) return { changes: { from: range.from, to: range.to }, range: EditorSelection.cursor(range.from) };
    const line = state.doc.lineAt(range.head);
    let other;
    if (forward) other = range.head === line.to ? Math.min(range.head + 1, state.doc.length) : line.from + findClusterBreak(line.text, range.head - line.from, true);
    else other = range.head === line.from ? Math.max(range.head - 1, 0) : line.from + findClusterBreak(line.text, range.head - line.from, false);
    const [from, to] = forward ? [range.head, other] : [other, range.head];
    return { changes: { from, to }, range: EditorSelection.cursor(from) };
  }), { scrollIntoView: true, userEvent: forward ? "delete.forward" : "delete.backward" });
  return true;
};

// A position in the editor from the reader's line and column (characters, from 1).
function position(doc, line, column) {
  const l = doc.line(Math.min(Math.max(line, 1), doc.lines));
  let at = l.from;
  for (let c = 1; c < column && at < l.to; ++c) at += doc.sliceString(at, at + 2).codePointAt(0) > 0xffff ? 2 : 1;
  return at;
}

// The list of problems under the editor: each a button that moves the
// cursor to its place; their count, announced politely, only when it changes.
function showProblems(view, problems) {
  const list = $("problems");
  list.replaceChildren(...problems.map((p) => {
    const item = document.createElement("li");
    item.className = p.warning ? "warning" : "error";
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = `${words.at(p.line, p.column)}: ${p.warning ? words.warning : ""}${p.message}`;
    button.addEventListener("click", () => {
      selectTab("edit");
      view.dispatch({ selection: EditorSelection.cursor(position(view.state.doc, p.line, p.column)), scrollIntoView: true });
      view.focus();
    });
    item.append(button);
    return item;
  }));
  // The reader lists at most 100 problems, and then one line that counts the
  // rest: such a list is not 101 problems.
  const n = problems.length;
  const count = n > 100 ? words.problemsCut : words.problemCount(n);
  if ($("problems-count").textContent !== count) $("problems-count").textContent = count;
}

// What the game asks for at a read, in words for the place a replay stopped.
const askedFor = { number: "askedNumber", word: "askedWord", key: "askedKey" };
const shownAnswer = (answer, w = words) => (answer.kind === "key" ? w.keyAnswer : answer.text);

// A game's storage that lives with the game: the studio's plays never touch
// a players' kept game, nor keep one of their own.
function storageForOneGame() {
  let kept = null;
  return (what, arg) => {
    if (what === "claim") return "ours";
    if (what === "load") return kept;
    if (what === "store") { kept = arg; return "ok"; }
    return what === "set_aside" ? "" : null;
  };
}

// The play pane. Each game is played from the start with the writer's seed;
// the answers the writer gave in the game before are given again at once
// (its pauses take no time and its letters come whole) until one no longer
// fits. An answer no longer fits when the game now waits for another kind of
// answer than it was given to (a number, a word, one key), or when the game
// ends before it: the pane then stops replaying, marks the place in the
// transcript and waits for the writer; the answers after it are dropped.
// The game reads the story's pack, as the players' page does (the check's
// worker made it): the page's thread never runs the reader.
class Player {
  constructor(engine, ui) {
    this.engine = engine;
    this.ui = ui;
    this.game = null;   // the game now in the pane: its answers so far
    this.skipping = false;
    this.wake = null;   // ends the pause now under way
    this.waiting = null;  // what the game waits for from the writer: "number", "word", "key"
  }

  speed() {
    const option = this.ui.speed.selectedOptions[0];
    return Number(option?.dataset.number ?? 2);
  }

  // Skips the pauses until the game waits for the writer (lines typed ahead are read on the way).
  skip() {
    this.skipping = true;
    this.wake?.();
  }

  start(pack, seed, replay = []) {
    const { transcript, input, notice, status } = this.ui;
    trace.started = performance.now();
    const game = { answers: [], ended: false };
    this.game = game;
    this.skipping = false;
    this.waiting = null;
    this.wake?.();
    input.reset();
    transcript.clear();
    say(notice, null);
    say(status, replay.length ? (w) => w.replaying : null);
    // The answers replayed and what the game wrote before them are the
    // writer's already: the log says nothing of them, and speaks again from
    // where the replay ends (the status says how far it came).
    const log = transcript.log;
    const speak = (on) => {
      log.setAttribute("aria-live", on ? "polite" : "off");
      if (on) log.removeAttribute("aria-busy");
      else log.setAttribute("aria-busy", "true");
    };
    speak(!replay.length);
    const live = () => this.game === game;
    let pending = replay.slice();
    const fastForward = () => pending.length > 0 || this.skipping;
    // The game's clock: a pause skipped moves it on by what was left of the
    // pause, so that the game's drift-free pacing never waits it out later.
    let offset = 0;
    const stop = (why) => {
      pending = [];
      speak(true);
      const mark = transcript.add(words.replayStopMark(why(words)), "stop");
      const done = game.answers.length;
      say(status, (w) => w.replayStopped(done, replay.length, why(w)));
      mark.scrollIntoView({ block: "nearest" });
    };
    const replayed = () => {
      speak(true);
      trace.replayed = performance.now();
      say(status, (w) => w.replayed(replay.length));
    };
    const ask = (kind) => {
      if (!live()) return ended();
      if (!input.queued.length) this.skipping = false;
      if (pending.length) {
        const next = pending[0];
        if (next.kind === kind) {
          pending.shift();
          game.answers.push(next);
          transcript.add(shownAnswer(next), "answer");
          if (!pending.length) replayed();
          return Promise.resolve(next.text);
        }
        const number = game.answers.length + 1;
        stop((w) => w.noLongerFits(number, shownAnswer(next, w), w[askedFor[kind]]));
      }
      transcript.settle();
      this.waiting = kind;
      const answered = kind === "key" ? input.waitKey().then(() => "") : input.readLine(kind === "number");
      return answered.then((answer) => {
        if (!live()) return ended();
        this.waiting = null;
        game.answers.push({ kind, text: answer });
        transcript.add(shownAnswer({ kind, text: answer }), "answer");
        return answer;
      });
    };
    const page = {
      story: () => ({ text: pack }),
      output: (t) => { if (live()) transcript.write(t); },
      clear: () => { if (live()) transcript.clear(); },
      notice: (t) => { if (live()) say(notice, t); },
      storage: storageForOneGame(),
      speed: () => (fastForward() ? 2 : this.speed()),
      now: () => performance.now() + offset,
      seed: () => 0,  // never asked: every game here has a seed
      sleep: (ms) => {
        if (!live()) return ended();
        if (fastForward()) {
          offset += ms;
          return Promise.resolve();
        }
        return new Promise((resolve) => {
          const until = performance.now() + ms;
          const timer = setTimeout(() => { this.wake = null; resolve(); }, ms);
          this.wake = () => {
            clearTimeout(timer);
            offset += Math.max(0, until - performance.now());
            this.wake = null;
            resolve();
          };
        });
      },
      readLine: (number) => ask(number ? "number" : "word"),
      waitKey: () => ask("key"),
    };
    const play = this.engine(page);
    play.unpack();
    play.play(true, seed).then(() => {
      if (!live()) return;
      if (pending.length) {
        const [number, next] = [game.answers.length + 1, pending[0]];
        stop((w) => w.endedBefore(number, shownAnswer(next, w)));
      }
      game.ended = true;
      transcript.add(words.gameOver, "end");
    }, (e) => {
      if (e === leftBehind) return;
      console.error("szkolne-rpg studio: the game stopped short:", e);
      if (live()) say(notice, (w) => w.gameFailed);
    });
  }
}

// A story's title as the name of a file on any system: without the
// characters Windows refuses, control characters, and blanks and dots at
// either end; at most 100 characters.
const fileNameOf = (title) => [...title.replace(/[<>:"/\\|?*\u0000-\u001f\u007f]+/g, " ").replace(/\s+/g, " ")]
  .slice(0, 100).join("").replace(/^[\s.]+|[\s.]+$/g, "");

function download(name, text, type) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([text], { type }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

// The tabs at a phone's width: arrows move between them, as a tab list's do.
function selectTab(which) {
  document.body.dataset.tab = which;
  for (const tab of document.querySelectorAll("[role=tab]")) {
    const selected = tab.id === `tab-${which}`;
    tab.setAttribute("aria-selected", String(selected));
    tab.tabIndex = selected ? 0 : -1;
  }
}

function tabs(ended) {
  const all = [...document.querySelectorAll("[role=tab]")];
  for (const tab of all) {
    tab.addEventListener("click", () => selectTab(tab.id.slice(4)));
    tab.addEventListener("keydown", (e) => {
      const at = all.indexOf(tab);
      const to = { ArrowRight: at + 1, ArrowLeft: at - 1, Home: 0, End: all.length - 1 }[e.key];
      if (to === undefined) return;
      e.preventDefault();
      const next = all[(to + all.length) % all.length];
      selectTab(next.id.slice(4));
      next.focus();
    });
  }
  $("tab-play").addEventListener("click", () => { if (!ended()) $("line").focus({ preventScroll: true }); });
}

async function start() {
  const loading = loadEngine();
  // The words of the studio's language; if they cannot be had, the other language's.
  words = await wordsIn(language).catch((e) => {
    console.error("szkolne-rpg studio: no words in", language, e);
    language = languages.find((lang) => lang !== language);
    return wordsIn(language);
  });
  sayPage();
  const ui = {
    // The players' page's own (play-view.js, before this script).
    transcript: new Transcript($("transcript"), $("game")),
    input: new Input($("line"), { scope: $("pane-play"), controls: "button, select, label", keeps: ["Escape"] }),
    speed: $("speed"),
    notice: $("notice"),
    status: $("replay"),
  };
  let seed = Number(stored(keys.seed));
  if (!Number.isInteger(seed) || stored(keys.seed) === null) seed = crypto.getRandomValues(new Uint32Array(1))[0];
  $("seed").textContent = String(seed);
  ui.speed.value = stored(keys.speed) ?? "instant";
  if (ui.speed.selectedIndex < 0) ui.speed.selectedIndex = 0;
  ui.speed.addEventListener("change", () => store(keys.speed, ui.speed.value));

  let player = null;
  let check = null;
  let pageFor = null;  // the players' page for a story that checks clean
  let played = null;  // the story the pane plays: its text and pack
  let balanced = null;  // the story the balance panel shows: its text and figures
  // What failed to load is said at once, with what to do; publishing then says why it cannot.
  const loadStatus = $("load-status");
  let unloaded = null;
  const failed = (file, lost, e) => {
    console.error(`szkolne-rpg studio: ${file} failed:`, e);
    unloaded ??= [file, lost];
    say(loadStatus, (w) => w.loadFailed(unloaded[0], w[unloaded[1]]));
    say(ui.status, null);
  };
  const ready = loading.then(({ code, engine }) => {
    // A server's error page, or a visit cut short, is no wasm.
    if (!WebAssembly.validate(code)) throw new Error(`${wasmFile} is no WebAssembly (${code.length} bytes)`);
    check = storyChecker(code, (e) => failed(checkWorkerFile, "checkLost", e));
    // Publishing's code (publish.js), fetched on its first use (again after
    // one that failed), under the name this build gave it: a tab open while
    // a new build took over never runs the new one's, nor publishes from its
    // players' page (build/studio.mjs names both).
    let publishing = null;
    pageFor = ({ keys, ...story }) => (publishing ??= runScript(szkolnePublishing).catch((e) => { publishing = null; throw e; }))
      .then(() => szkolnePublishedPage(engine, szkolnePlayerTemplate, { ...story, kept: keys }));
    player = new Player(engine, ui);
    return code;
  }).catch((e) => {
    failed(wasmFile, "engineLost", e);
    throw e;
  });
  ready.catch(() => {});  // said above
  tabs(() => player?.game?.ended ?? true);
  // The panes are tab panels only while the tab list shows (studio.html's phone width).
  const narrow = matchMedia("(max-width: 700px)");
  const paneRoles = () => {
    for (const pane of ["edit", "play"]) {
      const section = $(`pane-${pane}`);
      if (narrow.matches) {
        section.setAttribute("role", "tabpanel");
        section.setAttribute("aria-labelledby", `tab-${pane}`);
      } else {
        section.removeAttribute("role");
        section.removeAttribute("aria-labelledby");
      }
    }
  };
  paneRoles();
  narrow.addEventListener("change", paneRoles);
  sendingButtons(document.querySelectorAll("#keys button"), ui.input);

  let checkedOnce;
  const firstCheck = new Promise((resolve) => { checkedOnce = resolve; });
  const idle = (fn) => ("requestIdleCallback" in window ? requestIdleCallback(fn, { timeout: 3000 }) : setTimeout(fn, 1000));
  // The balance panel's script (balance-panel.js), loaded once the studio plays and is idle.
  const panelLater = firstCheck.then(() => new Promise(idle)).then(() => runScript("studio-panel.js"));
  // The story's language, the text's (from its last clean check): the
  // transcript's and the editor's, so each is read in its own voice.
  // (The editor leaves alone an attribute of its text that it was not given.)
  const speakIn = (view, tag) => {
    if (!tag) return;
    $("transcript").lang = tag;
    view.contentDOM.lang = tag;
  };
  // The touch buttons' compass, in the story's words.
  const compassKeys = [...document.querySelectorAll("#keys [data-line]")].slice(0, 4);
  const compassIn = (words) => compassKeys.forEach((button, i) => {
    const word = words[["north", "south", "east", "west"][i]];
    button.dataset.line = word;
    if (button.textContent !== word) button.textContent = word;
  });
  // The problems as the editor's diagnostics.
  const diagnostics = (doc, problems) => problems.map((p) => {
    const from = position(doc, p.line, p.column);
    const end = doc.lineAt(from).to;
    return { from, to: Math.max(end, from), severity: p.warning ? "warning" : "error", message: p.message };
  });
  // The problems of a clean text as `--check` gives them, the duels'
  // warnings among them, which come with the duels (from the balance's
  // wasm): shown, unless the text has changed since.
  const withWarnings = (view, doc, problems) => {
    if (view.state.doc !== doc) return;
    showProblems(view, problems);
    showDiagnostics(view, diagnostics(doc, problems));
  };
  // The check: the reader's problems as the editor's diagnostics and the
  // list; a story that checks clean and changed is played again. A check
  // whose text has changed since is dropped: the newer text's check follows.
  const source = async (view) => {
    const { doc } = view.state;
    await ready;
    const text = doc.toString();
    const checked = await check(text, { latest: true, pack: true });
    if (checked === null || view.state.doc !== doc) return [];
    const { title } = checked;
    let { problems } = checked;
    // The duels of each clean text, after its check (with its problems as
    // `--check` gives them), then its playthroughs, which take longer (the
    // first once the studio plays and is idle: a first visit fetches nothing
    // of them before it plays); a newer text drops them unread, so a text
    // come back to may still lack its playthroughs.
    const weighed = title !== null && balanced?.text === text && balanced.language === language;
    if (weighed) problems = balanced.figures.problems;
    showProblems(view, problems);
    if (title !== null && (!weighed || !balanced.figures.plays)) {
      panelLater.then(() => {
        if (weighed) return balanced.figures;
        return view.state.doc === doc ? check(text, { latest: true, balance: "duels" }) : null;
      }).then((figures) => {
        if (figures === null) return null;
        if (!weighed) {
          // The same text in another language keeps its playthroughs.
          const plays = balanced?.text === text ? balanced.figures.plays : undefined;
          balanced = { text, language, figures: plays ? { ...figures, plays } : figures };
          withWarnings(view, doc, figures.problems);
          szkolneBalance(balanced.figures, false, language);
          if (plays) return null;
        }
        return check(text, { latest: true, balance: "plays" });
      }).then((plays) => {
        if (!plays || balanced?.text !== text) return;
        balanced.figures = { ...balanced.figures, ...plays };
        szkolneBalance(balanced.figures, false, language);
      }).catch(() => { /* the check's worker failed: said at the top */ });
    }
    if (title === null && balanced !== null) szkolneBalance(balanced.figures, true, language);
    else if (weighed) szkolneBalance(balanced.figures, false, language);
    if (checked.words) {
      speakIn(view, checked.words.language);
      compassIn(checked.words);
    }
    // While the story has errors the pane goes on with the last version that
    // had none, and says so. A change that leaves the game as it was (a
    // comment, say) leaves the game where it is.
    if (title === null) say(ui.status, played === null ? (w) => w.noGameYet : staleGame);
    else if (checked.pack !== played?.pack) {
      played = { text, pack: checked.pack };
      player.start(played.pack, seed, player.game?.answers ?? []);
    } else {
      played.text = text;
      if (sayings.get(ui.status) === staleGame) say(ui.status, null);
    }
    document.body.dataset.ready = "1";
    trace.checked = performance.now();
    checkedOnce();
    return diagnostics(view.state.doc, problems);
  };

  // The draft's notice line, and the writer's choice when two tabs wrote.
  const draftStatus = $("draft-status");
  let view = null;
  let offer = null;
  const draft = new Draft({
    say: (text) => say(draftStatus, text),
    ask: (question, choices) => say(draftStatus, (w) => [w[question], ...Object.entries(choices).map(([name, chosen]) => {
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = w[name];
      button.addEventListener("click", () => chosen(view.state.doc.toString()));
      return button;
    })]),
    // Only what changed, so the cursor and the view stay where they are.
    // (No text: the other tab has written none yet, only its state.)
    follow: (text) => {
      if (text === null) return;
      const now = view.state.doc.toString();
      let from = 0;
      while (from < now.length && from < text.length && now[from] === text[from]) ++from;
      let end = 0;
      while (end < now.length - from && end < text.length - from && now[now.length - 1 - end] === text[text.length - 1 - end]) ++end;
      view.dispatch({ changes: { from, to: now.length - end, insert: text.slice(from, text.length - end) }, annotations: followed.of(true) });
    },
  });
  if (!storageKeeps()) say(draftStatus, (w) => [w.draftNoStorage, noticeButton(w.save, $("save"))]);
  const kept = draft.text();
  const firstText = kept ?? await startStory(language, "example").catch(() => "");
  view = new EditorView({
    parent: $("editor"),
    state: EditorState.create({
      doc: firstText,
      extensions: [
        lineNumbers(), highlightActiveLineGutter(), highlightActiveLine(), history(),
        keymap.of([{ key: "Enter", run: insertNewline }, { key: "Mod-a", run: selectAll },
                   { key: "Backspace", run: deleteChar(false) }, { key: "Delete", run: deleteChar(true) },
                   { key: "Mod-Home", run: cursorDocStart }, { key: "Mod-End", run: cursorDocEnd }, ...historyKeymap]),
        lintGutter(),
        linter(source, { delay: checkDelayMs, needsRefresh: (u) => u.transactions.some((t) => t.annotation(languageChosen)) }),
        storyFormat(() => words),
        EditorView.lineWrapping,
        // tabindex: the editor's scrolled region is reached by keyboard (its text is what takes the focus).
        EditorView.contentAttributes.of({ "aria-labelledby": "editor-heading", "aria-multiline": "true", tabindex: "0" }),
        EditorView.theme({
          "&": { color: "#e6e6e6", backgroundColor: "#0c0c0c", fontSize: "0.95rem" },
          ".cm-content": { caretColor: "#ffd866" },
          ".cm-gutters": { backgroundColor: "#1c1c1c", color: "#a8a8a8", border: "none" },
          ".cm-activeLine, .cm-activeLineGutter": { backgroundColor: "#1f1f28" },
          // The browser's own selection and caret (the editor's drawn ones are a seventieth of the first visit).
          ".cm-content ::selection": { backgroundColor: "#3a4a6a" },
          ".cm-tooltip": { backgroundColor: "#2c2c2c", color: "#f0f0f0" },
        }, { dark: true }),
        // The draft is kept once typing pauses; what was said of the game
        // published is of the text before.
        EditorView.updateListener.of((update) => {
          if (!update.docChanged) return;
          if (!update.transactions.some((t) => t.annotation(followed))) draft.keepLater(() => update.view.state.doc.toString());
          if (!update.transactions.some((t) => t.annotation(startPut))) offer?.typed();
          say($("publish-status"), null);
        }),
      ],
    }),
  });
  forceLinting(view);
  // The line being typed stays in sight when the editor's height changes
  // (the problems listed under it, a phone's keyboard, the panels folded).
  new ResizeObserver(() => {
    if (view.hasFocus) view.dispatch({ effects: EditorView.scrollIntoView(view.state.selection.main.head, { y: "nearest" }) });
  }).observe(view.scrollDOM);
  // The problems and the balance under the editor fold away, and stay so.
  const panels = $("panels");
  panels.open = stored(keys.panels) !== "0";
  panels.addEventListener("toggle", () => store(keys.panels, panels.open ? "1" : "0"));
  if (kept === null) offer = offerStart(view, $("start-offer"));
  ready.then((code) => giveWords(view, code), () => {});

  // The language chosen in the header: kept, the page said in it, and the
  // story checked again, so that its problems come in it at once.
  const chooser = $("language");
  chooser.value = language;
  chooser.addEventListener("change", async () => {
    const chosen = chooser.value;
    store(keys.language, chosen);  // kept at once, for a reload that comes before its words
    let chosenWords;
    try {
      chosenWords = await wordsIn(chosen);
    } catch (e) {
      if (chooser.value !== chosen) return;
      chooser.value = language;
      store(keys.language, language);
      console.error(`szkolne-rpg studio: ${e.file} failed:`, e);
      if (!unloaded) say(loadStatus, (w) => w.loadFailed(e.file, w.wordsLost));
      return;
    }
    if (chooser.value !== chosen) return;  // another choice came while these words were fetched
    words = chosenWords;
    language = chosen;
    sayPage();
    offer?.language(language);
    view.dispatch({ annotations: languageChosen.of(true) });
    forceLinting(view);
  });

  // Files: opening one over a draft that differs from what was last opened
  // or saved asks first; the draft then is the file. A file the reader would
  // refuse unread (over 4 MB, or not UTF-8) is refused before that, and the
  // draft stays.
  const oldSaved = stored(keys.saved);
  if (oldSaved !== null) {
    store(keys.savedPrint, fingerprint(oldSaved));
    try { localStorage.removeItem(keys.saved); } catch { /* blocked: nothing kept */ }
  }
  const changed = async () => fingerprint(view.state.doc.toString()) !==
    (stored(keys.savedPrint) ?? fingerprint(await startStory(language, "example").catch(() => "")));
  const fileStatus = $("file-status");
  const openFile = async (file) => {
    if (file.size > maxStoryBytes) {
      say(fileStatus, (w) => w.fileTooLarge(file.name, file.size));
      return;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    let text;
    try {
      text = new TextDecoder("utf-8", { fatal: true }).decode(bytes);
    } catch {
      // Where and why, as `szkolne-rpg --check` says it: its reader, given the bytes.
      await ready;
      const [problem] = (await check(bytes)).problems;
      say(fileStatus, (w) => w.fileRefused(file.name, problem ? `${w.at(problem.line, problem.column)}: ${problem.message}` : w.notUtf8));
      return;
    }
    if (await changed() && !confirm(words.openOverDraft)) return;
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
    store(keys.savedPrint, fingerprint(view.state.doc.toString()));
    store(keys.name, file.name);
    // The editor's lines end in LF; the file is saved again as it came, its
    // byte order mark (which the decoder took off) and CR LF kept.
    const bom = bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf;
    store(keys.saveAs, [text.includes("\r\n") && "crlf", bom && "bom"].filter(Boolean).join(" "));
    say(fileStatus, (w) => w.fileOpened(file.name));
  };
  // A file dropped anywhere, the editor too, is opened (caught before the
  // editor would type its text in where it fell).
  document.addEventListener("dragover", (e) => { if (e.dataTransfer?.types.includes("Files")) e.preventDefault(); });
  document.addEventListener("drop", (e) => {
    if (!e.dataTransfer?.files.length) return;
    e.preventDefault();
    e.stopPropagation();
    openFile(e.dataTransfer.files[0]);
  }, true);
  $("open").addEventListener("click", () => $("file").click());
  $("file").addEventListener("change", () => {
    const file = $("file").files[0];
    $("file").value = "";
    if (file) openFile(file);
  });
  const fileName = () => stored(keys.name) ?? `${words.fileName}.story`;
  $("save").addEventListener("click", () => {
    const text = view.state.doc.toString();
    const as = (stored(keys.saveAs) ?? "").split(" ");
    download(fileName(), `${as.includes("bom") ? "\ufeff" : ""}${as.includes("crlf") ? text.replace(/\n/g, "\r\n") : text}`,
             "text/plain;charset=utf-8");
    store(keys.savedPrint, fingerprint(text));
    const name = fileName();
    say(fileStatus, (w) => w.fileSaved(name));
  });

  // Publishing: the players' page with this story, as a file or as the text of an embed.
  const publishStatus = $("publish-status");
  const publish = async () => {
    const text = view.state.doc.toString();
    let checked;
    try {
      await ready;
      checked = await check(text, { pack: true });
    } catch {
      say(publishStatus, (w) => w.publishUnloaded);
      return null;
    }
    const { title, pack, keys } = checked;
    if (title === null) {
      say(publishStatus, (w) => w.publishErrors);
      return null;
    }
    let html;
    try {
      html = await pageFor({ text, title, pack, keys });
    } catch (e) {
      console.error("szkolne-rpg studio: publishing failed:", e);
      say(publishStatus, (w) => w.publishUnloaded);
      return null;
    }
    if (html === null) {
      say(publishStatus, (w) => w.publishStale);
      return null;
    }
    return { html, name: `${fileNameOf(title) || words.fileName}.html` };
  };
  $("download").addEventListener("click", async () => {
    const page = await publish();
    if (!page) return;
    download(page.name, page.html, "text/html;charset=utf-8");
    say(publishStatus, (w) => w.published(page.name));
  });
  $("copy").addEventListener("click", async () => {
    const page = await publish();
    if (!page) return;
    try {
      // Text to paste into an embed box, not a file: no byte order mark.
      await navigator.clipboard.writeText(page.html.replace(/^\uFEFF/, ""));
      say(publishStatus, (w) => w.copied);
    } catch {
      say(publishStatus, (w) => w.copyRefused);
    }
  });

  // The play pane's controls.
  const restart = (newSeed) => {
    if (newSeed) {
      seed = crypto.getRandomValues(new Uint32Array(1))[0];
      store(keys.seed, String(seed));
      $("seed").textContent = String(seed);
    }
    if (played !== null) player.start(played.pack, seed);
  };
  store(keys.seed, String(seed));
  $("new-seed").addEventListener("click", () => restart(true));
  $("restart").addEventListener("click", () => restart(false));
  $("skip").addEventListener("click", () => player?.skip());
  $("pane-play").addEventListener("keydown", (e) => { if (e.key === "Escape") player?.skip(); });

  // For the tests and the benchmark: the editor, the times, what the pane waits for and its answers so far, publishing,
  // and a check at once.
  window.szkolneStudio = { view, trace, waiting: () => player?.waiting ?? null, answers: () => player?.game?.answers.length ?? 0,
                           publish: () => publish().then((page) => page?.html ?? null), checkNow: () => forceLinting(view) };
  // Offline once visited: the studio's own worker, over the studio's files
  // alone, once the story has been checked (the check's worker comes first).
  await firstCheck;
  if ("serviceWorker" in navigator && location.protocol.startsWith("http") && !inside) {
    idle(() => navigator.serviceWorker.register("studio-sw.js", { scope: "./studio" }).catch(() => {}));
  }
}

start();
