// The editor: the open motion's model (the JSON of docs/motion-model.md)
// changed node by node in the page, checked by the control center after
// every change, saved through the writer, or loaded to the board as it
// stands. Every change can be undone and redone; the motion on disk changes
// only when it is saved.
import { element } from './api.js';
import { startLoad } from './board.js';
import { addMotionTool, initMotions, openMotion } from './motion.js';

const CHECK_PAUSE_MS = 150;
const KEPT_CHANGES = 500;
const NEW_AXIS_VALUE = 0x0800;
const NEW_POSE_TIME = 30;

const KINDS = {
  Pose: 'Pose',
  Mif: 'Mif: a condition on a variable',
  VarCon: 'VarCon: a variable and a constant',
  VarVar: 'VarVar: a variable and a variable',
  OldLoop: 'OldLoop: a loop',
  StartMot: 'StartMot: the start',
  EndMot: 'EndMot: the end',
};
// The fields of the V1R4 steps: [field, label, lowest, highest].
const STEP_FIELDS = {
  Mif: [['mifArg1', 'Argument 1', 0, 255], ['mifArg2', 'Argument 2', 0, 255],
    ['mifArg3', 'Argument 3', 0, 65535]],
  VarCon: [['leftVar', 'Variable', 0, 255], ['operation', 'Operation', 0, 255],
    ['rightConst', 'Constant', -32768, 32767]],
  VarVar: [['leftVar', 'Variable', 0, 255], ['operation', 'Operation', 0, 255],
    ['rightVar', 'Second variable', 0, 255]],
};
// What a node holds for display alone, which the writer does not read.
const SHOWN_ONLY = ['line', 'origin', 'filePosition', 'axisText'];

// The history of the motion last saved, kept across its reopening.
let kept = null;

const hex = (value) => '0x' + value.toString(16).toUpperCase().padStart(4, '0');

function parseHex(text) {
  const t = text.trim();
  return /^(0x)?[0-9a-f]{1,4}$/i.test(t) ? parseInt(t.replace(/^0x/i, ''), 16) : null;
}

function parseWhole(text, low, high) {
  const t = text.trim();
  if (!/^[-+]?\d+$/.test(t)) {
    return null;
  }
  const n = Number(t);
  return n >= low && n <= high ? n : null;
}

// Flags as the file writes them: a character per bit, bit 0 first.
function flagText(flags, axes) {
  let text = '';
  for (let bit = 0; bit < 30 && (bit < axes || flags >> bit); ++bit) {
    text += (flags >> bit) & 1 ? '1' : '0';
  }
  return text;
}

function parseFlags(text) {
  const t = text.trim();
  if (!/^[01]{0,30}$/.test(t)) {
    return null;
  }
  let flags = 0;
  for (let bit = 0; bit < t.length; ++bit) {
    flags += t[bit] === '1' ? 2 ** bit : 0;
  }
  return flags;
}

const kindOf = (node) => node.kind || 'Pose';
const hasNext = (node) => kindOf(node) !== 'EndMot';
const hasJump = (node) => kindOf(node) === 'Mif' || kindOf(node) === 'OldLoop';

function mostAxes(model) {
  return model.nodes.reduce((most, node) => Math.max(most, (node.axisValues || []).length), 0);
}

// The links of every node moved with the nodes they name: `place(k)` is the
// new number of old node k, or -1 for one removed, whose links then lead
// where `instead(k)` says.
function relink(model, count, place, instead) {
  const wordN = model.format === 'POSEDEF_WORD_N';
  const moved = (link, none) => {
    if (link === null || link === undefined || link < 0 || link > count) {
      return link;
    }
    if (link === count) {
      return wordN ? model.nodes.length : link;  // past the last pose ends the motion
    }
    let target = link;
    const seen = new Set();
    while (place(target) === -1) {
      seen.add(target);
      target = instead(target);
      if (target === none || target === null || seen.has(target)) {
        return none;
      }
    }
    return place(target);
  };
  for (const node of model.nodes) {
    if (wordN) {
      node.nextIndex = moved(node.nextIndex, -1);
      node.jumpIndex = moved(node.jumpIndex, -1);
    } else {
      if ('next' in node) {
        node.next = moved(node.next, null);
      }
      if ('jump' in node) {
        node.jump = moved(node.jump, null);
      }
    }
  }
}

