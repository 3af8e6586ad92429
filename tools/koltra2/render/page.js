(function () {
  'use strict';
  function all(selector) { return Array.prototype.slice.call(document.querySelectorAll(selector)); }
  function axisParts(axis) {
    return all('.axis-line[data-axis="' + axis + '"], .point[data-axis="' + axis + '"]');
  }
  function setAxis(button, shown) {
    button.setAttribute('aria-pressed', shown ? 'true' : 'false');
    axisParts(button.dataset.axis).forEach(function (part) { part.classList.toggle('hidden', !shown); });
  }
  all('.axis-toggle').forEach(function (button) {
    button.addEventListener('click', function () {
      setAxis(button, button.getAttribute('aria-pressed') !== 'true');
    });
  });
  var readout = document.getElementById('readout');
  all('.point').forEach(function (point) {
    point.addEventListener('mouseenter', function () {
      readout.textContent = point.querySelector('title').textContent;
    });
  });
  var check = {
    nodes: all('.node').length,
    nextLinks: all('.link.next').length,
    jumpLinks: all('.link.jump').length,
    danglingLinks: all('.link-dangling').length,
    axisLines: all('.axis-line').length,
    points: all('.point').length,
    startNodes: all('.node.start').length,
    unreachableNodes: all('.node.unreachable').length,
    nodesWithFindings: all('.node.has-finding').length,
    // The page's own two; any other came from the file's text.
    scripts: all('script').length,
    loopNote: document.getElementById('timeline-loop') ? document.getElementById('timeline-loop').textContent : '',
    errors: window.pageErrors
  };
  if (location.hash === '#self-test') {
    var first = document.querySelector('.axis-toggle');
    if (first) {
      first.click();
      var hidden = axisParts(first.dataset.axis).every(function (p) { return p.classList.contains('hidden'); });
      first.click();
      var shown = axisParts(first.dataset.axis).every(function (p) { return !p.classList.contains('hidden'); });
      check.legendHidesAndShows = hidden && shown;
    }
  }
  document.getElementById('page-check').textContent = JSON.stringify(check);
})();
