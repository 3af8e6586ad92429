// The node graph of an open motion, drawn from its data as the page of
// 'koltra2 show' draws it (tools/koltra2/render/graph_layout.cpp): one box a
// node in list order, a row each, and a lane for each link that bends, so
// that no two cross in one lane. A next link to the following node goes
// straight down, every other next link bends round the right side, jumps
// round the left.
import { linkDescription, nodeDescription, nodeDetail, nodeFindings, nodeHeading, shorten, shown }
  from './words.js';

const SVG = 'http://www.w3.org/2000/svg';
const BOX_WIDTH = 300;
const BOX_HEIGHT = 46;
const ROW = 76;
const LANE = 12;
const SIDE = 18;  // from a box to its first lane
const TOP = 16;
const STUB = 40;  // a link that names no node
const STUB_LABEL = 190;  // room for its words
const OUT_Y = 15;  // where a bent link leaves a box, from its top
const IN_Y = BOX_HEIGHT - 15;  // and where it arrives
const NAME_CHARACTERS = 26;

const KIND_CLASSES = {
  Pose: 'kind-pose', Mif: 'kind-condition', VarCon: 'kind-variable', VarVar: 'kind-variable',
  OldLoop: 'kind-loop', StartMot: 'kind-start', EndMot: 'kind-end',
};

// An SVG element with its attributes in the order given, and its children.
export function svg(tag, attributes, ...children) {
  const made = document.createElementNS(SVG, tag);
  for (const [name, value] of Object.entries(attributes || {})) {
    made.setAttribute(name, String(value));
  }
  made.append(...children);
  return made;
}

const title = (text) => svg('title', {}, shown(text));

// The lane of each bent link: the shortest first, each in the first lane
// where it crosses no link already placed.
function assignLanes(spans) {
  const order = spans.map((_, i) => i).sort((a, b) =>
    (spans[a].high - spans[a].low) - (spans[b].high - spans[b].low));
  const lanes = [];
  const lane = new Array(spans.length).fill(0);
  for (const i of order) {
    let chosen = lanes.findIndex((placed) =>
      !placed.some((other) => !(spans[i].high < other.low || spans[i].low > other.high)));
    if (chosen < 0) {
      chosen = lanes.length;
      lanes.push([]);
    }
    lanes[chosen].push(spans[i]);
    lane[i] = chosen;
  }
  return { lane, used: lanes.length };
}

const straight = (link) => link.kind === 'next' && link.to === link.from + 1;
const rowTop = (position) => TOP + position * ROW;

function nodeClasses(motion, position) {
  const node = motion.model.nodes[position];
  let classes = 'node ' + KIND_CLASSES[node.kind];
  if (position === 0) {
    classes += ' start';
  }
  if (!motion.view.reachable[position]) {
    classes += ' unreachable';
  }
  if (nodeFindings(motion, position).length > 0) {
    classes += ' has-finding';
  }
  if (node.origin !== 'file') {
    classes += ' placed-by-library';
  }
  if (motion.view.links.some((link) => link.from === position && link.to < 0)) {
    classes += ' broken-link';
  }
  return classes;
}

function markers() {
  return svg('defs', {}, ...['next', 'loop', 'condition', 'dangling'].map((kind) =>
    svg('marker', {
      id: 'arrow-' + kind, viewBox: '0 0 10 10', refX: 10, refY: 5, markerWidth: 7, markerHeight: 7,
      orient: 'auto-start-reverse',
    }, svg('path', { class: 'arrow-' + kind, d: 'M0,0 L10,5 L0,10 z' }))));
}

