// The story format in the studio's editor: each kind of line in a colour of its own, as the reader tells them apart, and the story's words offered by name.
import { EditorSelection, Facet, Prec, RangeSetBuilder, StateEffect, StateField } from "@codemirror/state";
import { Decoration, EditorView, ViewPlugin, WidgetType, keymap } from "@codemirror/view";

/* global szkolneRuntime */

// The table of words the game knows (setWords): [{ name, text, placeholders }], by name.
const setWords = StateEffect.define();
const wordTable = StateField.define({
  create: () => new Map(),
  update: (table, tr) => tr.effects.reduce((t, e) => (e.is(setWords) ? new Map(e.value.map((w) => [w.name, w])) : t), table),
});
// The commands' keywords, as the reader's table has them: [{ name, text: "" }].
const setKeywords = StateEffect.define();
const keywordTable = StateField.define({
  create: () => [],
  update: (table, tr) => tr.effects.reduce((t, e) => (e.is(setKeywords) ? e.value : t), table),
});

// The table as the studio's wasm gives it: one word a line, its name, its
// default text and its placeholders (blank-separated), apart by tabs.
function wordsFromLines(lines) {
  return lines.split("\n").filter(Boolean).map((line) => {
    const [name, text = "", placeholders = ""] = line.split("\t");
    return { name, text, placeholders: placeholders.split(" ").filter(Boolean) };
  });
}

// Gives the editor the words the game's wasm (`code`) knows: the game itself
// is the one list of their names, defaults and placeholders.
export function giveWords(view, code) {
  const game = szkolneRuntime({});
  const instance = new WebAssembly.Instance(new WebAssembly.Module(code), game.imports);
  game.start(instance);
  const { szkolne_words: words, szkolne_keywords: keywords, memory, free } = instance.exports;
  const read = (made) => {
    const at = made();
    const bytes = new Uint8Array(memory.buffer);
    const text = new TextDecoder().decode(bytes.subarray(at, bytes.indexOf(0, at)));
    free(at);
    return text;
  };
  view.dispatch({ effects: [setWords.of(wordsFromLines(read(words))),
                            setKeywords.of(wordsFromLines(read(keywords)).map(({ name }) => ({ name, text: "" })))] });
}

// Whether the line that starts at `from` stands under `*words`: the nearest
// command above it says (a section ends at the next command).
function underWords(doc, from) {
  for (const iter = doc.iterRange(from, 0); !iter.next().done;) {
    if (!iter.lineBreak && iter.value[0] === "*") return keywordOf(iter.value) === "words";
  }
  return false;
}
const keywordOf = (text) => /^\*(\S*)/.exec(text)[1];

// A line's parts, as the reader reads it: only its first character counts.
// Returns the line's kind and its marked ranges, [from, to, class], from its start.
function parts(text, inWords) {
  if (text.startsWith("//")) return { kind: "comment", marks: [] };
  if (text.trim() === "") return { kind: null, marks: [] };
  const marks = [];
  let kind = "text";
  let body = 0;
  if (text[0] === "*") {
    kind = "command";
    body = 1 + keywordOf(text).length;
    marks.push([0, body, "keyword"]);
  } else if (inWords) {
    kind = "word";
    body = text.indexOf(" ") < 0 ? text.length : text.indexOf(" ");
    if (body > 0) marks.push([0, body, "name"]);
  } else if (text[0] === "+") {
    kind = "continued";
    body = 1;
    marks.push([0, 1, "mark"]);
  } else if (/^\\[*+/]/.test(text)) {
    body = 1;
    marks.push([0, 1, "mark"]);
  }
  // Placeholders ({{ and }} write a brace), only in a word's text: the game
  // fills them there alone, and prints any other line's braces as typed.
  // Then the marks at the end: <>, \<> or \.
  for (let i = body; kind === "word" && i < text.length; ++i) {
    if ((text[i] === "{" || text[i] === "}") && text[i + 1] === text[i]) ++i;
    else if (text[i] === "{") {
      const end = text.indexOf("}", i);
      if (end < 0) break;
      if (!text.slice(i + 1, end).includes("{")) marks.push([i, end + 1, "placeholder"]);
      i = end;
    }
  }
  const ending = /(\\?<>)\s*$|\\$/.exec(text.slice(body));
  if (ending) marks.push([body + ending.index, body + ending.index + (ending[1] ?? "\\").length, "mark"]);
  return { kind, marks: marks.sort((a, b) => a[0] - b[0]) };
}

// A word's default and placeholders, after its line (the line with the cursor).
class WordHint extends WidgetType {
  constructor(word, label, quoted) {
    super();
    this.word = word;
    this.label = label;
    this.quoted = quoted;
  }

  eq(other) {
    return other.word === this.word && other.label === this.label && other.quoted === this.quoted;
  }

  toDOM() {
    const hint = document.createElement("span");
    hint.className = "cm-story-hint";
    hint.setAttribute("aria-hidden", "true");  // the list of words says the same
    const placeholders = this.word.placeholders.map((p) => `{${p}}`).join(" ");
    hint.textContent = ` ← ${this.label}: ${this.quoted(this.word.text)}${placeholders && ` · ${placeholders}`}`;
    return hint;
  }
}

