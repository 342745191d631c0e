// The studio's balance panel beside the problems, a plain script the studio loads once it plays (studio-panel.js): a first visit carries none of it.
"use strict";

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
    <h2 id="balance-heading">Pojedynki i rozgrywki</h2>
    <p id="balance-legend">Pojedynki, dokładnie: w każdej komórce szansa wygranej gracza (od 0 do 1; kolor od czerwonego do
      zielonego), oczekiwana liczba wymian ciosów i czas pojedynku (min:s). Rozgrywki: gracz idzie do nauczyciela, którego
      jeszcze nie spotkał, a w finale odpowiada losowo; czas liczy pauzy i pisanie gry.</p>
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
// 0 to green at 1), the exchanges to expect and the duel's length; then the
// playthroughs, a row per class, and the lines none showed. `stale` when the
// story has errors since.
function szkolneBalance({ duels: { complete, classes, teachers, odds }, plays }, stale) {
  if (!document.getElementById("balance")) {
    const style = document.createElement("style");
    style.textContent = balancePanelStyle;
    document.head.append(style);
    document.getElementById("problems").insertAdjacentHTML("afterend", balancePanelMarkup);
  }
  const head = balanceCell("tr", balanceCell("th", "Nauczyciel"), ...classes.map((k) => {
    const th = balanceCell("th", k.name, " ", balanceSmall(`zdrowie ${k.hp}, obrażenia ${k.dmg}`));
    th.scope = "col";
    return th;
  }));
  head.firstChild.scope = "col";
  const rows = teachers.map((t, j) => {
    const th = balanceCell("th", t.name, " ", balanceSmall(`zdrowie ${t.hp}, obrażenia ${t.dmg}`));
    th.scope = "row";
    return balanceCell("tr", th, ...classes.map((k, c) => {
      const o = odds[c][j];
      if (o.win === undefined) return balanceCell("td", o.endless ? "bez końca (oba ciosy po 0)" : "nie policzono");
      const td = balanceCell("td", balanceCell("span", o.chance), " ", balanceSmall(`wymiany ${o.exchanges}, ${o.length}`));
      td.style.background = `hsl(${Math.round(120 * o.win)} 45% 24%)`;
      return td;
    }));
  });
  const duelTable = balanceCell("table", balanceCell("caption", "Szansa wygranej każdej klasy z każdym nauczycielem"),
                         balanceCell("thead", head), balanceCell("tbody", ...rows));
  duelTable.id = "duels";

  const balance = document.getElementById("balance");
  if (plays) balance.replaceChildren(duelTable, ...playTables(plays));
  else balance.replaceChildren(duelTable, balanceCell("p", "Rozgrywki całej gry: liczą się…"));


  const notes = [];
  if (!complete) notes.push("Zabrakło czasu: części pojedynków nie policzono.");
  if (plays?.played < plays?.runs) notes.push(`Limit pracy wyczerpał się po ${plays.played} rozgrywkach: liczby są ich.`);
  if (plays?.unfinished > 0) notes.push(`Rozgrywek, które nie doszły do końca finału: ${plays.unfinished}.`);
  if (stale) notes.push("Historia ma błędy: tabela jest jej ostatniej wersji bez nich.");
  document.getElementById("balance-note").textContent = notes.join(" ");
}

// The playthroughs: a row per class, and the lines none showed.
function playTables(plays) {
  const heads = ["Klasa", "Finał bez porażki", "Porażki: mediana, najgorsza dziesiąta", "Minuty gry: mediana, najdłuższa dziesiąta",
                 "Zakończenia"].map((text) => {
    const th = balanceCell("th", text);
    th.scope = "col";
    return th;
  });
  const playRows = plays.classes.map((k) => {
    const th = balanceCell("th", k.name, " ", balanceSmall(`rozgrywek: ${k.runs}`));
    th.scope = "row";
    const endings = k.endings.map((e) => `${e.name || "(bez nazwy)"} (wiersz ${e.line}): ${e.share}`).join("; ");
    return balanceCell("tr", th, balanceCell("td", k.unbeaten), balanceCell("td", `${k.defeats[0]}, ${k.defeats[1]}`),
                balanceCell("td", `${k.minutes[0]}, ${k.minutes[1]}`), balanceCell("td", endings));
  });
  const playTable = balanceCell("table", balanceCell("caption", `${plays.runs} rozgrywek całej gry, los ${plays.seed}; to samo w terminalu: ` +
                                                  `szkolne-rpg --balance PLIK --runs ${plays.runs} --seed ${plays.seed}`),
                         balanceCell("thead", balanceCell("tr", ...heads)), balanceCell("tbody", ...playRows));
  playTable.id = "plays";
  const unseen = balanceCell("p", plays.unseen.length ? `Wiersze, których nie pokazała żadna rozgrywka: ${plays.unseen.join(", ")}.`
    : "Każdy wiersz historii pokazała któraś rozgrywka.");
  unseen.id = "unseen";
  return [playTable, unseen];
}
