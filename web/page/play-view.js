// The game's transcript and input line, as the players' page shows them, and the studio's play pane too.
// A plain script whose classes the page's script after it (and the studio's bundle) take.

// The transcript: finished lines are elements of the log, read once, whole,
// by a screen reader; the line still being typed stands apart, hidden from
// it, so the typewriter's letters are never read one by one.
class Transcript {
  // `firstScreen`: the log came with the game's first screen in it.
  constructor(log, scroller, firstScreen) {
    this.log = log;
    this.scroller = scroller;
    this.current = null;
    this.stuck = true;  // the view follows the newest line
    scroller.addEventListener("scroll", () => {
      this.stuck = scroller.scrollHeight - scroller.scrollTop - scroller.clientHeight < 40;
    }, { passive: true });
    this.trace = window.szkolneTrace;  // the benchmark's, when it asks: when each write was shown
    // The players' page comes with the game's first screen in it (the menu,
    // as the game wrote it when the page was built), shown before the game
    // has started. What the game writes up to its first wait is held, then
    // compared with it: the same lines stay as they stand, so that nothing is
    // drawn or read out twice; others (a kept game going on) take its place.
    this.held = firstScreen ? [] : null;
  }

  write(text) {
    if (this.held) {
      this.held.push(text);
      return;
    }
    let start = 0;
    for (let i = text.indexOf("\n"); i >= 0; i = text.indexOf("\n", start)) {
      this.append(text.slice(start, i));
      this.finish();
      start = i + 1;
    }
    this.append(text.slice(start));
    if (this.trace) this.trace.push([performance.now(), text]);
    this.follow();
  }

  // Keeps the newest line in sight, once a frame, unless the player has
  // scrolled back to read: measuring the page on every letter would lay it
  // out again for each one, so whether the view stays at the bottom is learnt
  // from its scroll events (which come when the page is laid out anyway).
  follow() {
    if (this.following) return;
    this.following = true;
    requestAnimationFrame(() => {
      this.following = false;
      if (this.stuck) this.scroller.scrollTop = this.scroller.scrollHeight;
    });
  }

  append(text) {
    if (!text) return;
    if (!this.current) {
      this.current = document.createElement("div");
      this.current.setAttribute("aria-hidden", "true");
      this.log.append(this.current);
    }
    this.current.textContent += text;
  }

  // The line is whole (or the game waits after it): it joins the log.
  finish() {
    if (this.current) {
      this.current.removeAttribute("aria-hidden");
      this.current = null;
    } else {
      this.log.append(document.createElement("div"));  // an empty line
    }
  }

  // Before the game waits: what stands on the unfinished line is read too.
  settle() {
    this.opened();
    if (this.current) this.finish();
  }

  // The game waits for the first time: its first screen is the page's, or
  // is written now.
  opened() {
    const held = this.held;
    if (!held) return;
    this.held = null;
    const lines = held.slice(1).join("").split("\n");
    if (lines.at(-1) === "") lines.pop();
    const built = [...this.log.children].map((line) => line.textContent);
    if (held[0] === "\f" && lines.length === built.length && lines.every((line, i) => line === built[i])) return;
    for (const text of held) {
      if (text === "\f") this.clear();
      else this.write(text);
    }
  }

  // The game never came: the first screen it would have had goes too.
  drop() {
    this.held = null;
    this.clear();
  }

  // A line of the page's own after the game's: an answer, or in the studio
  // where a replay stopped.
  add(text, className) {
    this.settle();
    const line = document.createElement("div");
    line.className = className;
    line.textContent = text;
    this.log.append(line);
    this.follow();
    return line;
  }

  clear() {
    if (this.held) {
      this.held.push("\f");
      return;
    }
    this.log.replaceChildren();
    this.current = null;
    if (this.trace) this.trace.push([performance.now(), "\f"]);
  }
}

// `value` without `text` at `at`, or null where it does not stand there.
function cut(value, at, text) {
  if (!text || !value.startsWith(text, at)) return null;
  return value.slice(0, at) + value.slice(at + text.length);
}

// The input line: lines sent with Enter wait in a queue until the game reads
// them, as keys typed ahead do on a terminal. Enter is taken from the field
// itself, not through a form: a frame sandboxed without forms (a class
// site's embed) blocks every form's submission.
//
// While the game waits for one key, any key or tap in `scope` is the wait's,
// but for the page's own `controls` and the keys it `keeps`. The players'
// page gives it all the page; the studio its play pane, whose Escape skips
// the pauses, and whose editor beside it keeps every key.
// Buttons that type their word (data-line) into the input's field and send
// it, or (data-enter) send the field as it stands, without taking the
// focus: a phone's keyboard stays as it was. During a key wait, any of them
// is the key.
function sendingButtons(buttons, input) {
  for (const button of buttons) {
    button.addEventListener("pointerdown", (e) => e.preventDefault());
    button.addEventListener("click", () => {
      if (input.keyWait) {
        input.endKeyWait();
        return;
      }
      if (button.dataset.line !== undefined) input.field.value = button.dataset.line;
      input.submit();
    });
  }
}