function newNode(model, kind, after) {
  const wordN = model.format === 'POSEDEF_WORD_N';
  let pose = null;
  for (let k = after; k >= 0 && !pose; --k) {
    pose = kindOf(model.nodes[k]) === 'Pose' ? model.nodes[k] : null;
  }
  const node = wordN ? { kind: 'Pose' } : { kind, name: '' };
  if (kind === 'Pose') {
    node.poseTime = pose ? pose.poseTime : NEW_POSE_TIME;
    node.axisValues = pose ? [...pose.axisValues] : new Array(Math.max(mostAxes(model), 1)).fill(NEW_AXIS_VALUE);
    if (!wordN) {
      node.flags = 0;
    }
  }
  for (const [field] of STEP_FIELDS[kind] || []) {
    node[field] = 0;
  }
  if (wordN) {
    node.nextIndex = -1;
    node.jumpIndex = -1;
  } else {
    if (hasNext(node)) {
      node.next = null;
    }
    if (hasJump(node)) {
      node.jump = null;
    }
  }
  return node;
}

// The model as the control center takes it: what is kept for display, and
// what the nodes tell, left out.
function outgoing(model) {
  const sent = JSON.parse(JSON.stringify(model));
  for (const field of ['findings', 'verdict', 'fileStamp', 'enabledAxes']) {
    delete sent[field];
  }
  sent.start = sent.nodes.length > 0 && kindOf(sent.nodes[0]) === 'StartMot' ? 0 : null;
  for (const node of sent.nodes) {
    for (const field of SHOWN_ONLY) {
      delete node[field];
    }
    if (sent.format !== 'POSEDEF_WORD_N') {
      // The writer writes the links by next and jump.
      delete node.nextIndex;
      delete node.jumpIndex;
    }
  }
  return sent;
}