const line = Object.fromEntries(["comment", "command", "text", "word", "continued"]
  .map((k) => [k, Decoration.line({ class: `cm-story-${k}` })]));
const mark = Object.fromEntries(["keyword", "name", "mark", "placeholder"]
  .map((k) => [k, Decoration.mark({ class: `cm-story-${k}` })]));

// The studio's words in its language now (`wordList`, `commandList`, `wordDefault`, `quoted`), as storyFormat() was given them.
const said = Facet.define({ combine: (given) => given[0] });

// The visible lines' decorations, from the start of each visible range.
function decorations(view) {
  const { doc } = view.state;
  const words = view.state.field(wordTable);
  const cursor = view.state.selection.main.head;
  const built = new RangeSetBuilder();
  let done = 0;  // the lines decorated so far (two ranges may share one)
  for (const { from, to } of view.visibleRanges) {
    let inWords = underWords(doc, doc.lineAt(from).from);
    for (let at = from; at <= to;) {
      const l = doc.lineAt(at);
      at = l.to + 1;
      const { kind, marks } = parts(l.text, inWords);
      if (kind === "command") inWords = keywordOf(l.text) === "words";
      if (l.number <= done) continue;
      done = l.number;
      if (kind) built.add(l.from, l.from, line[kind]);
      for (const [a, b, k] of marks) built.add(l.from + a, l.from + b, mark[k]);
      const word = kind === "word" && cursor >= l.from && cursor <= l.to && words.get(l.text.split(" ")[0]);
      const { wordDefault, quoted } = view.state.facet(said)();
      if (word) built.add(l.to, l.to, Decoration.widget({ widget: new WordHint(word, wordDefault, quoted), side: 1 }));
    }
  }
  return built.finish();
}

const colouring = ViewPlugin.fromClass(class {
  constructor(view) {
    this.decorations = decorations(view);
  }

  // Any transaction may change them (the cursor, the words, the studio's language).
  update(u) {
    if (u.transactions.length || u.viewportChanged) this.decorations = decorations(u.view);
  }
}, { decorations: (p) => p.decorations });

// The words list: open while the cursor is in a word's name under `*words`,
// the name typed so far begins a word's name (or the writer asked, with
// Ctrl-Space); the names that begin so, each with its default. So for a
// command's keyword after the star, the keywords that begin so.
const openList = StateEffect.define();
const closeList = StateEffect.define();
const moveList = StateEffect.define();

// The list of the names that begin with what is typed from `from` to the
// cursor, in place of the name from `from` to `to`; `blank`: one goes after it.
function offered(names, text, from, to, at, asked, blank) {
  const typed = text.slice(from, at);
  if (at < from || at > to || (!typed && !asked)) return null;
  const options = names.filter((w) => w.name.startsWith(typed));
  // A name typed whole, and the only one it begins, needs no list.
  if (!options.length || (!asked && options.length === 1 && options[0].name === text.slice(from, to))) return null;
  return { from, to, options, selected: 0, blank };
}

function listAt(state, asked) {
  const { head, empty } = state.selection.main;
  const l = state.doc.lineAt(head);
  const moved = (open) => open && { ...open, from: l.from + open.from, to: l.from + open.to };
  if (empty && l.text[0] === "*") {
    return moved(offered(state.field(keywordTable), l.text, 1, 1 + keywordOf(l.text).length, head - l.from, asked, false));
  }
  const nameEnd = l.text.indexOf(" ") < 0 ? l.length : l.text.indexOf(" ");
  if (!empty || l.text.startsWith("//") || !underWords(state.doc, l.from)) return null;
  return moved(offered([...state.field(wordTable).values()], l.text, 0, nameEnd, head - l.from, asked, true));
}

const list = StateField.define({
  create: () => null,
  update(open, tr) {
    for (const e of tr.effects) {
      if (e.is(closeList)) return null;
      if (e.is(openList)) return listAt(tr.state, true);
      if (e.is(moveList) && open) return { ...open, selected: (open.selected + e.value + open.options.length) % open.options.length };
    }
    if (tr.docChanged && (tr.isUserEvent("input.type") || (open && tr.isUserEvent("delete")))) return listAt(tr.state, false);
    return tr.docChanged || tr.selection ? null : open;
  },
  provide: (field) => EditorView.contentAttributes.compute([field], (state) => {
    const open = state.field(field);
    return open ? { "aria-autocomplete": "list", "aria-controls": "story-words", "aria-activedescendant": `story-word-${open.selected}` } : {};
  }),
});