class Input {
  constructor(field, { relay, scope = document, controls = "button, select, #speed-label", keeps = [] } = {}) {
    this.field = field;
    this.relay = relay;
    this.queued = [];
    this.waiting = null;  // resolves the read or key wait that waits
    this.keyWait = false;
    field.addEventListener("keydown", (e) => {
      if (e.key !== "Enter" || e.isComposing || e.defaultPrevented) return;  // a key wait's Enter is the wait's
      e.preventDefault();
      this.submit();
    });
    // A key wait's key is the wait's, not the field's.
    const control = (e) => e.target !== field && e.target.closest?.(controls);
    const takeKey = (e) => {
      if (!this.keyWait || control(e)) return;
      if (e.type !== "pointerdown" || e.target !== field) e.preventDefault();  // a tap on the line still focuses it
      this.endKeyWait();
    };
    // A phone's soft keyboard names no key (229, "Unidentified") and sends
    // its text afterwards, by itself or as a composition, which no
    // preventDefault stops: what it puts in the field then is taken out
    // again. Its plain text comes at once; a composition may stay open as
    // long as the keyboard likes (Gboard's often does), and is the wait's
    // whole, whenever it ends.
    this.eating = null;  // the field's text before such a key, while its plain text is still to come
    this.eaten = null;   // the composition the wait took: where it began in the field, and its text
    const eatText = () => {
      if (this.eating === null) this.eating = field.value;
      clearTimeout(this.eatingEnds);
      this.eatingEnds = setTimeout(() => { this.eating = null; }, 1000);
    };
    scope.addEventListener("keydown", (e) => {
      if (this.keyWait && (e.key === "Unidentified" || e.keyCode === 229)) {
        this.endKeyWait();
        eatText();
        return;
      }
      if (e.isComposing || ["Shift", "Control", "Alt", "Meta", "CapsLock", ...keeps].includes(e.key)) return;
      // The browser's own keys (reload, find, Tab, F-keys) stay the browser's.
      if (e.ctrlKey || e.altKey || e.metaKey || e.key === "Tab" || /^F\d+$/.test(e.key)) return;
      takeKey(e);
    }, true);
    field.addEventListener("beforeinput", (e) => {
      if (!this.keyWait) return;
      if (e.cancelable && !e.isComposing) {
        takeKey(e);
        return;
      }
      this.endKeyWait();
      eatText();
    });
    field.addEventListener("compositionstart", () => {
      if (!this.keyWait && this.eating === null) return;
      this.endKeyWait();
      this.eating = null;
      this.eaten = { at: field.selectionStart, text: "" };
    });
    field.addEventListener("compositionupdate", (e) => { if (this.eaten) this.eaten.text = e.data; });
    field.addEventListener("input", (e) => {
      if (e.isComposing || this.eating === null) return;
      field.value = this.eating;
      this.eating = null;
    });
    field.addEventListener("compositionend", (e) => {
      if (!this.eaten) return;
      const { at } = this.eaten;
      this.eaten = null;
      // Some engines put the text in only after the event.
      if (!this.uneat(at, e.data)) setTimeout(() => this.uneat(at, e.data));
    });
    scope.addEventListener("pointerdown", takeKey);
  }

  // Takes `text` out of the field at `at`, where it stands there.
  uneat(at, text) {
    const rest = cut(this.field.value, at, text);
    if (rest === null) return false;
    this.field.value = rest;
    this.field.setSelectionRange(at, at);
    return true;
  }

  // The line in the field, sent as Enter sends it (a button's way: no
  // requestSubmit, which older Safari lacks).
  submit() {
    // A composition the wait took, still open, stays the wait's.
    const line = (this.eaten && cut(this.field.value, this.eaten.at, this.eaten.text)) ?? this.field.value;
    this.eaten = null;
    this.send(line);
    this.field.value = "";
  }

  send(line) {
    this.queued.push(line);
    if (this.waiting && !this.keyWait) this.waiting();
  }

  async readLine(number) {
    this.setMode(number ? "numeric" : "text");
    while (!this.queued.length) await new Promise((resolve) => { this.waiting = resolve; });
    this.waiting = null;
    return this.queued.shift();
  }

  // The keyboard the line asks for: the number pad or letters. Some phones'
  // keyboards (iOS's) read it only when the field gains the focus, so the
  // focus goes to the relay field and straight back: a move from one text
  // field to another keeps the keyboard up, where a blur would put it away.
  setMode(mode) {
    const field = this.field;
    if (field.inputMode === mode) return;
    field.inputMode = mode;
    if (document.activeElement !== field || !this.relay) return;
    const { selectionStart, selectionEnd, selectionDirection } = field;
    this.relay.focus({ preventScroll: true });
    field.focus({ preventScroll: true });
    field.setSelectionRange(selectionStart, selectionEnd, selectionDirection);
  }

  // One key: one typed ahead (a queued line's first letter, or its Enter),
  // the field's first letter, or the next key or tap.
  waitKey() {
    if (this.queued.length) {
      if (this.queued[0] === "") this.queued.shift();
      else this.queued[0] = this.queued[0].slice(1);
      return Promise.resolve();
    }
    if (this.field.value && !this.eaten) {
      this.field.value = this.field.value.slice(1);
      return Promise.resolve();
    }
    this.keyWait = true;
    return new Promise((resolve) => { this.waiting = resolve; });
  }

  endKeyWait() {
    this.keyWait = false;
    const done = this.waiting;
    this.waiting = null;
    if (done) done();
  }

  // A new game: what waited for the old one is dropped, never answered.
  reset() {
    this.queued = [];
    this.eating = null;
    this.eaten = null;
    this.keyWait = false;
    this.waiting = null;
  }
}
