/*
 * Supplies the look and the behaviour of the site's pages as two texts built into the program,
 * each returned as a view of a string literal. The two depend on the same markup: tables of class
 * catalogue, a table body for each entry, bodies of class lines for the text between entries, and
 * notes and marks inside them. The script adds the class sortable and the aria-sort attribute as
 * it runs, and the stylesheet turns these into the pointer cursor and the arrows. A class renamed
 * in one text has to be renamed in the other and in the markup.
 */
#include "web/site_assets.h"

// The view is of static storage, so it stays valid for the whole run and nobody frees it. The text
// is a raw literal: \25B2 reaches the browser with its backslash, and the text must not contain
// the closing delimiter. Entry cells are styled by position, which keeps classes out of each row
// but fixes the column order: the second is right-aligned, the first and third do not wrap, the
// last holds the description. On narrow screens the first three share a grid line and cells from
// the fourth on span the full width, so a column added before the date would break both layouts.
std::string_view SiteStylesheet() {
  return R"CSS(/* Tivok File: the file catalogue */
html { -webkit-text-size-adjust: 100%; text-size-adjust: 100%; }
body { margin: 0 auto; padding: 0.5em 1em 2em; max-width: 72em;
       font-family: system-ui, sans-serif; line-height: 1.4; color: #1b1b1b; background: #fdfdfb; }
h1 { font-size: 1.4em; margin: 0.6em 0 0.3em; }
nav, .created { margin: 0.4em 0; }
a { color: #0b4f9c; }
pre.board { font-family: "DejaVu Sans Mono", "Cascadia Mono", monospace; line-height: 1.15;
            overflow-x: auto; background: #10203a; color: #d8e0f0; padding: 0.6em; }
.scroll { overflow-x: auto; -webkit-overflow-scrolling: touch; }
table { border-collapse: collapse; width: 100%; }
th, td { padding: 0.25em 0.5em; text-align: left; vertical-align: top; border-bottom: 1px solid #e2e2dc; }
th { background: #eceee6; position: sticky; top: 0; }
table.sortable th { cursor: pointer; user-select: none; }
th[aria-sort="ascending"]::after { content: " \25B2"; }
th[aria-sort="descending"]::after { content: " \25BC"; }
/* The cells of an entry's row go by their place: name, size, date, ...,
   description last. */
td.num, th.num, table.catalogue tr:not(.note) > td:nth-child(2) { text-align: right; white-space: nowrap; }
table.catalogue tr:not(.note) > td:nth-child(1),
table.catalogue tr:not(.note) > td:nth-child(3) { white-space: nowrap; }
table.catalogue tr:not(.note) > td:last-child { min-width: 14em; overflow-wrap: anywhere; }
tr.note td { color: #555; font-family: "DejaVu Sans Mono", monospace; white-space: pre-wrap;
             overflow-wrap: anywhere; border-bottom: none; }
tbody.lines tr.note td { color: #333; background: #f5f5ef; }
.mark { display: inline-block; font-size: 0.75em; font-weight: bold; padding: 0 0.35em;
        border-radius: 0.3em; margin-left: 0.4em; vertical-align: 0.1em; }
.mark.new { background: #1f7a1f; color: #fff; }
.mark.offline { background: #9c1b1b; color: #fff; margin-left: 0; }
.mark.folder { background: #5a5a8c; color: #fff; }
tr.offline > td:first-child { color: #777; }
tfoot td { font-weight: bold; border-top: 2px solid #999; }
input.search { font-size: 1em; padding: 0.3em 0.5em; margin: 0.5em 0; width: 100%; max-width: 24em;
               box-sizing: border-box; }
.board-name { margin: 0.4em 0 0; font-weight: bold; color: #555; }
nav.pages { margin: 0.5em 0; line-height: 1.8; }
.search-status { margin: 0.2em 0; color: #555; }
@media (max-width: 40em) {
  body { padding: 0.3em 0.5em 1em; }
  th, td { padding: 0.2em 0.3em; }
  /* On a phone an entry is two lines: its name, size and date, then the
     rest (the area, the description) under them at the full width. */
  table.catalogue, table.catalogue thead, table.catalogue tbody { display: block; }
  table.catalogue tr:not(.note) { display: grid; grid-template-columns: minmax(0, 1fr) auto auto; }
  table.catalogue tr:not(.note) > :nth-child(n+4) { grid-column: 1 / -1; }
  table.catalogue tr:not(.note) > td:last-child { min-width: 0; }
  table.catalogue tr:not(.note) > td:nth-child(1) { white-space: normal; overflow-wrap: anywhere; }
  table.catalogue tr.note { display: block; }
  table.catalogue tr.note td { display: block; }
}
)CSS";
}

// Sorting moves whole table bodies, so an entry's notes travel with it; equal keys keep listing
// order, and a size without a title counts as -1, below an empty file's 0. For the site search,
// each row of a data file must have seven fields: name, link, area number, area link, size, date
// and description. The lowercased search text is pushed on as the eighth and read as row[7]. Each
// file's call to tfileSearchChunk requests the next, so the chain goes on only if that call comes.
// Queries are escaped like the rows: a&b is looked up as a&amp;b. With 250 matches, 200 are drawn.
std::string_view SiteScript() {
  return R"JS(// Tivok File: sorting and searching of the catalogue's tables.
"use strict";
(function () {
  // A size sorts by the exact bytes in its title (an offline file has
  // none); a text by the cell's text without its marks.
  function key(group, column, numeric) {
    var cell = group.rows[0].cells[column];
    if (numeric) return cell.title ? parseInt(cell.title, 10) : -1;
    // A CD-ROM date as written carries its value.
    if (cell.dataset.key) return cell.dataset.key;
    var text = "";
    Array.prototype.forEach.call(cell.childNodes, function (node) {
      if (!(node.classList && node.classList.contains("mark"))) text += node.textContent;
    });
    return text.toLowerCase();
  }
  // Each entry is a group of rows of its own; "lines" hold the lines that
  // stand between the entries.
  function groups(table) {
    return Array.prototype.filter.call(table.tBodies, function (b) {
      return !b.classList.contains("lines");
    });
  }
  function sortBy(table, header, column) {
    var order = header.getAttribute("aria-sort");
    var next = order === "ascending" ? "descending" : order === "descending" ? "none" : "ascending";
    Array.prototype.forEach.call(table.tHead.rows[0].cells, function (th) {
      th.removeAttribute("aria-sort");
    });
    var numeric = header.classList.contains("num");
    var all = Array.prototype.slice.call(table.tBodies);
    if (next === "none") {
      all.sort(function (a, b) { return a.dataset.order - b.dataset.order; });
      table.classList.remove("sorted");
    } else {
      header.setAttribute("aria-sort", next);
      var sign = next === "ascending" ? 1 : -1;
      var keyed = groups(table).map(function (b) {
        return { body: b, key: key(b, column, numeric), order: Number(b.dataset.order) };
      });
      keyed.sort(function (a, b) {
        if (a.key < b.key) return -sign;
        if (a.key > b.key) return sign;
        return a.order - b.order;
      });
      all = keyed.map(function (k) { return k.body; });
      table.classList.add("sorted");
    }
    all.forEach(function (b) { table.appendChild(b); });
    showLines(table);
  }
  // Lines between the entries belong to their place in the listing: shown
  // only in listing order and while nothing is searched for.
  function showLines(table) {
    var plain = !table.classList.contains("sorted") && !table.dataset.query;
    Array.prototype.forEach.call(table.tBodies, function (b) {
      if (b.classList.contains("lines")) b.hidden = !plain;
    });
  }
  function filter(table, query) {
    table.dataset.query = query;
    var words = query.toLowerCase().split(/\s+/).filter(Boolean);
    groups(table).forEach(function (b) {
      var text = b.textContent.toLowerCase();
      b.hidden = !words.every(function (w) { return text.indexOf(w) >= 0; });
    });
    showLines(table);
  }
  Array.prototype.forEach.call(document.querySelectorAll("table.catalogue"), function (table) {
    Array.prototype.forEach.call(table.tBodies, function (b, i) { b.dataset.order = i; });
    table.classList.add("sortable");
    Array.prototype.forEach.call(table.tHead.rows[0].cells, function (th, column) {
      th.tabIndex = 0;
      th.addEventListener("click", function () { sortBy(table, th, column); });
      th.addEventListener("keydown", function (e) {
        if (e.key === "Enter" || e.key === " ") { e.preventDefault(); sortBy(table, th, column); }
      });
    });
    var box = document.createElement("input");
    box.type = "search";
    box.className = "search";
    box.placeholder = "Search names and descriptions";
    box.setAttribute("aria-label", "Search");
    box.addEventListener("input", function () { filter(table, box.value); });
    var place = table.closest(".scroll") || table;
    place.parentNode.insertBefore(box, place);
  });
  // The index's search across every area: the data files (search-N.js,
  // each calling tfileSearchChunk) load one after another once the first
  // key is typed, by script elements, which work from disk too. Their
  // texts are HTML already, as the pages show them.
  var site = document.querySelector("div.site-search");
  if (!site) return;
  var chunks = Number(site.dataset.chunks), loaded = 0, started = false, rows = [];
  var areas = {};
  Array.prototype.forEach.call(document.querySelectorAll("table.areas tbody tr"), function (tr) {
    areas[tr.cells[0].textContent] = tr.cells[1].textContent;
  });
  var input = document.createElement("input");
  input.type = "search";
  input.className = "search";
  input.placeholder = "Search every area";
  input.setAttribute("aria-label", "Search every area");
  var status = document.createElement("p");
  status.className = "search-status";
  var results = document.createElement("div");
  results.className = "scroll";
  site.appendChild(input);
  site.appendChild(status);
  site.appendChild(results);
  function html(text) {
    return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
               .replace(/"/g, "&quot;").replace(/'/g, "&#39;");
  }
  function loadNext() {
    if (loaded >= chunks) return;
    var script = document.createElement("script");
    script.src = "search-" + (loaded + 1) + ".js";
    document.head.appendChild(script);
  }
  window.tfileSearchChunk = function (number, data) {
    data.forEach(function (row) {
      row.push((row[0] + " " + row[6]).toLowerCase());
      rows.push(row);
    });
    loaded = Math.max(loaded, number);
    show();
    loadNext();
  };
  // The matches of the current query, found as the data comes: a new chunk
  // is searched alone, and the table is drawn again only while it grows.
  var limit = 200, query = null, found = [], scanned = 0;
  function show() {
    var text = input.value.toLowerCase();
    if (text !== query) {
      query = text;
      found = [];
      scanned = 0;
      results.textContent = "";
    }
    var words = html(text).split(/\s+/).filter(Boolean);
    if (!words.length) {
      status.textContent = "";
      scanned = rows.length;
      return;
    }
    var before = found.length;
    for (; scanned < rows.length; scanned++) {
      var haystack = rows[scanned][7];
      if (words.every(function (w) { return haystack.indexOf(w) >= 0; })) found.push(rows[scanned]);
    }
    var more = loaded < chunks ? " (still searching)" : "";
    status.textContent = found.length + (found.length === 1 ? " file" : " files") +
        (found.length > limit ? ", the first " + limit + " shown" : "") + more;
    if (found.length === before && results.firstChild) return;
    if (before >= limit && results.firstChild) return;
    if (!found.length) return;
    var out = "<table class=\"catalogue results\"><thead><tr><th>Name</th>" +
        "<th class=\"num\">Size</th><th>Date</th><th>Area</th><th>Description</th></tr></thead>";
    found.slice(0, limit).forEach(function (row) {
      var name = row[1] ? "<a href=\"" + row[1] + "\">" + row[0] + "</a>" : row[0];
      out += "<tbody><tr><td>" + name + "</td><td>" + row[4] + "</td><td>" + row[5] +
          "</td><td><a href=\"" + row[3] + "\">" + html(areas[row[2]] || String(row[2])) +
          "</a></td><td>" + row[6] + "</td></tr></tbody>";
    });
    results.innerHTML = out + "</table>";
  }
  input.addEventListener("input", function () {
    if (!started) {
      started = true;
      loadNext();
    }
    show();
  });
})();
)JS";
}
