// The check's problems in the studio's editor: each one underlined where it stands and marked beside its line, the check run once typing pauses.
// A few lines in place of the editor's lint package, which would bring a panel, hover tooltips and their themes the studio never shows (its problems are listed under the editor).
import { RangeSet, StateEffect, StateField } from "@codemirror/state";
import { Decoration, EditorView, GutterMarker, ViewPlugin, WidgetType, gutter } from "@codemirror/view";

const setProblems = StateEffect.define();
const rank = { warning: 1, error: 2 };

// What a problem's marks are made of: its severity and its message, said on hover.
const said = (Base) => class extends Base {
  constructor(severity, message) {
    super();
    this.severity = severity;
    this.message = message;
  }

  eq(other) {
    return other.severity === this.severity && other.message === this.message;
  }

  element(tag, kind) {
    const element = document.createElement(tag);
    element.className = `cm-${kind} cm-${kind}-${this.severity}`;
    element.title = this.message;
    return element;
  }
};
// A problem at a place with nothing to underline (an empty line, the end of one).
class Point extends said(WidgetType) {
  toDOM() {
    return this.element("span", "lintPoint");
  }
}
// A line's mark in the gutter: the worst of its problems, and all of them.
class Marker extends said(GutterMarker) {
  toDOM() {
    return this.element("div", "lint-marker");
  }
}

// The problems ({ from, to, severity, message }) as the editor shows them.
function shown(doc, problems) {
  const marks = [];
  const lines = new Map();
  for (const { from, to, severity, message } of problems) {
    const attributes = { class: `cm-lintRange cm-lintRange-${severity}`, title: message };
    marks.push(from < to ? Decoration.mark({ attributes }).range(from, to)
      : Decoration.widget({ widget: new Point(severity, message), side: 1 }).range(from));
    const start = doc.lineAt(from).from;
    const line = lines.get(start);
    lines.set(start, line ? { severity: rank[severity] > rank[line.severity] ? severity : line.severity, message: `${line.message}\n${message}` }
      : { severity, message });
  }
  const markers = [...lines].sort(([a], [b]) => a - b).map(([at, { severity, message }]) => new Marker(severity, message).range(at));
  return { marks: Decoration.set(marks, true), markers: RangeSet.of(markers) };
}

const problems = StateField.define({
  create: () => ({ marks: Decoration.none, markers: RangeSet.empty }),
  update(now, tr) {
    const set = tr.effects.find((e) => e.is(setProblems));
    if (set) return shown(tr.state.doc, set.value);
    return tr.docChanged ? { marks: now.marks.map(tr.changes), markers: now.markers.map(tr.changes) } : now;
  },
  provide: (field) => EditorView.decorations.from(field, (now) => now.marks),
});

// Underlines that differ in colour and in style; gutter marks that differ in shape.
const theme = EditorView.baseTheme({
  ".cm-lintRange-error": { textDecoration: "underline wavy #ff6b6b" },
  ".cm-lintRange-warning": { textDecoration: "underline dashed #ffd866" },
  ".cm-lintPoint": { display: "inline-block", width: "0.5em", height: "1em", verticalAlign: "bottom", borderBottom: "3px solid #ff6b6b" },
  ".cm-lintPoint-warning": { borderBottomColor: "#ffd866" },
  ".cm-gutter-lint": { width: "1.2em" },
  ".cm-lint-marker": { width: "0.8em", height: "0.8em", margin: "0.25em 0.2em" },
  ".cm-lint-marker-error": { backgroundColor: "#ff6b6b", borderRadius: "50%" },
  ".cm-lint-marker-warning": { backgroundColor: "#ffd866", clipPath: "polygon(50% 0, 100% 100%, 0 100%)" },
});

let checking = null;  // linter()'s plugin, which forceLinting() finds in a view

// Runs `source(view)` -> problems (or a promise of them) `delay` ms after the
// last change, or after an update `needsRefresh` says needs it, and shows
// them if the text has not changed since.
export function linter(source, { delay = 750, needsRefresh = () => false } = {}) {
  checking = ViewPlugin.fromClass(class {
    constructor(view) {
      this.view = view;
      this.wait();
    }

    wait() {
      clearTimeout(this.timer);
      this.pending = true;
      this.timer = setTimeout(() => this.run(), delay);
    }

    run() {
      clearTimeout(this.timer);
      this.pending = false;
      const { view } = this;
      const { doc } = view.state;
      Promise.resolve(source(view)).then((found) => {
        if (view.state.doc === doc) view.dispatch({ effects: setProblems.of(found) });
      }).catch((e) => console.error("szkolne-rpg studio: the check failed:", e));
    }

    update(u) {
      if (u.docChanged || needsRefresh(u)) this.wait();
    }

    destroy() {
      clearTimeout(this.timer);
    }
  });
  return [problems, checking, theme];
}

// The check now, when one is waiting for typing to pause.
export function forceLinting(view) {
  const plugin = checking && view.plugin(checking);
  if (plugin?.pending) plugin.run();
}

export const lintGutter = () => [problems, gutter({ class: "cm-gutter-lint", markers: (view) => view.state.field(problems).markers }), theme];

// Problems found later than the check that ran (the duels' warnings), shown in its place.
export const showDiagnostics = (view, found) => view.dispatch({ effects: setProblems.of(found) });
