// The editor: a view of the open motion's model (the JSON of
// docs/motion-model.md) that changes it node by node in the page, checked
// by the control center after every change, saved through the writer, or
// loaded to the board as it stands. Its state (the model, undo and redo) is
// state.js's; the editing rules are rules.js's; the fields' ranges, the
// kinds of node and the backup's name are the session's facts. The motion
// on disk changes only when it is saved.
import { element } from '../api.js';
import { startLoad } from '../board.js';
import { hex4 } from '../drawing/words.js';
import { addMotionTool, initMotions, motionFacts, openMotion } from '../motion.js';
import {
  addNode, changeKind, fieldsOf, hasNext, isWordN, jumps, kindOf, kindsOf, moveNode, outgoing,
  rangeOf, removeNode,
} from './rules.js';
import { EditorState } from './state.js';

const CHECK_PAUSE_MS = 150;

// The names of the steps' own fields, as the editor labels them.
const STEP_LABELS = {
  mifArg1: 'Argument 1', mifArg2: 'Argument 2', mifArg3: 'Argument 3', leftVar: 'Variable',
  operation: 'Operation', rightConst: 'Constant', rightVar: 'Second variable',
};

// The history of the motion last saved, kept across its opening again.
let kept = null;

function parseWhole(text, range) {
  const t = text.trim();
  if (!/^[-+]?\d+$/.test(t)) {
    return undefined;
  }
  const n = Number(t);
  return n >= range.low && n <= range.high ? n : undefined;
}

function parseHex(text, range) {
  const t = text.trim();
  if (!/^(0x)?[0-9a-f]+$/i.test(t)) {
    return null;
  }
  const n = parseInt(t.replace(/^0x/i, ''), 16);
  return n >= range.low && n <= range.high ? n : null;
}

// Flags as the file writes them: a character per bit, bit 0 first.
function flagText(flags, axes, bits) {
  let text = '';
  for (let bit = 0; bit < bits && (bit < axes || flags >> bit); ++bit) {
    text += (flags >> bit) & 1 ? '1' : '0';
  }
  return text;
}

function parseFlags(text, bits) {
  const t = text.trim();
  if (!new RegExp('^[01]{0,' + bits + '}$').test(t)) {
    return undefined;
  }
  let flags = 0;
  for (let bit = 0; bit < t.length; ++bit) {
    flags += t[bit] === '1' ? 2 ** bit : 0;
  }
  return flags;
}

const sameStamp = (a, b) => JSON.stringify(a) === JSON.stringify(b);

