// The studio's balance panel beside the problems, a plain script the studio loads once it plays (studio-panel.js): a first visit carries none of it.
"use strict";

const balancePanelStyle = `
  #balance-legend, #balance-note { margin: 0.2em 0; font-size: 0.85rem; color: #b8b8b8; }
  #balance-note { color: #fff2c8; }
  #balance-note:empty, #balance:empty { display: none; }
  #balance { max-height: 13em; min-height: 4em; overflow: auto; }
  #balance table { border-collapse: collapse; font-size: 0.85rem; }
  #balance caption { text-align: left; color: #b8b8b8; }
  #balance th, #balance td { border: 1px solid #444; padding: 0.15em 0.4em; text-align: left; font-weight: normal; }
  #balance td { color: #f0f0f0; text-align: right; }
  #balance td span { font-weight: bold; }
  #balance small { display: block; font-size: 0.8rem; color: #e6e6e6; }
  #balance th small { color: #b8b8b8; }
`;
// Under the problems: the panel, the legend that says what a cell holds, and
// a note when the table is not of the text as it stands.
const balancePanelMarkup = `
    <h2 id="balance-heading">Pojedynki</h2>
    <p id="balance-legend">W każdej komórce: szansa wygranej gracza (od 0 do 1; kolor od czerwonego do zielonego),
      oczekiwana liczba wymian ciosów i czas pojedynku (min:s).</p>
    <p id="balance-note" role="status"></p>
    <div id="balance" role="region" aria-labelledby="balance-heading" tabindex="0"></div>
`;

// Shows the duels (as szkolne_balance gives them): a cell for each class
// against each teacher, with the chance that the player wins (its colour too,
// from red at 0 to green at 1), the exchanges to expect and the duel's
// length, as `szkolne-rpg --balance` prints them; `stale` when the story has
// errors since.
function szkolneBalance({ complete, classes, teachers, odds }, stale) {
  if (!document.getElementById("balance")) {
    const style = document.createElement("style");
    style.textContent = balancePanelStyle;
    document.head.append(style);
    document.getElementById("problems").insertAdjacentHTML("afterend", balancePanelMarkup);
  }
  const cell = (tag, ...children) => {
    const made = document.createElement(tag);
    made.append(...children);
    return made;
  };
  const small = (text) => cell("small", text);
  const head = cell("tr", cell("th", "Nauczyciel"), ...classes.map((k) => {
    const th = cell("th", k.name, " ", small(`zdrowie ${k.hp}, obrażenia ${k.dmg}`));
    th.scope = "col";
    return th;
  }));
  head.firstChild.scope = "col";
  const rows = teachers.map((t, j) => {
    const th = cell("th", t.name, " ", small(`zdrowie ${t.hp}, obrażenia ${t.dmg}`));
    th.scope = "row";
    return cell("tr", th, ...classes.map((k, c) => {
      const o = odds[c][j];
      if (o.win === undefined) return cell("td", o.endless ? "bez końca (oba ciosy po 0)" : "nie policzono");
      const td = cell("td", cell("span", o.chance), " ", small(`wymiany ${o.exchanges}, ${o.length}`));
      td.style.background = `hsl(${Math.round(120 * o.win)} 45% 24%)`;
      return td;
    }));
  });
  const caption = cell("caption", "Szansa wygranej każdej klasy z każdym nauczycielem");
  document.getElementById("balance").replaceChildren(cell("table", caption, cell("thead", head), cell("tbody", ...rows)));
  const notes = [];
  if (!complete) notes.push("Zabrakło czasu: części pojedynków nie policzono.");
  if (stale) notes.push("Historia ma błędy: tabela jest jej ostatniej wersji bez nich.");
  document.getElementById("balance-note").textContent = notes.join(" ");
}

