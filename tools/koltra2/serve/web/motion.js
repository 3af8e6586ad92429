// The motion panel: the motion files of the served folder, kept current; a
// new motion; and the motion open, shown as the control center drew it
// (its node graph and timeline as `koltra2 show` draws them, drawing/draw.js
// puts them on the page), with the legend's buttons and the readout, a
// click on a node or a pose choosing it, and the timeline's zoom.
//
// Whatever works on an open motion beside the drawing comes in as a motion
// tool: addMotionTool({ name, mount(container, motion, context) }), where
// `motion` is the document of GET /api/motion (motion_document.h) with the
// session's facts beside it, and `context` offers reopen(), setUnsaved(changed)
// and the request helpers; mount may return an object with unmount() and
// choose(node), and zoomed(zoom), called when the timeline's zoom changes.
// A tool that changes the motion shows it as it now stands with
// showMotion(document): the views draw the motion being edited, not the file.
//
// While a tool holds changes to the open motion that are not saved, the
// heading says so, opening a motion from the list asks first whether to
// discard them, and the browser asks before the page is reloaded or closed.
import { element, get, post, request, shownName } from './api.js';
import { draw } from './drawing/draw.js';

const byId = (id) => document.getElementById(id);
const LIST_PAUSE_MS = 4000;
const ZOOMS = [1, 2, 4, 8];

let facts = null;  // the session's facts of motion files
const tools = [];
const listeners = [];
let mounted = [];
let current = null;  // the document shown
let zoom = 1;
let selected = -1;
const unsaved = new Set();  // the tools of the open motion that hold unsaved changes

export function addMotionTool(tool) {
  tools.push(tool);
  if (current) {
    mountTool(tool, current);
  }
}

// `listener(motion)` after a motion opens.
export function onMotionOpened(listener) {
  listeners.push(listener);
}

// The motion shown: the document of the file opened, or of the editor's
// motion as it now stands.
export function openedMotion() {
  return current;
}

export function timelineZoom() {
  return zoom;
}

function warnBeforeLeaving(event) {
  event.preventDefault();
  event.returnValue = '';  // what older browsers ask by
}

function setUnsaved(tool, changed) {
  const before = unsaved.size > 0;
  if (changed) {
    unsaved.add(tool);
  } else {
    unsaved.delete(tool);
  }
  const now = unsaved.size > 0;
  byId('motion-unsaved').hidden = !now;
  if (now && !before) {
    window.addEventListener('beforeunload', warnBeforeLeaving);
  } else if (!now && before) {
    window.removeEventListener('beforeunload', warnBeforeLeaving);
  }
}

function mountTool(tool, motion) {
  const container = element('div', { class: 'motion-tool', 'data-tool': tool.name });
  byId('motion-tools').append(container);
  let alive = true;
  const made = tool.mount(container, motion, {
    reopen: () => openMotion(motion.file),
    setUnsaved: (changed) => { if (alive) { setUnsaved(tool, changed); } },
    get, post, request,
  }) || {};
  mounted.push({
    tool: made,
    unmount: () => {
      alive = false;
      if (typeof made.unmount === 'function') {
        made.unmount();
      }
      container.remove();
      setUnsaved(tool, false);
    },
  });
}

const discardDialog = byId('discard-dialog');
byId('discard-yes').addEventListener('click', () => discardDialog.close('discard'));
byId('discard-keep').addEventListener('click', () => discardDialog.close('keep'));

// Whether the open motion's unsaved changes may go: true at once when there
// are none, else the person's answer (Escape keeps them).
export function mayDiscard() {
  if (unsaved.size === 0) {
    return Promise.resolve(true);
  }
  byId('discard-question').textContent = 'Discard the unsaved changes to ' + (current.file ? shownName(current.file) : 'the new motion') + '?';
  discardDialog.returnValue = '';
  discardDialog.showModal();
  return new Promise((resolve) => {
    discardDialog.addEventListener('close', () => resolve(discardDialog.returnValue === 'discard'), { once: true });
  });
}

// An encoding in a person's words, as the session gives them.
export function encodingWords(name) {
  const known = facts.encodings.find((encoding) => encoding.name === name);
  return known ? known.words : name;
}

// "KOLTRA2_OK: the library loads it", or why the library refuses it.
function verdictText(motion) {
  const verdict = motion.model.verdict;
  if (!verdict) {
    return 'The writer cannot write this motion: ' + (motion.refusal ? motion.refusal.text : 'it is refused');
  }
  return verdict.result + (verdict.code === 0 ? ': the library loads it'
    : ': the library refuses it: ' + verdict.reason);
}

