// The timeline of an open motion, drawn from its data as the page of
// 'koltra2 show' draws it (tools/koltra2/render/timeline.cpp): the poses met
// by following next links from the start node, each enabled axis's value
// over the summed pose times, with its legend and readout.
import { svg } from './graph.js';
import { axisValues, fixed1, formatG, hex4, poseTime, shown } from './words.js';

const PLOT_WIDTH = 960;
const PLOT_HEIGHT = 380;
const PLOT_LEFT = 64;
const PLOT_RIGHT = 24;
const PLOT_TOP = 16;
const PLOT_BOTTOM = 48;

// A colour for each axis, far apart for neighbours.
export function axisColour(axis) {
  return 'hsl(' + fixed1((axis * 137.508) % 360) + ', 70%, ' + (axis % 2 === 0 ? '38%' : '50%') + ')';
}

// A step of 1, 2 or 5 times a power of ten that cuts `span` into about `parts`.
function niceStep(span, parts) {
  const raw = span / parts;
  const power = Math.pow(10, Math.floor(Math.log10(raw)));
  for (const factor of [1, 2, 5]) {
    if (factor * power >= raw) {
      return factor * power;
    }
  }
  return 10 * power;
}

// Rounded half away from zero, as lround rounds.
const rounded = (value) => Math.sign(value) * Math.round(Math.abs(value)) || 0;

const quotedName = (node) => (node.name ? ' \u201C' + node.name + '\u201D' : '');

function pointWords(motion, point, value, axis) {
  const node = motion.model.nodes[point.node];
  const byte = motion.view.timeBytes[point.node];
  return 'node ' + point.node + quotedName(node) + ', time ' + point.time + ' (pose time ' +
    poseTime(node) + (byte !== poseTime(node) ? ", the board's time byte " + byte : '') + '), axis ' +
    axis + ': ' + value + ' (' + hex4(value) + ')';
}

function plot(motion) {
  const points = motion.view.timeline.points;
  const axes = motion.model.enabledAxes;
  const values = points.map((point) => axisValues(motion.model.nodes[point.node], axes));
  let lowest = Infinity;
  let highest = -Infinity;
  for (const row of values) {
    for (const value of row) {
      lowest = Math.min(lowest, value);
      highest = Math.max(highest, value);
    }
  }
  if (lowest >= highest) {
    lowest -= 1;
    highest += 1;
  }
  const span = highest - lowest;
  lowest -= span * 0.05;
  highest += span * 0.05;
  const last = points[points.length - 1].time;
  const end = last > 0 ? last : 1;
  const plotWidth = PLOT_WIDTH - PLOT_LEFT - PLOT_RIGHT;
  const plotHeight = PLOT_HEIGHT - PLOT_TOP - PLOT_BOTTOM;
  const x = (time) => PLOT_LEFT + time / end * plotWidth;
  const y = (value) => PLOT_TOP + (highest - value) / (highest - lowest) * plotHeight;

  const drawing = svg('svg', {
    id: 'timeline-svg', xmlns: 'http://www.w3.org/2000/svg', width: PLOT_WIDTH, height: PLOT_HEIGHT,
    viewBox: '0 0 ' + PLOT_WIDTH + ' ' + PLOT_HEIGHT, role: 'img', 'aria-label': 'axis positions over time',
  });
  // Grid and scales.
  const timeStep = niceStep(end, 8);
  for (let t = 0; t <= end + timeStep * 1e-9; t += timeStep) {
    drawing.append(
      svg('line', { class: 'grid', x1: fixed1(x(t)), x2: fixed1(x(t)), y1: PLOT_TOP, y2: fixed1(PLOT_TOP + plotHeight) }),
      svg('text', { class: 'tick', x: fixed1(x(t)), y: fixed1(PLOT_TOP + plotHeight + 16), 'text-anchor': 'middle' },
        formatG(t)));
  }
  const valueStep = niceStep(highest - lowest, 5);
  for (let v = Math.ceil(lowest / valueStep) * valueStep; v <= highest; v += valueStep) {
    drawing.append(
      svg('line', { class: 'grid', x1: PLOT_LEFT, x2: fixed1(PLOT_LEFT + plotWidth), y1: fixed1(y(v)), y2: fixed1(y(v)) }),
      svg('text', { class: 'tick', x: PLOT_LEFT - 6, y: fixed1(y(v) + 4), 'text-anchor': 'end' },
        String(rounded(v))));
  }
  drawing.append(
    svg('text', { class: 'axis-label', x: fixed1(PLOT_LEFT + plotWidth / 2), y: PLOT_HEIGHT - 8, 'text-anchor': 'middle' },
      "time (the file's units)"),
    svg('text', {
      class: 'axis-label', transform: 'translate(14,' + fixed1(PLOT_TOP + plotHeight / 2) + ') rotate(-90)',
      'text-anchor': 'middle',
    }, 'axis value'));
  // A mark at each pose's time, naming its node.
  for (const point of points) {
    const node = motion.model.nodes[point.node];
    drawing.append(svg('line', {
      class: 'pose-mark', x1: fixed1(x(point.time)), x2: fixed1(x(point.time)), y1: PLOT_TOP,
      y2: fixed1(PLOT_TOP + plotHeight),
    }, svg('title', {}, shown('node ' + point.node + quotedName(node) + ' reached at time ' + point.time))));
  }
  for (let axis = 0; axis < axes; ++axis) {
    const colour = axisColour(axis);
    const at = points.map((point, k) => [fixed1(x(point.time)), fixed1(y(values[k][axis]))]);
    drawing.append(svg('polyline', {
      class: 'axis-line', 'data-axis': axis, stroke: colour, points: at.map((p) => p.join(',')).join(' '),
    }));
    points.forEach((point, k) => {
      drawing.append(svg('circle', {
        class: 'point', 'data-axis': axis, cx: at[k][0], cy: at[k][1], r: '3.5', fill: colour,
      }, svg('title', {}, shown(pointWords(motion, point, values[k][axis], axis)))));
    });
  }
  return drawing;
}

