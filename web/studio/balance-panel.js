// The studio's balance panel beside the problems, which the studio loads once it plays (studio-panel.js, bundled with its words by build/studio.mjs): a first visit carries none of it.
import { panelWords } from "./studio-words.mjs";

const balancePanelStyle = `
  #balance-legend, #balance-note { margin: 0.2em 0; font-size: 0.85rem; color: #b8b8b8; }
  #balance-note { color: #fff2c8; }
  #balance-note:empty, #balance:empty { display: none; }
  #balance { max-height: 13em; min-height: 4em; overflow: auto; }
  #balance table { border-collapse: collapse; font-size: 0.85rem; margin-bottom: 0.4em; }
  #balance p { margin: 0.2em 0; font-size: 0.85rem; }
  #balance caption { text-align: left; color: #b8b8b8; }
  #balance th, #balance td { border: 1px solid #444; padding: 0.15em 0.4em; text-align: left; font-weight: normal; }
  #balance td { color: #f0f0f0; text-align: right; }
  #plays td:last-child { text-align: left; }
  #balance td span { font-weight: bold; }
  #balance small { display: block; font-size: 0.8rem; color: #e6e6e6; }
  #balance th small { color: #b8b8b8; }
`;
// Under the problems: the panel, the legend that says what a cell holds, and
// a note when the table is not of the text as it stands.
const balancePanelMarkup = `
    <h2 id="balance-heading"></h2>
    <p id="balance-legend"></p>
    <p id="balance-note" role="status"></p>
    <div id="balance" role="region" aria-labelledby="balance-heading" tabindex="0"></div>
`;

// An element holding `children`; a figure's smaller line.
const balanceCell = (tag, ...children) => {
  const made = document.createElement(tag);
  made.append(...children);
  return made;
};
const balanceSmall = (text) => balanceCell("small", text);

// Shows a story weighed (as szkolne_balance gives it), as `szkolne-rpg
// --balance` prints it: the duels, a cell for each class against each
// teacher, with the chance that the player wins (its colour too, from red at
// 0 to green at 1), the exchanges to expect and the duel's length, each duel
// from the class's starting health; then the playthroughs, a row per class,
// where each class falls, and the lines none showed. `stale` when the
// story has errors since; `language`, the studio's ("pl" or "en").
function szkolneBalance({ duels: { complete, classes, teachers, odds }, plays }, stale, language) {
  const words = panelWords[language];
  if (!document.getElementById("balance")) {
    const style = document.createElement("style");
    style.textContent = balancePanelStyle;
    document.head.append(style);
    document.getElementById("problems").insertAdjacentHTML("afterend", balancePanelMarkup);
  }
  document.getElementById("balance-heading").textContent = words.balanceHeading;
  document.getElementById("balance-legend").textContent = words.balanceLegend;
  const head = balanceCell("tr", balanceCell("th", words.teacher), ...classes.map((k) => {
    const th = balanceCell("th", k.name, " ", balanceSmall(words.figures(k.hp, k.dmg)));
    th.scope = "col";
    return th;
  }));
  head.firstChild.scope = "col";
  const rows = teachers.map((t, j) => {
    const th = balanceCell("th", t.name, " ", balanceSmall(words.figures(t.hp, t.dmg)));
    th.scope = "row";
    return balanceCell("tr", th, ...classes.map((k, c) => {
      const o = odds[c][j];
      if (o.win === undefined) return balanceCell("td", o.endless ? words.endless : words.notComputed);
      const td = balanceCell("td", balanceCell("span", o.chance), " ", balanceSmall(words.exchanges(o.exchanges, o.length)));
      td.style.background = `hsl(${Math.round(120 * o.win)} 45% 24%)`;
      return td;
    }));
  });
  const duelTable = balanceCell("table", balanceCell("caption", words.duelsCaption),
                         balanceCell("thead", head), balanceCell("tbody", ...rows));
  duelTable.id = "duels";

  const balance = document.getElementById("balance");
  if (plays) balance.replaceChildren(duelTable, ...playTables(plays, teachers, words));
  else balance.replaceChildren(duelTable, balanceCell("p", words.playsCounting));


  const notes = [];
  if (!complete) notes.push(words.outOfWork);
  if (plays?.played < plays?.runs) notes.push(words.workLimit(plays.played));
  if (plays?.unfinished > 0) notes.push(words.unfinished(plays.unfinished));
  if (stale) notes.push(words.staleBalance);
  document.getElementById("balance-note").textContent = notes.join(" ");
}

// The playthroughs: a row per class; where each class falls, a cell for each
// class at each teacher (the share of its playthroughs lost there, and the
// health they arrived with); and the lines none showed.
function playTables(plays, teachers, words) {
  const heads = [words.playsClass, words.playsUnbeaten, words.playsDefeats, words.playsMinutes, words.playsEndings].map((text) => {
    const th = balanceCell("th", text);
    th.scope = "col";
    return th;
  });
  const playRows = plays.classes.map((k) => {
    const th = balanceCell("th", k.name, " ", balanceSmall(words.playsRuns(k.runs)));
    th.scope = "row";
    const endings = [...k.endings.map((e) => words.ending(e.name, e.line, e.share)),
                     ...(k.otherEndings ? [words.otherEndings(k.otherEndings)] : [])].join("; ");
    return balanceCell("tr", th, balanceCell("td", k.unbeaten), balanceCell("td", `${k.defeats[0]}, ${k.defeats[1]}`),
                balanceCell("td", `${k.minutes[0]}, ${k.minutes[1]}`), balanceCell("td", endings));
  });
  const playTable = balanceCell("table", balanceCell("caption", words.playsCaption(plays.runs, plays.seed)),
                         balanceCell("thead", balanceCell("tr", ...heads)), balanceCell("tbody", ...playRows));
  playTable.id = "plays";
  const fallsHead = balanceCell("tr", balanceCell("th", words.teacher), ...plays.classes.map((k) => balanceCell("th", k.name)));
  for (const th of fallsHead.children) th.scope = "col";
  const fallsRows = teachers.map((t, j) => {
    const th = balanceCell("th", t.name);
    th.scope = "row";
    return balanceCell("tr", th, ...plays.classes.map((k) => {
      const at = k.falls[j];
      return balanceCell("td", balanceCell("span", at.lost), " ",
                         balanceSmall(at.hp ? words.arrived(at.hp[0], at.hp[1]) : words.neverFought));
    }));
  });
  const falls = balanceCell("table", balanceCell("caption", words.fallsCaption),
                            balanceCell("thead", fallsHead), balanceCell("tbody", ...fallsRows));
  falls.id = "falls";
  const lines = plays.unseen.join(", ") + (plays.unseenMore ? words.unseenMore(plays.unseenMore) : "");
  const unseen = balanceCell("p", plays.unseen.length ? words.unseen(lines) : words.allSeen);
  unseen.id = "unseen";
  return [playTable, falls, unseen];
}

// For the studio's script, which calls it.
self.szkolneBalance = szkolneBalance;
