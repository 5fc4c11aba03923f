// A copy of the screen's 25 rows as text, for screen readers: the canvas is only a picture.
// It is brought up to date once per frame the program presents, a row at a time, so that a
// screen reader announces the rows that changed and nothing more often than the screen does.
//   kavrinScreenText(element, kavrin) -> { update(), clear() }
var kavrinScreenText = function (element, kavrin) {
  'use strict';
  var ROWS = 25;
  var rows = [];
  for (var r = 0; r < ROWS; ++r) {
    var line = document.createElement('div');
    element.appendChild(line);
    rows.push(line);
  }

  return {
    update: function () {
      for (var r = 0; r < ROWS; ++r) {
        var text = kavrin.screenText(r).replace(/\s+$/, '');
        if (rows[r].textContent !== text) rows[r].textContent = text;
      }
    },
    clear: function () {
      rows.forEach(function (line) { line.textContent = ''; });
    },
  };
};