// The list over the text, under the name (or above it, where the editor has
// no room below), laid out by hand: the editor's own tooltips would bring
// more code than this file to the first visit, and a list inside the text
// upsets the browser's typing beside it.
const listShown = ViewPlugin.fromClass(class {
  constructor(view) {
    this.view = view;
    this.box = null;
    this.place = () => view.requestMeasure({
      read: () => this.box && { at: view.coordsAtPos(view.state.field(list).from), editor: view.dom.getBoundingClientRect(),
                                height: this.box.offsetHeight },
      write: (m) => {
        if (!m || !this.box) return;
        const below = m.at && m.at.bottom + m.height <= m.editor.bottom;
        this.box.hidden = !m.at;
        if (m.at) Object.assign(this.box.style, { left: `${m.at.left - m.editor.left}px`, maxWidth: `${m.editor.right - m.at.left - 4}px`,
                                                  top: `${(below ? m.at.bottom : m.at.top - m.height) - m.editor.top}px` });
        // The chosen word in sight, scrolling the list alone (not the editor around it).
        const item = this.box.children[view.state.field(list).selected];
        this.box.scrollTop = Math.max(0, item.offsetTop + item.offsetHeight - this.box.clientHeight);
      },
    });
    view.scrollDOM.addEventListener("scroll", this.place);
  }

  update(u) {
    const open = u.state.field(list);
    if (open !== u.startState.field(list)) {
      this.box?.remove();
      this.box = open && listView(this.view, open);
      if (this.box) this.view.dom.append(this.box);
    }
    if (this.box) this.place();
  }

  destroy() {
    this.box?.remove();
    this.view.scrollDOM.removeEventListener("scroll", this.place);
  }
});

function listView(view, open) {
  const box = document.createElement("ul");
  box.id = "story-words";
  box.className = "cm-story-words";
  box.setAttribute("role", "listbox");
  box.setAttribute("aria-label", view.state.facet(said)()[open.blank ? "wordList" : "commandList"]);
  open.options.forEach((word, i) => {
    const option = document.createElement("li");
    option.id = `story-word-${i}`;
    option.setAttribute("role", "option");
    option.setAttribute("aria-selected", String(i === open.selected));
    const name = document.createElement("b");
    name.textContent = word.name;
    const text = document.createElement("span");
    text.textContent = ` ${word.text}`;
    option.append(name, text);
    // The editor keeps the focus.
    option.addEventListener("mousedown", (e) => {
      e.preventDefault();
      choose(view, word.name);
    });
    box.append(option);
  });
  return box;
}

// The chosen name in place of the one typed, and a blank after a word's for its text.
function choose(view, name) {
  const open = view.state.field(list);
  if (!open) return;
  const after = view.state.doc.sliceString(open.to, open.to + 1);
  const insert = open.blank && (after === "" || after === "\n") ? `${name} ` : name;
  view.dispatch({ changes: { from: open.from, to: open.to, insert }, selection: EditorSelection.cursor(open.from + insert.length),
                  effects: closeList.of(null), userEvent: "input.complete" });
}

const whenOpen = (run) => (view) => {
  const open = view.state.field(list);
  if (!open) return false;
  run(view, open);
  return true;
};
const listKeys = Prec.highest(keymap.of([
  { key: "ArrowDown", run: whenOpen((view) => view.dispatch({ effects: moveList.of(1) })) },
  { key: "ArrowUp", run: whenOpen((view) => view.dispatch({ effects: moveList.of(-1) })) },
  { key: "Enter", run: whenOpen((view, open) => choose(view, open.options[open.selected].name)) },
  { key: "Escape", run: whenOpen((view) => view.dispatch({ effects: closeList.of(null) })) },
  { key: "Ctrl-Space", run: (view) => { view.dispatch({ effects: openList.of(null) }); return view.state.field(list) !== null; } },
]));
// The list goes with the focus (a click on it keeps the focus in the editor).
const closeOnBlur = EditorView.domEventHandlers({ blur: (e, view) => { if (view.state.field(list)) view.dispatch({ effects: closeList.of(null) }); } });

// The colours keep AA contrast on the editor's background and its active line;
// comments are also in italics, keywords, names and marks in bold.
const theme = EditorView.theme({
  ".cm-story-comment": { color: "#9fb89f", fontStyle: "italic" },
  ".cm-story-command": { color: "#7cc4fa" },
  ".cm-story-keyword": { color: "#b3dcff", fontWeight: "bold" },
  ".cm-story-name": { color: "#c9a0ff", fontWeight: "bold" },
  ".cm-story-mark": { color: "#ff9ec7", fontWeight: "bold" },
  ".cm-story-placeholder": { color: "#ffb86b" },
  ".cm-story-hint": { color: "#b8b8b8", fontStyle: "italic" },
  ".cm-story-words": { position: "absolute", zIndex: 200, margin: 0, padding: "0.2em 0", listStyle: "none", maxHeight: "12em", overflowY: "auto",
                       backgroundColor: "#2c2c2c", color: "#f0f0f0", border: "1px solid #6a6a6a", borderRadius: "0.3em" },
  ".cm-story-words li": { padding: "0 0.5em", cursor: "pointer", whiteSpace: "pre", overflow: "hidden", textOverflow: "ellipsis" },
  ".cm-story-words [aria-selected=true]": { backgroundColor: "#3a4a6a", color: "#ffffff" },
  ".cm-story-words b": { color: "#d9c2ff" },
}, { dark: true });

// The editor's extensions for the story format; `words()` gives the studio's words in its language now.
export const storyFormat = (words) => [said.of(words), wordTable, keywordTable, colouring, list, listShown, listKeys, closeOnBlur, theme];