function mount(container, motion, context) {
  if (!motion.model) {
    container.append(element('p', { class: 'quiet', text: 'The editor opens a file the library can read.' }));
    return undefined;
  }
  const file = motion.file;
  const wordN = motion.model.format === 'POSEDEF_WORD_N';
  let model = motion.model;
  let committed = JSON.stringify(model);
  let saved = committed;
  let revision = motion.revision;
  let undo = [];
  let redo = [];
  let selected = model.nodes.length > 0 ? Math.min(1, model.nodes.length - 1) : -1;
  let check = { findings: motion.model.findings || [], verdict: motion.model.verdict, refusal: null };
  let checkNumber = 0;
  let checkTimer = 0;
  let live = false;  // a slider moved since the last change was taken
  let gone = false;
  if (kept && kept.file === file && kept.revision === revision) {
    ({ undo, redo, selected } = kept);
    selected = Math.min(selected, model.nodes.length - 1);
  }
  kept = null;

  const ids = (name) => 'editor-' + name;
  const byId = (name) => document.getElementById(ids(name));
  const button = (id, text, onclick, label) => element('button', {
    type: 'button', id: ids(id), text, onclick, ...(label ? { 'aria-label': label } : {}),
  });
  const labelled = (id, text, input, hidden) => [
    element('label', { for: ids(id), text, ...(hidden ? { class: 'visually-hidden' } : {}) }), input];

  const heading = element('h3', { id: ids('heading'), text: 'Editor' });
  const state = element('p', { id: ids('state'), 'aria-live': 'polite' });
  const result = element('p', { id: ids('result'), 'aria-live': 'polite' });
  const checkLine = element('p', { id: ids('check'), role: 'status' });
  const findingList = element('ul', { id: ids('findings'), class: 'findings' });
  const formatChoice = element('select', { id: ids('save-as-format') },
    element('option', { value: 'POSEDEF_V1R4', text: 'POSEDEF_V1R4' }),
    element('option', { value: 'POSEDEF_WORD_N', text: 'POSEDEF_WORD_N' }));
  formatChoice.value = model.format;
  const encodingChoice = element('select', { id: ids('save-as-encoding') },
    element('option', { value: 'ansi', text: '8-bit text' }),
    element('option', { value: 'utf16', text: 'UTF-16LE' }));
  encodingChoice.value = model.encoding || 'ansi';
  const newName = element('input', { id: ids('save-as-name'), type: 'text', size: '24', value: '' });
  const saveAs = element('form', { id: ids('save-as'), class: 'editor-save-as' },
    ...labelled('save-as-name', 'Save as: file name', newName),
    ...labelled('save-as-format', 'Format', formatChoice),
    ...labelled('save-as-encoding', 'Encoding', encodingChoice),
    element('button', { type: 'submit', id: ids('save-as-button'), text: 'Save as' }));
  const table = element('table', { id: ids('nodes'), class: 'editor-nodes' });
  const detail = element('div', { id: ids('node'), class: 'editor-node' });

  container.append(element('section', { class: 'editor', 'aria-labelledby': ids('heading') },
    heading,
    element('p', { class: 'quiet', text: 'Changes stay here until they are saved: Save writes the file ' +
      'through the writer, in its own format and encoding, and keeps the version it replaces as ' +
      file + '.bak beside it. The checker looks at every change. Moving a node keeps every link on ' +
      'the node it names; links to a removed node lead to the node it led to.' }),
    element('div', { class: 'editor-bar', role: 'group', 'aria-label': 'Editor' },
      button('undo', 'Undo', () => step(undo, redo)),
      button('redo', 'Redo', () => step(redo, undo)),
      button('save', 'Save', save),
      button('load', 'Load to board', loadToBoard)),
    state, result, checkLine, findingList, saveAs, table, detail));

  // A change taken: one step of the history, checked a moment later.
  function commit(rendered) {
    const now = JSON.stringify(model);
    live = false;
    if (now !== committed) {
      undo.push(committed);
      if (undo.length > KEPT_CHANGES) {
        undo.shift();
      }
      redo = [];
      committed = now;
      scheduleCheck();
    }
    if (rendered) {
      render();
    } else {
      showState();
    }
  }

  function step(from, to) {
    if (from.length === 0) {
      return;
    }
    to.push(committed);
    committed = from.pop();
    model = JSON.parse(committed);
    selected = Math.min(selected, model.nodes.length - 1);
    if (selected < 0 && model.nodes.length > 0) {
      selected = 0;
    }
    render();
    scheduleCheck();
  }

  function showState() {
    const changed = live || committed !== saved;
    state.textContent = changed ? 'Unsaved changes to ' + file : 'No changes since ' + file + ' was opened or saved';
    state.dataset.state = changed ? 'changed' : 'saved';
    context.setUnsaved(changed);
    byId('undo').disabled = undo.length === 0;
    byId('redo').disabled = redo.length === 0;
  }

  function scheduleCheck() {
    clearTimeout(checkTimer);
    checkLine.textContent = 'Checking…';
    checkLine.dataset.state = 'checking';
    checkTimer = setTimeout(runCheck, CHECK_PAUSE_MS);
  }

  async function runCheck() {
    const number = ++checkNumber;
    try {
      const answer = await context.post('/api/motion/check', { model: outgoing(model) });
      if (number === checkNumber && !gone) {
        check = answer;
        showCheck();
      }
    } catch (error) {
      if (number === checkNumber && !gone) {
        checkLine.textContent = 'Not checked: ' + error.message;
        checkLine.dataset.state = 'failed';
      }
    }
  }

  // The findings of the motion: the writer's refusal first, then the checker's.
  function allFindings() {
    const refusal = check.refusal
      ? [{ node: check.refusal.node, severity: 'error', code: 'not written', message: check.refusal.reason, line: null }]
      : [];
    return [...refusal, ...check.findings];
  }

  function findingText(f) {
    return (f.node === null || f.node === undefined ? '' : 'node ' + f.node + ': ') + f.severity + ': ' + f.message;
  }

  function showCheck() {
    const listed = allFindings();
    const findingsOf = (k) => listed.filter((f) => f.node === k);
    const errors = listed.filter((f) => f.severity === 'error').length;
    const warnings = listed.reduce((n, f) => n + (f.severity === 'error' ? 0 : f.more || 1), 0);
    if (check.refusal) {
      checkLine.textContent = 'The writer cannot write this motion: ' + check.refusal.text;
    } else if (check.verdict && check.verdict.code === 0) {
      checkLine.textContent = 'The library loads it: ' + check.verdict.transfers + ' transfers' +
        (warnings ? ', ' + warnings + ' warning' + (warnings === 1 ? '' : 's') : ', no findings');
    } else {
      checkLine.textContent = 'The library refuses it' + (check.verdict && check.verdict.reason ? ': ' + check.verdict.reason : '');
    }
    checkLine.dataset.state = errors > 0 ? 'refused' : 'loads';
    findingList.replaceChildren(...listed.map((f) => element('li', { class: f.severity },
      f.node === null || f.node === undefined ? findingText(f)
        : element('button', { type: 'button', class: 'link', text: findingText(f), onclick: () => choose(f.node) }))));
    for (let k = 0; k < model.nodes.length; ++k) {
      const cell = byId('n' + k + '-marks');
      if (cell) {
        const found = findingsOf(k);
        const worst = found.some((f) => f.severity === 'error') ? 'error' : found.length ? 'warning' : '';
        cell.textContent = found.length ? found.length + ' ' + (worst === 'error' ? 'error' : 'warning') +
          (found.length === 1 ? '' : 's') : '';
        cell.parentElement.dataset.findings = worst || 'none';
      }
    }
    const own = byId('node-findings');
    if (own) {
      own.replaceChildren(...findingsOf(selected).map((f) => element('li', { class: f.severity },
        f.severity + ': ' + f.message)));
    }
    showState();
  }

  function choose(k) {
    selected = k;
    render();
    const first = byId('n' + k + '-kind') || byId('n' + k + '-time') || byId('n' + k + '-next');
    if (first) {
      first.focus();
    }
  }

  function linkText(node) {
    if (wordN) {
      return [String(node.nextIndex), String(node.jumpIndex)];
    }
    const show = (link) => (link === null || link === undefined ? '\u2014' : String(link));
    return [hasNext(node) ? show(node.next) : '', hasJump(node) ? show(node.jump) : ''];
  }

  function nodeRows() {
    const head = element('tr', {}, ...['Node', 'Kind', 'Name', 'Time', wordN ? 'nextIndex' : 'Next',
      wordN ? 'jumpIndex' : 'Jump', 'Findings'].map((t) => element('th', { scope: 'col', text: t })));
    const rows = model.nodes.map((node, k) => {
      const [next, jump] = linkText(node);
      return element('tr', { 'data-node': k, class: k === selected ? 'selected' : '' },
        element('td', {}, element('button', {
          type: 'button', id: ids('n' + k + '-open'), class: 'node-open', text: String(k),
          'aria-label': 'Edit node ' + k, 'aria-pressed': k === selected ? 'true' : 'false',
          onclick: () => choose(k),
        })),
        element('td', { text: kindOf(node) }), element('td', { text: node.name || '' }),
        element('td', { text: kindOf(node) === 'Pose' ? String(node.poseTime) : '' }),
        element('td', { text: next }), element('td', { text: jump }),
        element('td', { id: ids('n' + k + '-marks'), class: 'marks' }));
    });
    return [element('caption', { text: 'The nodes in list order (' + model.nodes.length + ')' }),
      element('thead', {}, head), element('tbody', {}, ...rows)];
  }

  // A text box of a node's field: taken when it changes, refused in words
  // when it holds no value of the field.
  function field(k, name, label, value, parse, apply, size) {
    const id = 'n' + k + '-' + name;
    const input = element('input', { id: ids(id), type: 'text', size: String(size || 8), value });
    const note = element('span', { id: ids(id + '-note'), class: 'failed', 'aria-live': 'polite' });
    input.setAttribute('aria-describedby', ids(id + '-note'));
    input.addEventListener('change', () => {
      const parsed = parse(input.value);
      if (parsed === undefined) {
        input.setAttribute('aria-invalid', 'true');
        note.textContent = ' ' + label + ': not a value of this field';
        return;
      }
      input.removeAttribute('aria-invalid');
      note.textContent = '';
      apply(parsed);
      commit(true);
    });
    return element('div', { class: 'field' }, ...labelled(id, label, input), note);
  }

  const whole = (low, high) => (text) => {
    const n = parseWhole(text, low, high);
    return n === null ? undefined : n;
  };
  // A V1R4 link: a node's number, or nothing for none.
  const link = (text) => (text.trim() === '' ? null : whole(0, 65535)(text));

  function axisControl(k, node, axis) {
    const id = 'n' + k + '-axis' + axis;
    const value = node.axisValues[axis];
    const slider = element('input', {
      id: ids(id), type: 'range', min: '0', max: '65535', step: '1', value: String(value),
      'aria-valuetext': hex(value),
    });
    const text = element('input', { id: ids(id + '-hex'), type: 'text', size: '7', value: hex(value),
      class: 'hex', spellcheck: 'false' });
    slider.addEventListener('input', () => {
      const v = Number(slider.value);
      node.axisValues[axis] = v;
      text.value = hex(v);
      text.removeAttribute('aria-invalid');
      slider.setAttribute('aria-valuetext', hex(v));
      live = true;
      showState();
    });
    slider.addEventListener('change', () => commit(false));
    text.addEventListener('change', () => {
      const v = parseHex(text.value);
      if (v === null) {
        text.setAttribute('aria-invalid', 'true');
        return;
      }
      text.removeAttribute('aria-invalid');
      node.axisValues[axis] = v;
      text.value = hex(v);
      slider.value = String(v);
      slider.setAttribute('aria-valuetext', hex(v));
      commit(false);
    });
    return element('div', { class: 'axis' },
      ...labelled(id, 'Axis ' + axis, slider), ...labelled(id + '-hex', 'Axis ' + axis + ' value', text, true));
  }

  function edit(change) {
    change();
    commit(true);
  }

  function move(k, by) {
    const j = k + by;
    const count = model.nodes.length;
    edit(() => {
      [model.nodes[k], model.nodes[j]] = [model.nodes[j], model.nodes[k]];
      relink(model, count, (x) => (x === k ? j : x === j ? k : x), () => null);
      selected = j;
    });
    byId('n' + j + (by < 0 ? '-up' : '-down'))?.focus();
  }

  function remove(k) {
    const count = model.nodes.length;
    const removed = model.nodes[k];
    const instead = wordN ? removed.nextIndex : (hasNext(removed) ? removed.next : null);
    edit(() => {
      model.nodes.splice(k, 1);
      relink(model, count, (x) => (x === k ? -1 : x > k ? x - 1 : x), () => instead);
      selected = Math.min(k, model.nodes.length - 1);
    });
    (byId('n' + selected + '-open') || byId('add'))?.focus();
  }

  function add(kind) {
    const at = selected + 1;
    const count = model.nodes.length;
    edit(() => {
      const node = newNode(model, kind, selected);
      const before = selected >= 0 ? model.nodes[selected] : null;
      model.nodes.splice(at, 0, node);
      relink(model, count, (x) => (x >= at ? x + 1 : x), () => null);
      // Into the chain, after the node it follows.
      if (before && wordN) {
        node.nextIndex = before.nextIndex;
        before.nextIndex = at;
      } else if (before && hasNext(before)) {
        if (hasNext(node)) {
          node.next = before.next === undefined ? null : before.next;
        }
        before.next = at;
      }
      selected = at;
    });
    byId('n' + at + '-open')?.focus();
  }

  function changeKind(k, kind) {
    edit(() => {
      const node = model.nodes[k];
      const made = newNode(model, kind, k - 1);
      for (const [name, value] of Object.entries(made)) {
        if (!(name in node) || name === 'kind') {
          node[name] = value;
        }
      }
    });
    byId('n' + k + '-kind')?.focus();
  }

  function nodeDetail() {
    if (selected < 0) {
      return [element('p', { text: 'The motion has no nodes.' }), addControls()];
    }
    const k = selected;
    const node = model.nodes[k];
    const kind = kindOf(node);
    const parts = [element('h4', { id: ids('node-heading'), text: 'Node ' + k + (node.name ? ': ' + node.name : '') })];
    if (!wordN) {
      const kindChoice = element('select', { id: ids('n' + k + '-kind') },
        ...Object.entries(KINDS).map(([value, text]) => element('option', { value, text })));
      kindChoice.value = kind;
      kindChoice.addEventListener('change', () => changeKind(k, kindChoice.value));
      parts.push(element('div', { class: 'field' }, ...labelled('n' + k + '-kind', 'Kind', kindChoice)));
      parts.push(field(k, 'name', 'Name', node.name || '', (t) => t, (v) => { node.name = v; }, 28));
    }
    if (kind === 'Pose') {
      parts.push(field(k, 'time', 'Pose time', String(node.poseTime), whole(0, 65535), (v) => { node.poseTime = v; }, 6));
      if (!wordN) {
        parts.push(field(k, 'flags', 'Flags, bit 0 first', flagText(node.flags || 0, node.axisValues.length),
          (t) => { const f = parseFlags(t); return f === null ? undefined : f; }, (v) => { node.flags = v; }, 32));
      }
    }
    for (const [name, label, low, high] of STEP_FIELDS[kind] || []) {
      parts.push(field(k, name, label, String(node[name] ?? 0), whole(low, high), (v) => { node[name] = v; }, 7));
    }
    if (wordN) {
      parts.push(field(k, 'next', 'nextIndex (-1: none)', String(node.nextIndex), whole(-32768, 32767), (v) => { node.nextIndex = v; }, 6));
      parts.push(field(k, 'jump', 'jumpIndex (-1: none)', String(node.jumpIndex), whole(-32768, 32767), (v) => { node.jumpIndex = v; }, 6));
    } else {
      if (hasNext(node)) {
        parts.push(field(k, 'next', 'Next node (empty: none)', node.next === null || node.next === undefined ? '' : String(node.next),
          link, (v) => { node.next = v; }, 6));
      }
      if (hasJump(node)) {
        parts.push(field(k, 'jump', 'Jump to node (empty: none)', node.jump === null || node.jump === undefined ? '' : String(node.jump),
          link, (v) => { node.jump = v; }, 6));
      }
    }
    if (kind === 'Pose') {
      parts.push(element('fieldset', { class: 'axes' }, element('legend', { text: 'Axis values' }),
        ...node.axisValues.map((_, axis) => axisControl(k, node, axis))));
    }
    parts.push(element('ul', { id: ids('node-findings'), class: 'findings' }));
    const up = button('n' + k + '-up', 'Move up', () => move(k, -1), 'Move node ' + k + ' up');
    const down = button('n' + k + '-down', 'Move down', () => move(k, 1), 'Move node ' + k + ' down');
    up.disabled = k === 0;
    down.disabled = k === model.nodes.length - 1;
    parts.push(element('div', { class: 'editor-bar', role: 'group', 'aria-label': 'Node ' + k }, up, down,
      button('n' + k + '-remove', 'Remove', () => remove(k), 'Remove node ' + k)));
    parts.push(addControls());
    return parts;
  }

  function addControls() {
    const choice = element('select', { id: ids('add-kind') },
      ...(wordN ? ['Pose'] : Object.keys(KINDS)).map((value) => element('option', { value, text: KINDS[value] })));
    return element('div', { class: 'editor-bar' }, ...labelled('add-kind', 'New node', choice),
      button('add', selected < 0 ? 'Add node' : 'Add after node ' + selected, () => add(choice.value)));
  }

  function render() {
    const focused = document.activeElement && document.activeElement.id;
    table.replaceChildren(...nodeRows());
    detail.replaceChildren(...nodeDetail());
    showCheck();
    if (focused && document.getElementById(focused) && document.activeElement !== document.getElementById(focused)) {
      document.getElementById(focused).focus();
    }
  }

  function save() {
    write(file, { model: outgoing(model), revision }, 'Saved ' + file);
  }

  async function write(name, body, done) {
    const sameFile = name === file;
    result.className = '';
    result.textContent = 'Saving ' + name + '…';
    let answer;
    try {
      answer = await context.request('PUT', '/api/motion?file=' + encodeURIComponent(name), body);
    } catch (error) {
      result.className = 'failed';
      result.textContent = 'Not saved: ' + error.message;
      return;
    }
    let message = done + (answer.backup ? '; the version it replaced is kept as ' + answer.backup : '') +
      (answer.namesLeft ? '; POSEDEF_WORD_N holds no names: ' + answer.namesLeft + ' left behind' : '');
    if (sameFile || answer.format === model.format) {
      kept = { file: name, revision: answer.revision, undo, redo, selected };
    }
    // The saved file opens again, drawn anew, its editor in this one's place.
    try {
      if (sameFile) {
        await context.reopen();
      } else {
        await initMotions();
        await openMotion(name);
      }
    } catch (error) {
      message += '; it could not be opened again: ' + error.message;
    }
    const shown = document.getElementById(ids('result'));
    shown.className = 'ok';
    shown.textContent = message;
  }

  function loadToBoard() {
    startLoad({ model: outgoing(model) }, file + ' as edited');
  }

  saveAs.addEventListener('submit', (event) => {
    event.preventDefault();
    const name = newName.value.trim();
    if (!name) {
      result.className = 'failed';
      result.textContent = 'Save as: name the new file (a name ending in .txt)';
      newName.focus();
      return;
    }
    write(name, { model: outgoing(model), revision: null, format: formatChoice.value, encoding: encodingChoice.value },
      'Saved as ' + name);
  });

  // Undo and redo from the keyboard, where a text box does not take them.
  container.addEventListener('keydown', (event) => {
    if (!(event.ctrlKey || event.metaKey) || (event.target.type === 'text')) {
      return;
    }
    const key = event.key.toLowerCase();
    if (key === 'z' && !event.shiftKey) {
      event.preventDefault();
      step(undo, redo);
    } else if (key === 'y' || (key === 'z' && event.shiftKey)) {
      event.preventDefault();
      step(redo, undo);
    }
  });

  render();
  return () => {
    gone = true;
    clearTimeout(checkTimer);
  };
}

addMotionTool({ name: 'editor', mount });