function nodeBox(motion, position, boxLeft) {
  const node = motion.model.nodes[position];
  const heading = svg('text', { class: 'heading', x: 10, y: 19 },
    shown(nodeHeading(motion, position) + (node.name ? ' ' : '')));
  if (node.name) {
    heading.append(svg('tspan', { class: 'name' }, shown(shorten(node.name, NAME_CHARACTERS))));
  }
  let detail = nodeDetail(motion, position);
  if (position === 0) {
    detail = detail ? detail + '; the motion begins here' : 'the motion begins here';
  }
  if (node.origin === 'added') {
    detail += '; added by the library';
  } else if (node.origin !== 'file') {
    detail += (detail ? '; ' : '') + 'moved by the library';
  }
  if (!motion.view.reachable[position]) {
    detail += (detail ? '; ' : '') + 'unreachable';
  }
  const box = svg('g', {
    class: nodeClasses(motion, position), id: 'node-' + position, 'data-position': position,
    transform: 'translate(' + boxLeft + ',' + rowTop(position) + ')',
  }, title(nodeDescription(motion, position)),
  svg('rect', { width: BOX_WIDTH, height: BOX_HEIGHT, rx: 6 }), heading,
  svg('text', { class: 'detail', x: 10, y: 37 }, shown(detail)));
  const findings = nodeFindings(motion, position).length;
  if (findings > 0) {
    box.append(svg('text', { class: 'badge', x: BOX_WIDTH - 8, y: 19, 'text-anchor': 'end' },
      '\u26A0 ' + findings));
  }
  return box;
}

// The node graph's SVG; a note when the library read no nodes.
export function drawGraph(motion) {
  const nodes = motion.model.nodes;
  if (nodes.length === 0) {
    const note = document.createElement('p');
    note.textContent = 'The library reads no nodes from this file.';
    return note;
  }
  const links = motion.view.links;
  const rightLinks = [];
  const leftLinks = [];
  const right = [];
  const left = [];
  links.forEach((link, i) => {
    if (link.to < 0 || straight(link)) {
      return;
    }
    const span = { low: Math.min(link.from, link.to), high: Math.max(link.from, link.to) };
    if (link.kind === 'next') {
      rightLinks.push(i);
      right.push(span);
    } else {
      leftLinks.push(i);
      left.push(span);
    }
  });
  const rightLanes = assignLanes(right);
  const leftLanes = assignLanes(left);
  const boxLeft = 8 + SIDE + LANE * leftLanes.used;
  const stubs = links.some((link) => link.to < 0);
  const width = boxLeft + BOX_WIDTH + Math.max(SIDE + LANE * rightLanes.used, stubs ? STUB + STUB_LABEL : 0) + 8;
  const height = TOP * 2 + (nodes.length - 1) * ROW + BOX_HEIGHT;

  const drawing = svg('svg', {
    id: 'graph-svg', xmlns: SVG, width, height, viewBox: '0 0 ' + width + ' ' + height, role: 'img',
    'aria-label': 'node graph',
  }, markers());
  nodes.forEach((_, position) => drawing.append(nodeBox(motion, position, boxLeft)));
  links.forEach((link, i) => {
    const ends = { 'data-from': link.from, 'data-to': link.to };
    const fromTop = rowTop(link.from);
    if (link.to < 0) {
      // A stub that ends in the words "no node".
      const y = fromTop + (link.kind === 'next' ? OUT_Y : IN_Y);
      const x = boxLeft + BOX_WIDTH;
      const field = link.kind === 'next' ? 'nextIndex ' : 'jumpIndex ';
      drawing.append(svg('g', { class: 'link-dangling ' + link.kind, ...ends },
        title(linkDescription(motion, link)),
        svg('path', { d: 'M' + x + ',' + y + ' h' + STUB, 'marker-end': 'url(#arrow-dangling)' }),
        svg('text', { x: x + STUB + 4, y: y + 4 }, shown(field + link.index + ': no node'))));
      return;
    }
    let d;
    if (straight(link)) {
      const x = boxLeft + BOX_WIDTH / 2;
      d = 'M' + x + ',' + (fromTop + BOX_HEIGHT) + ' V' + rowTop(link.to);
    } else {
      // Next links bend round the right side, jumps round the left.
      const onRight = link.kind === 'next';
      const at = (onRight ? rightLinks : leftLinks).indexOf(i);
      const x = onRight ? boxLeft + BOX_WIDTH : boxLeft;
      const out = SIDE + LANE * (onRight ? rightLanes : leftLanes).lane[at];
      const lane = onRight ? x + out : x - out;
      d = 'M' + x + ',' + (fromTop + OUT_Y) + ' H' + lane + ' V' + (rowTop(link.to) + IN_Y) + ' H' + x;
    }
    drawing.append(svg('path', {
      class: link.kind === 'next' ? 'link next' : 'link jump ' + link.kind, ...ends, d,
      'marker-end': 'url(#arrow-' + link.kind + ')',
    }, title(linkDescription(motion, link))));
  });
  return drawing;
}