function pathWords(timeline) {
  if (timeline.path.length === 0) {
    return 'The motion has no nodes.';
  }
  return 'Following next links from the start node: node ' + timeline.path.join(' \u2192 ') +
    (timeline.loopsBackTo !== null ? ', then loops back to node ' + timeline.loopsBackTo + '.'
      : ', where the motion ends.') +
    ' Jumps and conditions are not followed: which way they go is the board\'s to decide.';
}

function element(tag, attributes, ...children) {
  const made = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    made.setAttribute(name, String(value));
  }
  made.append(...children);
  return made;
}

// The timeline's section: the path, its legend and readout, and the plot.
export function drawTimeline(motion) {
  const timeline = motion.view.timeline;
  const section = element('section', { id: 'timeline' }, element('h2', {}, 'Timeline'),
    element('p', { id: 'timeline-path' }, shown(pathWords(timeline))));
  if (timeline.loopsBackTo !== null) {
    section.append(element('p', { id: 'timeline-loop', class: 'loop-note' },
      'loops back to node ' + timeline.loopsBackTo));
  }
  if (timeline.points.length === 0 || motion.model.enabledAxes === 0) {
    section.append(element('p', { id: 'timeline-empty' },
      'No pose lies on that path, so there is nothing to plot.'));
    return section;
  }
  section.append(element('p', {}, 'Each pose is reached at the end of its pose time, summed from ' +
    'the start; time is in the file\'s own units. Lines join the poses; how an axis moves between ' +
    'them is the board\'s.'));
  const legend = element('div', { id: 'legend', 'aria-label': 'axes' });
  for (let axis = 0; axis < motion.model.enabledAxes; ++axis) {
    legend.append(element('button', { type: 'button', class: 'axis-toggle', 'data-axis': axis, 'aria-pressed': 'true' },
      element('span', { class: 'swatch', style: 'background:' + axisColour(axis) }), 'axis ' + axis));
  }
  section.append(legend, element('p', { id: 'readout', 'aria-live': 'polite' },
    'Point at a pose for its node, time and value.'), plot(motion));
  return section;
}