function summaryRows(motion) {
  const model = motion.model;
  const verdict = model.verdict;
  const rows = [
    ['format', model.format || 'unknown'],
    ['encoding', encodingWords(model.encoding)],
    ['nodes', String(model.nodes.length)],
    ['enabled axes', String(model.enabledAxes)],
  ];
  if (verdict && verdict.imageLength > 0) {
    rows.push(['image', verdict.imageLength + ' bytes']);
    rows.push(['transfers', verdict.transfers + ', the load\u2019s pauses at least ' + motion.pauseFloorMs + ' ms']);
  } else {
    rows.push(['image', 'none: the library compiles nothing of this motion']);
  }
  // A finding that counts others ("and N more like it") stands for them.
  const count = model.findings.reduce((n, f) => n + (f.more || 1), 0);
  rows.push(['findings', count === 0 ? 'none' : String(count)]);
  return rows.map(([what, value]) => element('tr', {}, element('th', { scope: 'row', text: what }),
    element('td', { text: value })));
}

function findingsTable(motion) {
  const findings = motion.model.findings;
  if (findings.length === 0) {
    return [];
  }
  const rows = findings.map((f) => element('tr', { class: 'finding ' + f.severity },
    element('td', { text: f.line === null ? '' : String(f.line) }),
    element('td', { text: f.node === null ? '' : String(f.node) }),
    element('td', { text: f.severity }),
    element('td', { class: 'code', text: f.code }),
    element('td', { text: f.message })));
  return [element('h3', { text: 'Findings' }), element('table', { id: 'motion-findings-table' },
    element('thead', {}, element('tr', {}, ...['line', 'node', 'severity', 'code', 'what the checker found']
      .map((t) => element('th', { scope: 'col', text: t })))),
    element('tbody', {}, ...rows))];
}

// The legend hides and shows each axis; the readout names the pose under
// the pointer; a click on a pose, or on a node of the graph, chooses it.
function wireDrawings() {
  const timeline = byId('motion-timeline');
  const hidden = new Set();
  for (const button of timeline.querySelectorAll('.axis-toggle')) {
    if (axesHidden.has(button.dataset.axis)) {
      hidden.add(button.dataset.axis);
      button.setAttribute('aria-pressed', 'false');
    }
    button.addEventListener('click', () => {
      const shown = button.getAttribute('aria-pressed') !== 'true';
      button.setAttribute('aria-pressed', shown ? 'true' : 'false');
      if (shown) {
        axesHidden.delete(button.dataset.axis);
      } else {
        axesHidden.add(button.dataset.axis);
      }
      showAxes(timeline);
    });
  }
  showAxes(timeline);
  const readout = timeline.querySelector('#readout');
  // A pose's mark names its node and time; a point's marker, where the
  // timeline has them, its value too.
  for (const point of timeline.querySelectorAll('.point, .pose-mark')) {
    point.addEventListener('mouseenter', () => {
      readout.textContent = point.querySelector('title').textContent;
    });
  }
  for (const part of timeline.querySelectorAll('.point, .pose-mark')) {
    part.addEventListener('click', () => choose(Number(part.dataset.node)));
  }
  for (const node of byId('motion-graph').querySelectorAll('.node')) {
    node.addEventListener('click', () => choose(Number(node.dataset.position)));
  }
  markSelected();
}

// The axes hidden by the legend stay hidden as the motion is drawn anew.
const axesHidden = new Set();
function showAxes(timeline) {
  for (const part of timeline.querySelectorAll('.axis-line, .point')) {
    part.classList.toggle('hidden', axesHidden.has(part.dataset.axis));
  }
}

function choose(node) {
  for (const { tool } of mounted) {
    if (typeof tool.choose === 'function') {
      tool.choose(node);
    }
  }
}

// The node chosen in the editor, marked in the graph and the timeline.
export function setSelected(node) {
  selected = node;
  markSelected();
}

function markSelected() {
  for (const part of document.querySelectorAll('#motion-graph .node.selected, #motion-timeline .selected')) {
    part.classList.remove('selected');
  }
  for (const part of document.querySelectorAll('#node-' + selected + ', #motion-timeline [data-node="' + selected + '"]')) {
    part.classList.add('selected');
  }
}

// Shows a document of the motion: the file's, or the editor's motion as it
// stands, drawn by the control center.
export function showMotion(motion) {
  current = { ...motion, kinds: facts.kindsByName };
  byId('motion-name').textContent = ': ' + (motion.file ? shownName(motion.file) : 'new motion');
  byId('motion-empty').hidden = true;
  byId('motion-view').hidden = false;
  const verdict = byId('motion-verdict');
  verdict.textContent = verdictText(motion);
  verdict.className = motion.model.verdict && motion.model.verdict.code === 0 ? 'loads' : 'refused';
  byId('motion-summary').replaceChildren(...summaryRows(motion));
  // Drawn by the control center; every text of the file in it as text.
  const graph = motion.drawing.graph;
  byId('motion-graph').replaceChildren(graph ? draw(graph)
    : element('p', { text: 'The library reads no nodes from this motion.' }));
  byId('motion-timeline').replaceChildren(draw(motion.drawing.timeline));
  zoom = motion.drawing.zoom;
  byId('timeline-zoom').textContent = 'zoom \u00D7' + zoom;
  byId('timeline-zoom-in').disabled = zoom === ZOOMS[ZOOMS.length - 1];
  byId('timeline-zoom-out').disabled = zoom === ZOOMS[0];
  wireDrawings();
  byId('motion-findings').replaceChildren(...findingsTable(motion));
  byId('motion-drawn').textContent = 'Drawn as it stands' + (unsaved.size > 0 ? ', with the changes not saved' : '') +
    ', at ' + new Date().toLocaleTimeString();
  byId('motion-view').dataset.drawn = String(Number(byId('motion-view').dataset.drawn || 0) + 1);
}

