// A copy of the screen's 25 rows as text, for screen readers: the canvas is only a picture.
// It is brought up to date once per frame the program presents, a row at a time, so that a
// screen reader announces the rows that changed and nothing more often than the screen does.
//
// What only colour shows on the screen is said in words: the menu item the bar is on
// ("Color Setup, chosen") and the colour the palette's number stands for. Lines and boxes
// are left out, as they read as strings of symbols.
//   kavrinScreenText(element, kavrin) -> { update(), clear() }
var kavrinScreenText = function (element, kavrin) {
  'use strict';
  var ROWS = 25, COLS = 80;
  var LINES = /[\u2500-\u259f]/g;
  var BARS = '│║';
  var COLOURS = ['black', 'blue', 'green', 'cyan', 'red', 'magenta', 'brown', 'light grey',
                 'dark grey', 'light blue', 'light green', 'light cyan', 'light red',
                 'light magenta', 'yellow', 'white'];
  var rows = [];
  for (var r = 0; r < ROWS; ++r) {
    var line = document.createElement('div');
    element.appendChild(line);
    rows.push(line);
  }

  // The stretches of a row between two bars of a box, with their attribute when it is the
  // same all along: [{from, to, attr}].
  function boxedStretches(text, row) {
    var out = [];
    for (var a = 0; a < COLS; ++a) {
      if (BARS.indexOf(text[a]) < 0) continue;
      var b = a + 1;
      while (b < COLS && BARS.indexOf(text[b]) < 0) ++b;
      if (b >= COLS) break;
      if (b > a + 1) {
        var attr = kavrin.cellAttr(row, a + 1);
        for (var c = a + 2; c < b && attr >= 0; ++c) {
          if (kavrin.cellAttr(row, c) !== attr) attr = -1;
        }
        out.push({ from: a + 1, to: b, attr: attr });
      }
      a = b - 1;
    }
    return out;
  }

  // The menu items the bar is on: in a run of three or more rows with text between the same
  // bars, the one row in a colour of its own. Returns the stretch chosen in each row, or null.
  function chosenStretches(texts, stretches) {
    var chosen = texts.map(function () { return null; });
    var runs = {};  // "from-to" -> rows, in order
    stretches.forEach(function (list, row) {
      list.forEach(function (s) {
        if (s.attr < 0 || !texts[row].slice(s.from, s.to).trim()) return;
        var key = s.from + '-' + s.to, run = runs[key] || (runs[key] = []);
        var last = run[run.length - 1];
        if (last && last[last.length - 1].row === row - 1) last.push({ row: row, s: s });
        else run.push([{ row: row, s: s }]);
      });
    });
    Object.keys(runs).forEach(function (key) {
      runs[key].forEach(function (run) {
        if (run.length < 3) return;
        var attrs = run.map(function (x) { return x.s.attr; });
        var odd = run.filter(function (x) {
          return attrs.indexOf(x.s.attr) === attrs.lastIndexOf(x.s.attr);
        });
        var others = run.filter(function (x) { return x !== odd[0]; });
        var alike = others.every(function (x) { return x.s.attr === others[0].s.attr; });
        if (odd.length === 1 && alike) chosen[odd[0].row] = odd[0].s;
      });
    });
    return chosen;
  }

  function colourName(value) {
    var name = COLOURS[value & 15] + ' on ' + COLOURS[(value >> 4) & 7];
    return value & 0x80 ? name + ', blinking' : name;
  }

  function readable(text) { return text.replace(LINES, ' ').replace(/\s+/g, ' ').trim(); }

  function rowText(text, chosen) {
    var read = readable(text);
    if (chosen) {
      read = [readable(text.slice(0, chosen.from)),
              readable(text.slice(chosen.from, chosen.to)) + ', chosen,',
              readable(text.slice(chosen.to))].filter(Boolean).join(' ').replace(/,$/, '');
    }
    return read.replace(/Color selection (\d+)/, function (all, value) {
      return all + ', ' + colourName(Number(value));
    });
  }

  return {
    update: function () {
      var texts = [], stretches = [];
      for (var r = 0; r < ROWS; ++r) texts.push(kavrin.screenText(r));
      for (r = 0; r < ROWS; ++r) stretches.push(boxedStretches(texts[r], r));
      var chosen = chosenStretches(texts, stretches);
      for (r = 0; r < ROWS; ++r) {
        var text = rowText(texts[r], chosen[r]);
        if (rows[r].textContent !== text) rows[r].textContent = text;
      }
    },
    clear: function () {
      rows.forEach(function (line) { line.textContent = ''; });
    },
  };
};
