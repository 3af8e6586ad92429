// The motion panel: the motion files of the served folder, and the one open
// drawn as 'koltra2 show' draws it: the node graph and the timeline drawn
// here from the motion's data (drawing/), with the legend's buttons and the
// readout.
//
// Whatever works on an open motion beside the drawing comes in as a motion
// tool: addMotionTool({ name, mount(container, motion, context) }), where
// `motion` is the document of GET /api/motion (motion_document.h) with the
// session's facts beside it, and `context` offers reopen(), setUnsaved(changed)
// and the request helpers; mount may return a function that unmounts it,
// called before the next motion opens.
//
// While a tool holds changes to the open motion that are not saved, the
// heading says so, opening a motion from the list asks first whether to
// discard them, and the browser asks before the page is reloaded or closed.
import { element, get, post, request } from './api.js';
import { drawGraph } from './drawing/graph.js';
import { drawTimeline } from './drawing/timeline.js';
import { shownName } from './drawing/words.js';

const byId = (id) => document.getElementById(id);

let facts = null;  // the session's facts of motion files
const tools = [];
const listeners = [];
let unmounts = [];
let current = null;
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

export function openedMotion() {
  return current;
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
  let mounted = true;
  const unmount = tool.mount(container, motion, {
    reopen: () => openMotion(motion.file),
    setUnsaved: (changed) => { if (mounted) { setUnsaved(tool, changed); } },
    get, post, request,
  });
  unmounts.push(() => {
    mounted = false;
    if (typeof unmount === 'function') {
      unmount();
    }
    container.remove();
    setUnsaved(tool, false);
  });
}

const discardDialog = byId('discard-dialog');
byId('discard-yes').addEventListener('click', () => discardDialog.close('discard'));
byId('discard-keep').addEventListener('click', () => discardDialog.close('keep'));

// Whether the open motion's unsaved changes may go: true at once when there
// are none, else the person's answer (Escape keeps them).
function mayDiscard() {
  if (unsaved.size === 0) {
    return Promise.resolve(true);
  }
  byId('discard-question').textContent = 'Discard the unsaved changes to ' + shownName(current.file) + '?';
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
function verdictText(verdict) {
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
  if (verdict.imageLength > 0) {
    rows.push(['image', verdict.imageLength + ' bytes']);
    rows.push(['transfers', verdict.transfers + ', the load\u2019s pauses at least ' + motion.pauseFloorMs + ' ms']);
  } else {
    rows.push(['image', 'none: the library compiles nothing of this file']);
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

// The legend hides and shows each axis; the readout names the pose under the pointer.
function wireTimeline(container) {
  const parts = (axis) => container.querySelectorAll(
    '.axis-line[data-axis="' + axis + '"], .point[data-axis="' + axis + '"]');
  for (const button of container.querySelectorAll('.axis-toggle')) {
    button.addEventListener('click', () => {
      const shown = button.getAttribute('aria-pressed') !== 'true';
      button.setAttribute('aria-pressed', shown ? 'true' : 'false');
      for (const part of parts(button.dataset.axis)) {
        part.classList.toggle('hidden', !shown);
      }
    });
  }
  const readout = container.querySelector('#readout');
  for (const point of container.querySelectorAll('.point')) {
    point.addEventListener('mouseenter', () => {
      readout.textContent = point.querySelector('title').textContent;
    });
  }
}

export async function openMotion(file) {
  const motion = { ...await get('/api/motion?file=' + encodeURIComponent(file)), kinds: facts.kindsByName };
  for (const unmount of unmounts) {
    unmount();
  }
  unmounts = [];
  current = motion;
  byId('motion-name').textContent = ': ' + shownName(motion.file);
  byId('motion-empty').hidden = true;
  byId('motion-view').hidden = false;
  const verdict = byId('motion-verdict');
  verdict.textContent = verdictText(motion.model.verdict);
  verdict.className = motion.model.verdict.code === 0 ? 'loads' : 'refused';
  byId('motion-summary').replaceChildren(...summaryRows(motion));
  // Drawn here from the data, every text of the file in it as text.
  byId('motion-graph').replaceChildren(drawGraph(motion));
  const timeline = byId('motion-timeline');
  timeline.replaceChildren(drawTimeline(motion));
  wireTimeline(timeline);
  byId('motion-findings').replaceChildren(...findingsTable(motion));
  for (const button of document.querySelectorAll('#motion-list button')) {
    button.setAttribute('aria-pressed', button.dataset.file === file ? 'true' : 'false');
  }
  for (const tool of tools) {
    mountTool(tool, motion);
  }
  for (const listener of listeners) {
    listener(motion);
  }
  return motion;
}

// The session's facts of motion files: formats, encodings, kinds of node.
export function setMotionFacts(motionFacts) {
  facts = { ...motionFacts, kindsByName: Object.fromEntries(motionFacts.kinds.map((k) => [k.name, k])) };
}

export function motionFacts() {
  return facts;
}

export async function initMotions() {
  const list = byId('motion-list');
  const note = byId('motion-list-note');
  try {
    const answer = await get('/api/motions');
    byId('folder').textContent = 'In ' + answer.folder;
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
    note.textContent = answer.files.length === 0 ? 'No motion files (names ending in .txt) in this folder.'
      : answer.complete ? '' : 'The list stops at its limit; not every motion file is in it.';
  } catch (error) {
    note.textContent = 'The motion files cannot be listed: ' + error.message;
  }
}