async function setZoom(by) {
  const next = ZOOMS[Math.min(Math.max(ZOOMS.indexOf(zoom) + by, 0), ZOOMS.length - 1)];
  if (next === zoom || !current) {
    return;
  }
  // A tool that holds the motion draws it anew; else the file is asked again.
  const holder = mounted.find(({ tool }) => typeof tool.zoomed === 'function');
  if (holder) {
    holder.tool.zoomed(next);
  } else if (current.file) {
    const motion = await get('/api/motion?file=' + encodeURIComponent(current.file) + '&zoom=' + next);
    showMotion(motion);
  }
}

function mountAll(motion) {
  for (const { unmount } of mounted) {
    unmount();
  }
  mounted = [];
  selected = -1;
  showMotion(motion);
  markListed(motion.file);
  for (const tool of tools) {
    mountTool(tool, current);
  }
  for (const listener of listeners) {
    listener(current);
  }
  return current;
}

function markListed(file) {
  for (const button of document.querySelectorAll('#motion-list button')) {
    button.setAttribute('aria-pressed', button.dataset.file === file ? 'true' : 'false');
  }
}

export async function openMotion(file) {
  return mountAll(await get('/api/motion?file=' + encodeURIComponent(file) + '&zoom=' + zoom));
}

// A motion file as a save gave it back (its document, read back by the
// writer and drawn): opened as it stands, not asked for again.
export function openSaved(document) {
  return mountAll(document);
}

// The session's facts of motion files: formats, encodings, kinds of node.
export function setMotionFacts(motionFacts) {
  facts = { ...motionFacts, kindsByName: Object.fromEntries(motionFacts.kinds.map((k) => [k.name, k])) };
}

export function motionFacts() {
  return facts;
}

let listed = '';

// The list of motion files, as the folder holds them now.
export async function listMotions() {
  const list = byId('motion-list');
  const note = byId('motion-list-note');
  try {
    const answer = await get('/api/motions');
    byId('folder').textContent = 'In ' + answer.folder;
    const names = JSON.stringify(answer.files.map((f) => f.file));
    if (names !== listed) {
      listed = names;
      const focused = document.activeElement && document.activeElement.dataset
        ? document.activeElement.dataset.file : undefined;
      list.replaceChildren(...answer.files.map((f) => element('li', {},
        element('button', {
          type: 'button', class: 'motion-file', 'data-file': f.file, 'aria-pressed': 'false',
          text: shownName(f.file),
          onclick: async () => {
            if (await mayDiscard()) {
              openMotion(f.file).catch((error) => { note.textContent = shownName(f.file) + ': ' + error.message; });
            }
          },
        }))));
      markListed(current ? current.file : null);
      if (focused) {
        list.querySelector('[data-file="' + CSS.escape(focused) + '"]')?.focus();
      }
    }
    note.textContent = answer.files.length === 0 ? 'No motion files (names ending in .txt) in this folder.'
      : answer.complete ? '' : 'The list stops at its limit; not every motion file is in it.';
  } catch (error) {
    note.textContent = 'The motion files cannot be listed: ' + error.message;
  }
}

function fillChoice(select, options, value) {
  select.replaceChildren(...options.map(([v, text]) => element('option', { value: v, text })));
  select.value = value;
}

// A new motion: one pose on the axes asked for, in the format and encoding
// chosen, not in any file until it is saved.
async function newMotion(event) {
  event.preventDefault();
  const note = byId('new-motion-note');
  const axes = byId('new-axes').value.trim();
  if (!(await mayDiscard())) {
    return;
  }
  try {
    const motion = await post('/api/motion/new', {
      format: byId('new-format').value, encoding: byId('new-encoding').value, axes: /^\d+$/.test(axes) ? Number(axes) : axes,
      zoom,
    });
    note.textContent = '';
    mountAll(motion);
  } catch (error) {
    note.textContent = 'No new motion: ' + error.message;
    note.className = 'failed';
  }
}

export async function initMotions() {
  fillChoice(byId('new-format'), facts.formats.map((f) => [f.name, f.name]), facts.formats[0].name);
  fillChoice(byId('new-encoding'), facts.encodings.map((e) => [e.name, e.words]), facts.encodings[0].name);
  byId('new-motion').addEventListener('submit', newMotion);
  byId('timeline-zoom-in').addEventListener('click', () => setZoom(1));
  byId('timeline-zoom-out').addEventListener('click', () => setZoom(-1));
  await listMotions();
  // Files that come and go in the folder show without a reload.
  setInterval(listMotions, LIST_PAUSE_MS);
  window.addEventListener('focus', listMotions);
}