function mount(container, motion, context) {
  if (!motion.editable) {
    container.append(element('p', { class: 'quiet', text: 'The editor opens a file the library can read.' }));
    return undefined;
  }
  const facts = motionFacts();
  const file = motion.file;
  const revision = motion.model.fileStamp;
  const wordN = isWordN(motion.model);
  const history = kept && kept.file === file && sameStamp(kept.revision, revision) ? kept : null;
  const state = new EditorState(motion.model, history && history.history);
  let selected = motion.model.nodes.length > 0 ? Math.min(1, motion.model.nodes.length - 1) : -1;
  if (history) {
    selected = Math.min(history.selected, motion.model.nodes.length - 1);
  }
  kept = null;
  let check = { findings: motion.model.findings || [], verdict: motion.model.verdict, refusal: null };
  let checkNumber = 0;
  let checkTimer = 0;
  let gone = false;
  const model = () => state.model;
  const range = (kind, field) => rangeOf(facts, model(), kind, field);

  const ids = (name) => 'editor-' + name;
  const byId = (name) => document.getElementById(ids(name));
  const button = (id, text, onclick, label) => element('button', {
    type: 'button', id: ids(id), text, onclick, ...(label ? { 'aria-label': label } : {}),
  });
  const labelled = (id, text, input, hidden) => [
    element('label', { for: ids(id), text, ...(hidden ? { class: 'visually-hidden' } : {}) }), input];
  const choice = (id, options, value) => {
    const made = element('select', { id: ids(id) },
      ...options.map(([v, text]) => element('option', { value: v, text })));
    made.value = value;
    return made;
  };
  const kindLabel = (name) => name + ': ' + facts.kindsByName[name].words;

  const heading = element('h3', { id: ids('heading'), text: 'Editor' });
  const stateLine = element('p', { id: ids('state'), 'aria-live': 'polite' });
  const result = element('p', { id: ids('result'), 'aria-live': 'polite' });
  const checkLine = element('p', { id: ids('check'), role: 'status' });
  const findingList = element('ul', { id: ids('findings'), class: 'findings' });
  const formatChoice = choice('save-as-format', facts.formats.map((f) => [f.name, f.name]), model().format);
  const encodingChoice = choice('save-as-encoding', facts.encodings.map((e) => [e.name, e.words]),
    model().encoding || facts.encodings[0].name);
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
      file + facts.backupSuffix + ' beside it. The checker looks at every change. Moving a node keeps ' +
      'every link on the node it names; links to a removed node lead to the node it led to.' }),
    element('div', { class: 'editor-bar', role: 'group', 'aria-label': 'Editor' },
      button('undo', 'Undo', () => step(() => state.stepBack())),
      button('redo', 'Redo', () => step(() => state.stepForward())),
      button('save', 'Save', save),
      button('load', 'Load to board', loadToBoard)),
    stateLine, result, checkLine, findingList, saveAs, table, detail));

  // A change taken: one step of the history, checked a moment later.
  function commit(rendered) {
    if (state.commit()) {
      scheduleCheck();
    }
    if (rendered) {
      render();
    } else {
      showState();
    }
  }

  function step(move) {
    if (!move()) {
      return;
    }
    selected = Math.min(selected, model().nodes.length - 1);
    if (selected < 0 && model().nodes.length > 0) {
      selected = 0;
    }
    render();
    scheduleCheck();
  }

  function showState() {
    const changed = state.unsaved();
    stateLine.textContent = changed ? 'Unsaved changes to ' + file : 'No changes since ' + file + ' was opened or saved';
    stateLine.dataset.state = changed ? 'changed' : 'saved';
    context.setUnsaved(changed);
    byId('undo').disabled = !state.canUndo();
    byId('redo').disabled = !state.canRedo();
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
      const answer = await context.post('/api/motion/check', { model: outgoing(model()) });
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
    const warnings = listed.length - errors;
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
    for (let k = 0; k < model().nodes.length; ++k) {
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
    return [hasNext(facts, node) ? show(node.next) : '', jumps(facts, node) ? show(node.jump) : ''];
  }

  function nodeRows() {
    const head = element('tr', {}, ...['Node', 'Kind', 'Name', 'Time', wordN ? 'nextIndex' : 'Next',
      wordN ? 'jumpIndex' : 'Jump', 'Findings'].map((t) => element('th', { scope: 'col', text: t })));
    const rows = model().nodes.map((node, k) => {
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
    return [element('caption', { text: 'The nodes in list order (' + model().nodes.length + ')' }),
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

  const whole = (fieldRange) => (text) => parseWhole(text, fieldRange);
  // A V1R4 link: a node's number, or nothing for none.
  const link = (fieldRange) => (text) => (text.trim() === '' ? null : parseWhole(text, fieldRange));

  function axisControl(k, node, axis) {
    const id = 'n' + k + '-axis' + axis;
    const values = range('Pose', 'axisValues');
    const value = node.axisValues[axis];
    const slider = element('input', {
      id: ids(id), type: 'range', min: String(values.low), max: String(values.high), step: '1',
      value: String(value), 'aria-valuetext': hex4(value),
    });
    const text = element('input', { id: ids(id + '-hex'), type: 'text', size: '7', value: hex4(value),
      class: 'hex', spellcheck: 'false' });
    slider.addEventListener('input', () => {
      const v = Number(slider.value);
      node.axisValues[axis] = v;
      text.value = hex4(v);
      text.removeAttribute('aria-invalid');
      slider.setAttribute('aria-valuetext', hex4(v));
      state.live = true;
      showState();
    });
    slider.addEventListener('change', () => commit(false));
    text.addEventListener('change', () => {
      const v = parseHex(text.value, values);
      if (v === null) {
        text.setAttribute('aria-invalid', 'true');
        return;
      }
      text.removeAttribute('aria-invalid');
      node.axisValues[axis] = v;
      text.value = hex4(v);
      slider.value = String(v);
      slider.setAttribute('aria-valuetext', hex4(v));
      commit(false);
    });
    return element('div', { class: 'axis' },
      ...labelled(id, 'Axis ' + axis, slider), ...labelled(id + '-hex', 'Axis ' + axis + ' value', text, true));
  }

  // A change by an editing rule, which gives the node to select after it.
  function edit(change) {
    selected = change();
    commit(true);
  }

  function move(k, by) {
    edit(() => moveNode(model(), k, by));
    byId('n' + selected + (by < 0 ? '-up' : '-down'))?.focus();
  }

  function remove(k) {
    edit(() => removeNode(facts, model(), k));
    (byId('n' + selected + '-open') || byId('add'))?.focus();
  }

  function add(kind) {
    edit(() => addNode(facts, model(), kind, selected));
    byId('n' + selected + '-open')?.focus();
  }

  function otherKind(k, kind) {
    edit(() => {
      changeKind(facts, model(), k, kind);
      return k;
    });
    byId('n' + k + '-kind')?.focus();
  }

  function nodeDetail() {
    if (selected < 0) {
      return [element('p', { text: 'The motion has no nodes.' }), addControls()];
    }
    const k = selected;
    const node = model().nodes[k];
    const kind = kindOf(node);
    const parts = [element('h4', { id: ids('node-heading'), text: 'Node ' + k + (node.name ? ': ' + node.name : '') })];
    if (!wordN) {
      const kindChoice = choice('n' + k + '-kind', kindsOf(facts, model()).map((name) => [name, kindLabel(name)]), kind);
      kindChoice.addEventListener('change', () => otherKind(k, kindChoice.value));
      parts.push(element('div', { class: 'field' }, ...labelled('n' + k + '-kind', 'Kind', kindChoice)));
      parts.push(field(k, 'name', 'Name', node.name || '', (t) => t, (v) => { node.name = v; }, 28));
    }
    const ranged = (name) => range(kind, name);
    if (kind === 'Pose') {
      parts.push(field(k, 'time', 'Pose time', String(node.poseTime), whole(ranged('poseTime')),
        (v) => { node.poseTime = v; }, 6));
      if (ranged('flags')) {
        const bits = Math.log2(ranged('flags').high + 1);
        parts.push(field(k, 'flags', 'Flags, bit 0 first', flagText(node.flags || 0, node.axisValues.length, bits),
          (t) => parseFlags(t, bits), (v) => { node.flags = v; }, bits + 2));
      }
    }
    for (const { field: name, low, high } of fieldsOf(facts, model(), kind)) {
      if (STEP_LABELS[name]) {
        parts.push(field(k, name, STEP_LABELS[name], String(node[name] ?? 0), whole({ low, high }),
          (v) => { node[name] = v; }, 7));
      }
    }
    if (wordN) {
      parts.push(field(k, 'next', 'nextIndex (-1: none)', String(node.nextIndex), whole(ranged('nextIndex')),
        (v) => { node.nextIndex = v; }, 6));
      parts.push(field(k, 'jump', 'jumpIndex (-1: none)', String(node.jumpIndex), whole(ranged('jumpIndex')),
        (v) => { node.jumpIndex = v; }, 6));
    } else {
      if (hasNext(facts, node)) {
        parts.push(field(k, 'next', 'Next node (empty: none)', node.next === null || node.next === undefined ? '' : String(node.next),
          link(ranged('next')), (v) => { node.next = v; }, 6));
      }
      if (jumps(facts, node)) {
        parts.push(field(k, 'jump', 'Jump to node (empty: none)', node.jump === null || node.jump === undefined ? '' : String(node.jump),
          link(ranged('jump')), (v) => { node.jump = v; }, 6));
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
    down.disabled = k === model().nodes.length - 1;
    parts.push(element('div', { class: 'editor-bar', role: 'group', 'aria-label': 'Node ' + k }, up, down,
      button('n' + k + '-remove', 'Remove', () => remove(k), 'Remove node ' + k)));
    parts.push(addControls());
    return parts;
  }

  function addControls() {
    const kinds = choice('add-kind', kindsOf(facts, model()).map((name) => [name, kindLabel(name)]),
      kindsOf(facts, model())[0]);
    return element('div', { class: 'editor-bar' }, ...labelled('add-kind', 'New node', kinds),
      button('add', selected < 0 ? 'Add node' : 'Add after node ' + selected, () => add(kinds.value)));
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
    write(file, { model: outgoing(model()), revision }, 'Saved ' + file);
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
      (answer.namesLeft ? '; ' + answer.model.format + ' holds no names: ' + answer.namesLeft + ' left behind' : '');
    if (sameFile || answer.model.format === model().format) {
      kept = { file: name, revision: answer.model.fileStamp, history: state.history(), selected };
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
    startLoad({ model: outgoing(model()) }, file + ' as edited');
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
    write(name, { model: outgoing(model()), revision: null, format: formatChoice.value, encoding: encodingChoice.value },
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
      step(() => state.stepBack());
    } else if (key === 'y' || (key === 'z' && event.shiftKey)) {
      event.preventDefault();
      step(() => state.stepForward());
    }
  });

  render();
  return () => {
    gone = true;
    clearTimeout(checkTimer);
  };
}

export function initEditor() {
  addMotionTool({ name: 'editor', mount });
}
