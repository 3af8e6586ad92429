// The editor: a view of the open motion's model (the JSON of
// docs/motion-model.md) that changes it node by node in the page, checked
// by the control center after every change, saved through the writer, or
// loaded to the board as it stands. Its state (the model, undo and redo) is
// state.js's; the editing rules are rules.js's; its controls are
// controls.js's; the fields' ranges, the kinds of node and the backup's
// name are the session's facts. The motion on disk changes only when it is
// saved.
import { element } from '../api.js';
import { startLoad } from '../board.js';
import { shownName } from '../drawing/words.js';
import { addMotionTool, initMotions, motionFacts, openMotion } from '../motion.js';
import {
  axisControl, button, byId, choice, field, flagText, ids, labelled, parseFlags, parseWhole,
} from './controls.js';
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

const sameStamp = (a, b) => JSON.stringify(a) === JSON.stringify(b);
const linkShown = (link) => (link === null || link === undefined ? '' : String(link));

class EditorView {
  constructor(container, motion, context) {
    this.context = context;
    this.facts = motionFacts();
    this.file = motion.file;
    this.revision = motion.model.fileStamp;
    this.wordN = isWordN(motion.model);
    const history = kept && kept.file === this.file && sameStamp(kept.revision, this.revision) ? kept : null;
    kept = null;
    this.state = new EditorState(motion.model, history && history.history);
    const count = motion.model.nodes.length;
    this.selected = history ? Math.min(history.selected, count - 1) : count > 0 ? Math.min(1, count - 1) : -1;
    this.check = { findings: motion.model.findings || [], verdict: motion.model.verdict, refusal: null };
    this.checkNumber = 0;
    this.checkTimer = 0;
    this.gone = false;
    container.append(this.build());
    // Undo and redo from the keyboard, where a text box does not take them.
    container.addEventListener('keydown', (event) => this.onKey(event));
    this.render();
  }

  get model() {
    return this.state.model;
  }

  range(kind, name) {
    return rangeOf(this.facts, this.model, kind, name);
  }

  kindOptions() {
    return kindsOf(this.facts, this.model).map((name) => [name, name + ': ' + this.facts.kindsByName[name].words]);
  }

  build() {
    this.stateLine = element('p', { id: ids('state'), 'aria-live': 'polite' });
    this.result = element('p', { id: ids('result'), 'aria-live': 'polite' });
    this.checkLine = element('p', { id: ids('check'), role: 'status' });
    this.findingList = element('ul', { id: ids('findings'), class: 'findings' });
    this.table = element('table', { id: ids('nodes'), class: 'editor-nodes' });
    this.detail = element('div', { id: ids('node'), class: 'editor-node' });
    return element('section', { class: 'editor', 'aria-labelledby': ids('heading') },
      element('h3', { id: ids('heading'), text: 'Editor' }),
      element('p', { class: 'quiet', text: 'Changes stay here until they are saved: Save writes the file ' +
        'through the writer, in its own format and encoding, and keeps the version it replaces as ' +
        this.file + this.facts.backupSuffix + ' beside it. The checker looks at every change. Moving a node ' +
        'keeps every link on the node it names; links to a removed node lead to the node it led to.' }),
      element('div', { class: 'editor-bar', role: 'group', 'aria-label': 'Editor' },
        button('undo', 'Undo', () => this.step(() => this.state.stepBack())),
        button('redo', 'Redo', () => this.step(() => this.state.stepForward())),
        button('save', 'Save', () => this.save()),
        button('load', 'Load to board', () => startLoad({ model: outgoing(this.model) }, this.file + ' as edited'))),
      this.stateLine, this.result, this.checkLine, this.findingList, this.saveAsForm(), this.table, this.detail);
  }

