"use strict";
// The live page: one stream of the run's state from the program; the table, the results and
// the picture follow it. It only reads: nothing is ever sent back but these GET requests.
(function () {
  const token = new URLSearchParams(window.location.search).get("token") || "";
  const withToken = (path) => path + "?token=" + encodeURIComponent(token);
  const $ = (id) => document.getElementById(id);
  const seen = new Map();  // passage number -> when it first showed here (ms, this clock)
  let picture = -1;

  $("csv").href = withToken("run.csv");
  $("xlsx").href = withToken("run.xlsx");

  function text(tag, className, content) {
    const element = document.createElement(tag);
    if (className) element.className = className;
    element.textContent = content;
    return element;
  }

  function showResults(results) {
    const section = $("results");
    section.replaceChildren();
    for (const result of results) {
      const card = document.createElement("div");
      card.className = "result";
      card.append(text("div", "quantity", result.quantity));
      const value = result.uncertainty ? result.value + " \u00b1 " + result.uncertainty
                                       : result.value;
      card.append(text("div", "value", value + " " + result.unit));
      card.append(text("div", "n", "N = " + result.n));
      section.append(card);
    }
  }

  // Gate A's rows (the one gate's) into the table "passages", gate B's into "passages-b".
  function showRows(rows, sentAt, gate) {
    const now = Date.now();
    const body = document.createElement("tbody");
    for (let i = rows.length - 1; i >= 0; --i) {
      const row = rows[i];
      const line = document.createElement("tr");
      const key = gate + row[0];
      if (!seen.has(key)) seen.set(key, {seenAt: now, sentAt: sentAt});
      const when = seen.get(key);
      line.dataset.n = row[0];
      line.dataset.seenAt = when.seenAt;
      line.dataset.sentAt = when.sentAt;
      for (const cell of row) line.append(text("td", "", cell));
      body.append(line);
    }
    const table = gate === "B" ? "passages-b" : "passages";
    $(table).tBodies[0].replaceWith(body);
    $(gate === "B" ? "count-b" : "count").textContent =
        rows.length ? "(" + rows.length + ")" : "";
  }

  function show(state) {
    $("run").textContent = state.run || "No run yet";
    $("xlsx").hidden = !state.workbook;
    $("interval-title").textContent = state.pendulum ? "T [s]" : "dt [s]";
    $("interval-title-b").textContent = $("interval-title").textContent;
    if (state.rows) {  // a new picture alone comes without them
      showResults(state.results);
      showRows(state.rows, state.sentAt, "A");
      // A run with two gates: gate B's table beside gate A's.
      const twoGates = Array.isArray(state.rowsB);
      $("gate-b").hidden = !twoGates;
      $("table-title").textContent = twoGates ? "Gate A" : "Passages";
      if (twoGates) showRows(state.rowsB, state.sentAt, "B");
    }
    if (state.picture !== picture) {
      picture = state.picture;
      $("chart").src = withToken("chart.svg") + "&v=" + picture;
    }
    $("status").textContent = state.measuring ? "Measuring" : "Not measuring";
    $("status").className = "status";
  }

  const stream = new EventSource(withToken("events"));
  stream.onmessage = (event) => show(JSON.parse(event.data));
  stream.onerror = () => {
    $("status").textContent = stream.readyState === EventSource.CLOSED
        ? "The program stopped sharing." : "Connection lost, trying again…";
    $("status").className = "status lost";
  };
})();