  saveAsForm() {
    const name = element('input', { id: ids('save-as-name'), type: 'text', size: '24', value: '' });
    const format = choice('save-as-format', this.facts.formats.map((f) => [f.name, f.name]), this.model.format);
    const encoding = choice('save-as-encoding', this.facts.encodings.map((e) => [e.name, e.words]),
      this.model.encoding || this.facts.encodings[0].name);
    const form = element('form', { id: ids('save-as'), class: 'editor-save-as' },
      ...labelled('save-as-name', 'Save as: file name', name), ...labelled('save-as-format', 'Format', format),
      ...labelled('save-as-encoding', 'Encoding', encoding),
      element('button', { type: 'submit', id: ids('save-as-button'), text: 'Save as' }));
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      const chosen = name.value.trim();
      if (!chosen) {
        this.result.className = 'failed';
        this.result.textContent = 'Save as: name the new file (a name ending in .txt)';
        name.focus();
        return;
      }
      this.write(chosen, { model: outgoing(this.model), revision: null, format: format.value, encoding: encoding.value },
        'Saved as ' + chosen);
    });
    return form;
  }

  onKey(event) {
    if (!(event.ctrlKey || event.metaKey) || (event.target.type === 'text')) {
      return;
    }
    const key = event.key.toLowerCase();
    if (key === 'z' && !event.shiftKey) {
      event.preventDefault();
      this.step(() => this.state.stepBack());
    } else if (key === 'y' || (key === 'z' && event.shiftKey)) {
      event.preventDefault();
      this.step(() => this.state.stepForward());
    }
  }

  // A change taken: one step of the history, checked a moment later.
  commit(rendered) {
    if (this.state.commit()) {
      this.scheduleCheck();
    }
    if (rendered) {
      this.render();
    } else {
      this.showState();
    }
  }

  step(move) {
    if (!move()) {
      return;
    }
    this.selected = Math.min(this.selected, this.model.nodes.length - 1);
    if (this.selected < 0 && this.model.nodes.length > 0) {
      this.selected = 0;
    }
    this.render();
    this.scheduleCheck();
  }

  showState() {
    const changed = this.state.unsaved();
    this.stateLine.textContent = changed ? 'Unsaved changes to ' + this.file
      : 'No changes since ' + this.file + ' was opened or saved';
    this.stateLine.dataset.state = changed ? 'changed' : 'saved';
    this.context.setUnsaved(changed);
    byId('undo').disabled = !this.state.canUndo();
    byId('redo').disabled = !this.state.canRedo();
  }

  scheduleCheck() {
    clearTimeout(this.checkTimer);
    this.checkLine.textContent = 'Checking…';
    this.checkLine.dataset.state = 'checking';
    this.checkTimer = setTimeout(() => this.runCheck(), CHECK_PAUSE_MS);
  }

  async runCheck() {
    const number = ++this.checkNumber;
    try {
      const answer = await this.context.post('/api/motion/check', { model: outgoing(this.model) });
      if (number === this.checkNumber && !this.gone) {
        this.check = answer;
        this.showCheck();
      }
    } catch (error) {
      if (number === this.checkNumber && !this.gone) {
        this.checkLine.textContent = 'Not checked: ' + error.message;
        this.checkLine.dataset.state = 'failed';
      }
    }
  }

  // The findings of the motion: the writer's refusal first, then the checker's.
  findings() {
    const refusal = this.check.refusal;
    return [...(refusal ? [{ node: refusal.node, severity: 'error', code: 'not written', message: refusal.reason, line: null }]
      : []), ...this.check.findings];
  }

  showCheck() {
    const listed = this.findings();
    const findingsOf = (k) => listed.filter((f) => f.node === k);
    const errors = listed.filter((f) => f.severity === 'error').length;
    // A finding that counts others ("and N more like it") stands for them.
    const warnings = listed.reduce((n, f) => n + (f.severity === 'error' ? 0 : f.more || 1), 0);
    const { refusal, verdict } = this.check;
    if (refusal) {
      this.checkLine.textContent = 'The writer cannot write this motion: ' + refusal.text;
    } else if (verdict && verdict.code === 0) {
      this.checkLine.textContent = 'The library loads it: ' + verdict.transfers + ' transfers' +
        (warnings ? ', ' + warnings + ' warning' + (warnings === 1 ? '' : 's') : ', no findings');
    } else {
      this.checkLine.textContent = 'The library refuses it' + (verdict && verdict.reason ? ': ' + verdict.reason : '');
    }
    this.checkLine.dataset.state = errors > 0 ? 'refused' : 'loads';
    const onNode = (f) => f.node !== null && f.node !== undefined;
    const text = (f) => (onNode(f) ? 'node ' + f.node + ': ' : '') + f.severity + ': ' + f.message;
    this.findingList.replaceChildren(...listed.map((f) => element('li', { class: f.severity }, !onNode(f) ? text(f)
      : element('button', { type: 'button', class: 'link', text: text(f), onclick: () => this.choose(f.node) }))));
    for (let k = 0; k < this.model.nodes.length; ++k) {
      const cell = byId('n' + k + '-marks');
      if (cell) {
        const found = findingsOf(k);
        const worst = found.some((f) => f.severity === 'error') ? 'error' : found.length ? 'warning' : '';
        cell.textContent = found.length ? found.length + ' ' + (worst === 'error' ? 'error' : 'warning') +
          (found.length === 1 ? '' : 's') : '';
        cell.parentElement.dataset.findings = worst || 'none';
      }
    }
    byId('node-findings')?.replaceChildren(...findingsOf(this.selected).map((f) => element('li', { class: f.severity },
      f.severity + ': ' + f.message)));
    this.showState();
  }

  choose(k) {
    this.selected = k;
    this.render();
    (byId('n' + k + '-kind') || byId('n' + k + '-time') || byId('n' + k + '-next'))?.focus();
  }

  nodeRows() {
    const links = (node) => (this.wordN ? [String(node.nextIndex), String(node.jumpIndex)]
      : [hasNext(this.facts, node) ? linkShown(node.next) || '\u2014' : '',
        jumps(this.facts, node) ? linkShown(node.jump) || '\u2014' : '']);
    const head = element('tr', {}, ...['Node', 'Kind', 'Name', 'Time', this.wordN ? 'nextIndex' : 'Next',
      this.wordN ? 'jumpIndex' : 'Jump', 'Findings'].map((t) => element('th', { scope: 'col', text: t })));
    const rows = this.model.nodes.map((node, k) => {
      const [next, jump] = links(node);
      return element('tr', { 'data-node': k, class: k === this.selected ? 'selected' : '' },
        element('td', {}, element('button', {
          type: 'button', id: ids('n' + k + '-open'), class: 'node-open', text: String(k),
          'aria-label': 'Edit node ' + k, 'aria-pressed': k === this.selected ? 'true' : 'false',
          onclick: () => this.choose(k),
        })),
        element('td', { text: kindOf(node) }), element('td', { text: shownName(node.name || '') }),
        element('td', { text: kindOf(node) === 'Pose' ? String(node.poseTime) : '' }),
        element('td', { text: next }), element('td', { text: jump }),
        element('td', { id: ids('n' + k + '-marks'), class: 'marks' }));
    });
    return [element('caption', { text: 'The nodes in list order (' + this.model.nodes.length + ')' }),
      element('thead', {}, head), element('tbody', {}, ...rows)];
  }

  // A change by an editing rule, which gives the node to select after it.
  edit(change) {
    this.selected = change();
    this.commit(true);
  }

  // A text box of node k's field, taken as one change.
  nodeField(k, name, label, value, parse, take, size) {
    return field('n' + k + '-' + name, label, value, parse, (v) => {
      take(v);
      this.commit(true);
    }, size);
  }

  poseFields(k, node) {
    const parts = [this.nodeField(k, 'time', 'Pose time', String(node.poseTime),
      (t) => parseWhole(t, this.range('Pose', 'poseTime')), (v) => { node.poseTime = v; }, 6)];
    const flags = this.range('Pose', 'flags');
    if (flags) {
      const bits = Math.log2(flags.high + 1);
      parts.push(this.nodeField(k, 'flags', 'Flags, bit 0 first', flagText(node.flags || 0, node.axisValues.length, bits),
        (t) => parseFlags(t, bits), (v) => { node.flags = v; }, bits + 2));
    }
    return parts;
  }

  stepFields(k, node) {
    return fieldsOf(this.facts, this.model, kindOf(node)).filter(({ field: name }) => STEP_LABELS[name])
      .map(({ field: name, low, high }) => this.nodeField(k, name, STEP_LABELS[name], String(node[name] ?? 0),
        (t) => parseWhole(t, { low, high }), (v) => { node[name] = v; }, 7));
  }

  linkFields(k, node) {
    const kind = kindOf(node);
    if (this.wordN) {
      return ['next', 'jump'].map((end) => {
        const name = end + 'Index';
        return this.nodeField(k, end, name + ' (-1: none)', String(node[name]),
          (t) => parseWhole(t, this.range(kind, name)), (v) => { node[name] = v; }, 6);
      });
    }
    // A V1R4 link: a node's number, or nothing for none.
    const link = (name) => (t) => (t.trim() === '' ? null : parseWhole(t, this.range(kind, name)));
    const parts = [];
    if (hasNext(this.facts, node)) {
      parts.push(this.nodeField(k, 'next', 'Next node (empty: none)', linkShown(node.next), link('next'),
        (v) => { node.next = v; }, 6));
    }
    if (jumps(this.facts, node)) {
      parts.push(this.nodeField(k, 'jump', 'Jump to node (empty: none)', linkShown(node.jump), link('jump'),
        (v) => { node.jump = v; }, 6));
    }
    return parts;
  }

  axes(k, node) {
    const values = this.range('Pose', 'axisValues');
    return element('fieldset', { class: 'axes' }, element('legend', { text: 'Axis values' }),
      ...node.axisValues.map((value, axis) => axisControl('n' + k + '-axis' + axis, axis, value, values, (v) => {
        node.axisValues[axis] = v;
        this.state.live = true;
        this.showState();
      }, (v) => {
        node.axisValues[axis] = v;
        this.commit(false);
      })));
  }

  nodeDetail() {
    if (this.selected < 0) {
      return [element('p', { text: 'The motion has no nodes.' }), this.addControls()];
    }
    const k = this.selected;
    const node = this.model.nodes[k];
    const parts = [element('h4', { id: ids('node-heading'), text: 'Node ' + k + (node.name ? ': ' + shownName(node.name) : '') })];
    if (!this.wordN) {
      const kind = choice('n' + k + '-kind', this.kindOptions(), kindOf(node));
      kind.addEventListener('change', () => {
        this.edit(() => {
          changeKind(this.facts, this.model, k, kind.value);
          return k;
        });
        byId('n' + k + '-kind')?.focus();
      });
      parts.push(element('div', { class: 'field' }, ...labelled('n' + k + '-kind', 'Kind', kind)),
        this.nodeField(k, 'name', 'Name', node.name || '', (t) => t, (v) => { node.name = v; }, 28));
    }
    if (kindOf(node) === 'Pose') {
      parts.push(...this.poseFields(k, node));
    }
    parts.push(...this.stepFields(k, node), ...this.linkFields(k, node));
    if (kindOf(node) === 'Pose') {
      parts.push(this.axes(k, node));
    }
    parts.push(element('ul', { id: ids('node-findings'), class: 'findings' }), this.moveControls(k), this.addControls());
    return parts;
  }

  moveControls(k) {
    const move = (by) => {
      this.edit(() => moveNode(this.model, k, by));
      byId('n' + this.selected + (by < 0 ? '-up' : '-down'))?.focus();
    };
    const up = button('n' + k + '-up', 'Move up', () => move(-1), 'Move node ' + k + ' up');
    const down = button('n' + k + '-down', 'Move down', () => move(1), 'Move node ' + k + ' down');
    up.disabled = k === 0;
    down.disabled = k === this.model.nodes.length - 1;
    const remove = button('n' + k + '-remove', 'Remove', () => {
      this.edit(() => removeNode(this.facts, this.model, k));
      (byId('n' + this.selected + '-open') || byId('add'))?.focus();
    }, 'Remove node ' + k);
    return element('div', { class: 'editor-bar', role: 'group', 'aria-label': 'Node ' + k }, up, down, remove);
  }

  addControls() {
    const kinds = choice('add-kind', this.kindOptions(), kindsOf(this.facts, this.model)[0]);
    return element('div', { class: 'editor-bar' }, ...labelled('add-kind', 'New node', kinds),
      button('add', this.selected < 0 ? 'Add node' : 'Add after node ' + this.selected, () => {
        this.edit(() => addNode(this.facts, this.model, kinds.value, this.selected));
        byId('n' + this.selected + '-open')?.focus();
      }));
  }

  render() {
    const focused = document.activeElement && document.activeElement.id;
    this.table.replaceChildren(...this.nodeRows());
    this.detail.replaceChildren(...this.nodeDetail());
    this.showCheck();
    const again = focused && document.getElementById(focused);
    if (again && document.activeElement !== again) {
      again.focus();
    }
  }

  save() {
    this.write(this.file, { model: outgoing(this.model), revision: this.revision }, 'Saved ' + this.file);
  }

  async write(name, body, done) {
    const sameFile = name === this.file;
    this.result.className = '';
    this.result.textContent = 'Saving ' + name + '…';
    let answer;
    try {
      answer = await this.context.request('PUT', '/api/motion?file=' + encodeURIComponent(name), body);
    } catch (error) {
      this.result.className = 'failed';
      this.result.textContent = 'Not saved: ' + error.message;
      return;
    }
    let message = done + (answer.backup ? '; the version it replaced is kept as ' + answer.backup : '') +
      (answer.namesLeft ? '; ' + answer.model.format + ' holds no names: ' + answer.namesLeft + ' left behind' : '');
    if (sameFile || answer.model.format === this.model.format) {
      kept = { file: name, revision: answer.model.fileStamp, history: this.state.history(), selected: this.selected };
    }
    // The saved file opens again, drawn anew, its editor in this one's place.
    try {
      if (sameFile) {
        await this.context.reopen();
      } else {
        await initMotions();
        await openMotion(name);
      }
    } catch (error) {
      message += '; it could not be opened again: ' + error.message;
    }
    const shown = byId('result');
    shown.className = 'ok';
    shown.textContent = message;
  }

  unmount() {
    this.gone = true;
    clearTimeout(this.checkTimer);
  }
}

function mount(container, motion, context) {
  if (!motion.editable) {
    container.append(element('p', { class: 'quiet', text: 'The editor opens a file the library can read.' }));
    return undefined;
  }
  const view = new EditorView(container, motion, context);
  return () => view.unmount();
}

export function initEditor() {
  addMotionTool({ name: 'editor', mount });
}
