// The editor: a view of the open motion's model (the JSON of
// docs/motion-model.md) that changes it in the page, field by field; every
// change to its nodes (added, removed, moved in list or in play order, of
// another kind) is the motion library's rule, which the control center
// applies (POST /api/motion/edit). After every change the control center
// checks the motion as it stands and draws it, and the motion panel shows
// that drawing: the views follow the motion being edited, saved or not.
// It is saved through the writer, keeping the file's lines (each node keeps
// its filePosition), loaded to the board as it stands, or a pose of it
// tried alone. Its state (the model, undo and redo) is state.js's; its
// controls are controls.js's; the fields' ranges, the kinds of node and
// the backup's name are the session's facts. The motion on disk changes
// only when it is saved.
import { element, shownName } from '../api.js';
import { ask, asking } from '../ask.js';
import { onUnsavedEdits, servoPowerState, servoPowerText, startLoad, tryPose } from '../board.js';
import {
  addMotionTool, listMotions, mayDiscard, motionFacts, openMotion, openSaved, setSelected, showMotion,
} from '../motion.js';
import {
  axisControl, button, byId, choice, field, flagText, hex4, ids, labelled, parseFlags, parseWhole,
} from './controls.js';
import { EditorState } from './state.js';

const REFRESH_PAUSE_MS = 60;
// KOLTRA2_BUSY, a motion running, and how long a live try waits to ask again.
const BUSY = 4;
const BUSY_PAUSE_MS = 200;
const STAMP_PAUSE_MS = 2000;

// The names of the steps' own fields, as the editor labels them.
const STEP_LABELS = {
  mifArg1: 'Argument 1', mifArg2: 'Argument 2', mifArg3: 'Argument 3', leftVar: 'Variable',
  operation: 'Operation', rightConst: 'Constant', rightVar: 'Second variable',
};

// The history of the motion last saved, kept across its opening again.
let kept = null;

const sameStamp = (a, b) => JSON.stringify(a) === JSON.stringify(b);
const linkShown = (link) => (link === null || link === undefined ? '' : String(link));
const isWordN = (model) => model.format === 'POSEDEF_WORD_N';
const kindOf = (node) => node.kind || 'Pose';

// The model as the control center takes it back: what a check or a reading
// gives (findings, verdict, stamp, the axis count of the views, each value's
// spelling) left out; where each node came from kept, so that a save keeps
// the file's lines.
export function outgoing(model) {
  const sent = JSON.parse(JSON.stringify(model));
  for (const name of ['findings', 'verdict', 'fileStamp', 'enabledAxes']) {
    delete sent[name];
  }
  sent.start = sent.nodes.length > 0 && kindOf(sent.nodes[0]) === 'StartMot' ? 0 : null;
  for (const node of sent.nodes) {
    delete node.axisText;
    if (!isWordN(sent)) {
      // The writer writes the links by next and jump.
      delete node.nextIndex;
      delete node.jumpIndex;
    }
  }
  return sent;
}

// The fields of a pose the writer writes in its pose line: a change to any
// of them has the line written anew, in the writer's spelling.
const POSE_LINE = (node) => JSON.stringify([node.poseTime, node.axisValues, node.flags || 0]);

class EditorView {
  constructor(container, motion, context) {
    this.context = context;
    this.facts = motionFacts();
    this.file = motion.file;
    this.revision = motion.model.fileStamp;
    this.wordN = isWordN(motion.model);
    // The file's nodes as opened, by their place in the file: how it spells
    // what is not changed.
    this.opened = new Map();
    for (const node of motion.model.nodes) {
      if (node.filePosition !== null && node.filePosition !== undefined) {
        this.opened.set(node.filePosition, node);
      }
    }
    const history = kept && kept.file === this.file && sameStamp(kept.revision, this.revision) ? kept : null;
    kept = null;
    this.state = new EditorState(outgoing(motion.model), history && history.history);
    const count = motion.model.nodes.length;
    this.selected = history ? Math.min(history.selected, count - 1) : count > 0 ? Math.min(1, count - 1) : -1;
    this.check = { findings: motion.model.findings || [], verdict: motion.model.verdict, refusal: motion.refusal || null };
    this.zoom = motion.drawing.zoom;
    this.asked = 0;  // the number of the last view asked for
    this.shown = 0;  // and of the last shown
    this.refreshTimer = 0;
    this.refreshing = false;
    this.again = false;
    this.live = false;
    this.trying = false;
    this.tryAgain = false;
    this.gone = false;
    container.append(this.build());
    this.onKey = (event) => this.key(event);
    document.addEventListener('keydown', this.onKey);
    onUnsavedEdits(() => (this.state.unsaved() && this.file ? { file: this.file, model: outgoing(this.model) } : null));
    if (this.file) {
      this.stampTimer = setInterval(() => this.watchFile(), STAMP_PAUSE_MS);
    }
    this.render();
    setSelected(this.selected);
  }

  get model() {
    return this.state.model;
  }

  range(kind, name) {
    return (this.facts.kindsByName[kind].fields[this.model.format] || []).find((range) => range.field === name);
  }

  fieldsOf(kind) {
    return this.facts.kindsByName[kind].fields[this.model.format] || [];
  }

  hasNext(node) {
    return this.facts.kindsByName[kindOf(node)].hasNext;
  }

  jumps(node) {
    return this.facts.kindsByName[kindOf(node)].jumps;
  }

  kindOptions() {
    const format = this.facts.formats.find((f) => f.name === this.model.format);
    return (format ? format.kinds : []).map((name) => [name, name + ': ' + this.facts.kindsByName[name].words]);
  }

  build() {
    this.stateLine = element('p', { id: ids('state'), 'aria-live': 'polite' });
    this.result = element('p', { id: ids('result'), 'aria-live': 'polite' });
    this.onDisk = element('div', { id: ids('on-disk'), class: 'on-disk', role: 'alert', hidden: '' });
    this.checkLine = element('p', { id: ids('check'), role: 'status' });
    this.findingList = element('ul', { id: ids('findings'), class: 'findings' });
    this.table = element('table', { id: ids('nodes'), class: 'editor-nodes' });
    this.detail = element('div', { id: ids('node'), class: 'editor-node' });
    const where = this.file ? 'keeps the version it replaces as ' + this.file + this.facts.backupSuffix + ' beside it'
      : 'needs a name first: this motion is in no file yet';
    return element('section', { class: 'editor', 'aria-labelledby': ids('heading') },
      element('h3', { id: ids('heading'), text: 'Editor' }),
      element('p', { class: 'quiet', text: 'Changes stay here until they are saved: Save writes the file ' +
        'through the writer, in its own format and encoding, keeping the lines of what did not change, and ' +
        where + '. Every change is checked, and the graph and the timeline above show the motion as it stands. ' +
        'Moving a node in the list keeps every link on the node it names; moving it in play order relinks it; ' +
        'links to a removed node lead to the node it led to.' }),
      element('div', { class: 'editor-bar', role: 'group', 'aria-label': 'Editor' },
        button('undo', 'Undo', () => this.step(() => this.state.stepBack()), 'Undo (Ctrl+Z)'),
        button('redo', 'Redo', () => this.step(() => this.state.stepForward()), 'Redo (Ctrl+Y)'),
        button('save', 'Save', () => this.save()),
        button('load', 'Load to board', () => startLoad({ model: outgoing(this.model) }, this.shownFile() + ' as edited')),
        button('download', 'Download the edits', () => this.download())),
      this.stateLine, this.result, this.onDisk, this.checkLine, this.findingList, this.saveAsForm(), this.table,
      this.detail);
  }

  shownFile() {
    return this.file ? shownName(this.file) : 'the new motion';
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
        this.say('failed', 'Save as: name the new file (a name ending in .txt)');
        name.focus();
        return;
      }
      this.write(chosen, { model: outgoing(this.model), revision: null, format: format.value, encoding: encoding.value },
        'Saved as ' + chosen);
    });
    return form;
  }

  say(state, text) {
    this.result.className = state;
    this.result.textContent = text;
  }

  // Undo and redo from anywhere on the page, but in a text box that holds
  // typing of its own, which the box undoes, and behind a question.
  key(event) {
    if (!(event.ctrlKey || event.metaKey) || event.altKey || asking()) {
      return;
    }
    const target = event.target;
    if ((target.type === 'text' || target.tagName === 'TEXTAREA') && target.value !== target.defaultValue) {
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

  // A change taken: one step of the history, shown as it stands a moment later.
  commit(rendered) {
    if (this.state.commit()) {
      this.refresh();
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
    setSelected(this.selected);
    this.refresh();
  }

  showState() {
    const changed = this.state.unsaved();
    this.stateLine.textContent = changed ? 'Unsaved changes to ' + this.shownFile()
      : this.file ? 'No changes since ' + this.file + ' was opened or saved' : 'The new motion is in no file yet';
    this.stateLine.dataset.state = changed || !this.file ? 'changed' : 'saved';
    this.context.setUnsaved(changed || !this.file);
    byId('undo').disabled = !this.state.canUndo();
    byId('redo').disabled = !this.state.canRedo();
  }

  // The motion as it stands, checked and drawn by the control center: asked
  // a moment after a change, one request at a time, the last change winning.
  refresh() {
    clearTimeout(this.refreshTimer);
    this.checkLine.textContent = 'Checking…';
    this.checkLine.dataset.state = 'checking';
    this.refreshTimer = setTimeout(() => this.ask(), REFRESH_PAUSE_MS);
  }

  async ask() {
    if (this.refreshing) {
      this.again = true;
      return;
    }
    this.refreshing = true;
    const number = ++this.asked;
    try {
      const answer = await this.context.post('/api/motion/edit', { model: outgoing(this.model), zoom: this.zoom });
      if (!this.gone && number > this.shown) {
        this.shown = number;
        this.show(answer);
      }
    } catch (error) {
      if (!this.gone) {
        this.checkLine.textContent = 'Not checked: ' + error.message + '; the edits stay here (Download the edits keeps them)';
        this.checkLine.dataset.state = 'failed';
      }
    } finally {
      this.refreshing = false;
      if (this.again && !this.gone) {
        this.again = false;
        this.ask();
      }
    }
  }

  // A document of the motion as it stands: its findings here, its drawing
  // in the motion panel.
  show(answer) {
    this.check = { findings: answer.model.findings || [], verdict: answer.model.verdict, refusal: answer.refusal };
    this.zoom = answer.drawing.zoom;
    showMotion({ ...answer, file: this.file });
    setSelected(this.selected);
    this.showCheck();
  }

  zoomed(zoom) {
    this.zoom = zoom;
    this.refresh();
  }

  // A change of the motion's nodes by the library's rule: the motion as the
  // control center gives it back, the node `select(model)` names chosen; a
  // refusal in the rule's words, the motion as it was.
  async edit(request, select) {
    if (this.editing) {
      return;
    }
    this.editing = true;
    this.detail.inert = true;
    try {
      const answer = await this.context.post('/api/motion/edit', { model: outgoing(this.model), edits: [request], zoom: this.zoom });
      if (this.gone) {
        return;
      }
      this.state.model = outgoing(answer.model);
      this.selected = Math.min(select(this.state.model), this.model.nodes.length - 1);
      this.state.commit();
      this.say('', '');
      this.render();
      this.shown = ++this.asked;
      this.show(answer);
    } catch (error) {
      this.say('failed', 'Not done: ' + error.message);
    } finally {
      this.editing = false;
      this.detail.inert = false;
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
        (warnings ? ', ' + warnings + ' warning' + (warnings === 1 ? '' : 's') : ', no findings') +
        (errors ? ', ' + errors + ' error' + (errors === 1 ? '' : 's') + ' of the axis profile' : '');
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
    byId('node-findings')?.replaceChildren(...findingsOf(this.selected).map((f) => element('li', { class: f.severity,
      text: f.severity + ': ' + f.message })));
    this.showState();
  }

  // A node chosen, in the list, the graph, the timeline or a finding: the
  // focus goes to its heading, where no arrow key changes anything.
  choose(k) {
    if (k < 0 || k >= this.model.nodes.length) {
      return;
    }
    this.selected = k;
    this.render();
    setSelected(k);
    byId('node-heading')?.focus();
  }

  nodeRows() {
    const links = (node) => (this.wordN ? [String(node.nextIndex), String(node.jumpIndex)]
      : [this.hasNext(node) ? linkShown(node.next) || '\u2014' : '',
        this.jumps(node) ? linkShown(node.jump) || '\u2014' : '']);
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
    return this.fieldsOf(kindOf(node)).filter(({ field: name }) => STEP_LABELS[name])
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
    if (this.hasNext(node)) {
      parts.push(this.nodeField(k, 'next', 'Next node (empty: none)', linkShown(node.next), link('next'),
        (v) => { node.next = v; }, 6));
    }
    if (this.jumps(node)) {
      parts.push(this.nodeField(k, 'jump', 'Jump to node (empty: none)', linkShown(node.jump), link('jump'),
        (v) => { node.jump = v; }, 6));
    }
    return parts;
  }

  // The profile's axis, when it names one.
  profileAxis(axis) {
    const profile = this.model.profile;
    return profile && profile.axes && profile.axes[axis] ? profile.axes[axis] : null;
  }

  // What a slider of `axis` spans: the axis's limits by the profile; else
  // a range around the values the motion's poses give it, a quarter of
  // their spread (and at least 256 counts) beyond each end.
  axisSpan(axis) {
    const limits = this.profileAxis(axis);
    const range = this.range('Pose', 'axisValues');
    if (limits) {
      return { low: limits.lowest ?? range.low, high: limits.highest ?? range.high, limits: true };
    }
    const used = this.model.nodes.filter((n) => kindOf(n) === 'Pose' && n.axisValues.length > axis)
      .map((n) => n.axisValues[axis]);
    const low = Math.min(...used);
    const high = Math.max(...used);
    const margin = Math.max(256, Math.round((high - low) / 4));
    return { low: Math.max(range.low, low - margin), high: Math.min(range.high, high + margin), limits: false };
  }

  // How the file will spell an axis's value: as it does now, where the
  // pose's line is kept; the writer's way, where it is written anew.
  spelling(node, axis, value) {
    const was = node.filePosition !== null && node.filePosition !== undefined ? this.opened.get(node.filePosition) : null;
    if (was && was.axisText && POSE_LINE(was) === POSE_LINE(node) && this.file) {
      return was.axisText[axis] + ' (its line is kept as it is)';
    }
    return hex4(value) + (was && POSE_LINE(was) !== POSE_LINE(node) ? ' (its pose line is written anew)' : '');
  }

  // A change to one value has the pose's whole line written anew.
  showSpelling(k, node) {
    node.axisValues.forEach((value, axis) => {
      const note = byId('n' + k + '-axis' + axis + '-note');
      if (note) {
        note.textContent = 'the file will spell it ' + this.spelling(node, axis, value);
      }
    });
  }

  axes(k, node) {
    const values = this.range('Pose', 'axisValues');
    const axisCount = node.axisValues.length;
    const spans = node.axisValues.map((_, axis) => this.axisSpan(axis));
    const limited = spans.some((span) => span.limits);
    const add = button('n' + k + '-add-axis', 'Add an axis', () => {
      const axis = node.axisValues.length;
      const limits = this.profileAxis(axis);
      const before = this.model.nodes.slice(0, k).reverse().find((n) => kindOf(n) === 'Pose' && n.axisValues.length > axis);
      node.axisValues.push(limits && limits.home !== undefined ? limits.home
        : before ? before.axisValues[axis] : this.facts.newNode.axisValue);
      this.commit(true);
      byId('n' + k + '-add-axis')?.focus();
    }, 'Add axis ' + axisCount + ' to node ' + k);
    // The most a pose holds; the writer holds each format to its own.
    add.disabled = axisCount >= this.facts.poseAxes;
    const remove = button('n' + k + '-remove-axis', 'Remove the last axis', () => {
      node.axisValues.pop();
      this.commit(true);
      (byId('n' + k + '-remove-axis')?.disabled ? byId('n' + k + '-add-axis') : byId('n' + k + '-remove-axis'))?.focus();
    }, 'Remove axis ' + (axisCount - 1) + ' of node ' + k);
    remove.disabled = axisCount <= 1;
    return element('fieldset', { class: 'axes', id: ids('n' + k + '-axes') },
      element('legend', { text: 'Axis values (' + axisCount + (axisCount === 1 ? ' axis' : ' axes') + ')' }),
      element('p', { class: 'quiet', text: limited
        ? 'Each slider spans its axis\u2019s limits in the axis profile; an arrow key moves it one count.'
        : 'Each slider spans the values the motion uses on its axis, and some more (no axis profile names its ' +
          'limits); an arrow key moves it one count, and the boxes take any value.' }),
      element('p', { id: ids('capture'), class: 'capture-note', text: 'Capture from the board: not possible. The ' +
        'board reports no positions: its calls read variables and whether a motion runs, never where an axis ' +
        'stands. Set each value here, then try the pose on the board.' }),
      ...node.axisValues.map((value, axis) => {
        const limits = this.profileAxis(axis);
        return axisControl('n' + k + '-axis' + axis, 'Axis ' + axis + (limits ? ' ' + limits.name : ''), value,
          spans[axis], values, (v) => this.spelling(node, axis, v), (v) => {
            node.axisValues[axis] = v;
            this.state.live = true;
            this.showState();
            this.showSpelling(k, node);
            this.refresh();
            this.liveTry();
          }, (v) => {
            node.axisValues[axis] = v;
            this.commit(false);
            this.showSpelling(k, node);
            this.liveTry();
          });
      }),
      element('div', { class: 'editor-bar' }, add, remove));
  }

  // Try pose: the pose alone, loaded (one transfer) and played, asked first;
  // live, again after each change, each once the last try has ended.
  tryControls(k) {
    const tried = element('p', { id: ids('try-result'), 'aria-live': 'polite' });
    const liveBox = element('input', { id: ids('try-live'), type: 'checkbox' });
    liveBox.checked = this.live;
    liveBox.addEventListener('change', async () => {
      if (liveBox.checked && !(await this.askToTry(k, true))) {
        liveBox.checked = false;
        return;
      }
      this.live = liveBox.checked;
      tried.textContent = this.live ? 'Live: each change of this pose is tried once the board has taken the last ' +
        'try, its load and its play: no faster than the board\u2019s pauses allow.' : '';
    });
    return element('div', { class: 'try', role: 'group', 'aria-label': 'Try the pose on the board' },
      button('try', 'Try pose', async () => {
        if (await this.askToTry(k, false)) {
          this.tryNow(k);
        }
      }, 'Try pose ' + k + ' on the board'),
      liveBox, element('label', { for: ids('try-live'), text: 'Live: try it again as its values change' }),
      element('p', { class: 'quiet', id: ids('try-servo'), text: servoPowerText() }), tried);
  }

  async askToTry(k, live) {
    // Whether the servos move is servo power's to say, as the board last told it.
    const power = servoPowerState();
    const moves = power === 'off' ? 'with servo power off, no servo is driven to them'
      : power === 'on' ? 'the servos move to its values'
        : 'the servos move to its values if servo power is on';
    const choice = await ask((live ? 'Try node ' + k + ' live on the board?' : 'Try node ' + k + ' on the board?'),
      'It loads a motion of this pose alone (one transfer) in place of the board\u2019s motion, then plays it: ' +
      moves + (live ? ', again after each change you make to them' : '') + '. ' +
      servoPowerText() + '.', [['try', live ? 'Try it live' : 'Try it'], ['none', 'Do not try']]);
    return choice === 'try';
  }

  async tryNow(k) {
    if (this.trying) {
      this.tryAgain = true;
      return;
    }
    this.trying = true;
    const started = performance.now();
    const load = await tryPose(outgoing(this.model), k, 'node ' + k + ' of ' + this.shownFile() + ' alone');
    const shown = byId('try-result');
    const busy = load && load.entry && load.entry.result && load.entry.result.code === BUSY;
    if (busy && this.live && !this.gone) {
      // The last try's motion still runs: the board takes the next once it ends.
      setTimeout(() => {
        this.trying = false;
        this.tryNow(this.selected);
      }, BUSY_PAUSE_MS);
      return;
    }
    this.trying = false;
    if (shown && load) {
      const played = load.play && load.play.result && load.play.result.code === 0;
      shown.textContent = (played ? 'Tried: loaded and played' : 'Not played: see the board\u2019s result') +
        ', ' + ((performance.now() - started) / 1000).toFixed(2) + ' s' + (this.live ? '; live' : '');
    }
    if (this.tryAgain && this.live && !this.gone) {
      this.tryAgain = false;
      this.tryNow(this.selected);
    }
  }

  liveTry() {
    if (this.live && kindOf(this.model.nodes[this.selected]) === 'Pose') {
      this.tryNow(this.selected);
    }
  }

  nodeDetail() {
    if (this.selected < 0) {
      return [element('p', { text: 'The motion has no nodes.' }), this.addControls()];
    }
    const k = this.selected;
    const node = this.model.nodes[k];
    const parts = [element('h4', { id: ids('node-heading'), tabindex: '-1', text: 'Node ' + k + (node.name ? ': ' + shownName(node.name) : '') })];
    if (!this.wordN) {
      // The kind changes by its button: an arrow key on the list only chooses.
      const kind = choice('n' + k + '-kind', this.kindOptions(), kindOf(node));
      parts.push(element('div', { class: 'field' }, ...labelled('n' + k + '-kind', 'Kind', kind),
        button('n' + k + '-set-kind', 'Change kind', () => {
          this.edit({ edit: 'setKind', node: k, kind: kind.value }, () => k);
        }, 'Change the kind of node ' + k)),
      this.nodeField(k, 'name', 'Name', node.name || '', (t) => t, (v) => { node.name = v; }, 28));
    }
    if (kindOf(node) === 'Pose') {
      parts.push(...this.poseFields(k, node));
    }
    parts.push(...this.stepFields(k, node), ...this.linkFields(k, node));
    if (kindOf(node) === 'Pose') {
      parts.push(this.axes(k, node), this.tryControls(k));
    }
    parts.push(element('ul', { id: ids('node-findings'), class: 'findings' }), this.moveControls(k), this.addControls());
    return parts;
  }

  moveControls(k) {
    const count = this.model.nodes.length;
    const move = (by) => this.edit({ edit: 'move', node: k, to: k + by }, () => k + by).then(() => {
      byId('n' + this.selected + (by < 0 ? '-up' : '-down'))?.focus();
    });
    const up = button('n' + k + '-up', 'Move up', () => move(-1), 'Move node ' + k + ' up in the list');
    const down = button('n' + k + '-down', 'Move down', () => move(1), 'Move node ' + k + ' down in the list');
    up.disabled = k === 0;
    down.disabled = k === count - 1;
    const remove = button('n' + k + '-remove', 'Remove', () => {
      this.edit({ edit: 'remove', node: k }, () => Math.min(k, this.model.nodes.length - 1)).then(() => {
        (byId('n' + this.selected + '-open') || byId('add'))?.focus();
      });
    }, 'Remove node ' + k);
    const others = [...Array(count).keys()].filter((n) => n !== k).map((n) => [String(n), 'node ' + n]);
    const after = choice('n' + k + '-after', others, String(k > 0 ? k - 1 : others.length ? others[0][0] : ''));
    const play = button('n' + k + '-move-after', 'Move in play order', () => {
      this.edit({ edit: 'moveAfter', node: k, after: Number(after.value) }, () => k);
    }, 'Move node ' + k + ' to play after the node chosen');
    play.disabled = others.length === 0;
    return element('div', { class: 'editor-moves' },
      element('div', { class: 'editor-bar', role: 'group', 'aria-label': 'Node ' + k + ' in list order' },
        element('span', { class: 'quiet', text: 'In the list (the play order stays):' }), up, down, remove),
      element('div', { class: 'editor-bar', role: 'group', 'aria-label': 'Node ' + k + ' in play order' },
        ...labelled('n' + k + '-after', 'Play node ' + k + ' right after', after), play));
  }

  addControls() {
    const kinds = choice('add-kind', this.kindOptions(), this.kindOptions()[0][0]);
    const k = this.selected;
    return element('div', { class: 'editor-bar' }, ...labelled('add-kind', 'New node', kinds),
      button('add', k < 0 ? 'Add node' : 'Add after node ' + k, () => {
        const request = k < 0 ? { edit: 'append', kind: kinds.value } : { edit: 'insert', at: k + 1, kind: kinds.value };
        this.edit(request, () => k + 1).then(() => byId('n' + this.selected + '-open')?.focus());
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
    if (!this.file) {
      this.say('failed', 'Save: this motion is in no file yet; name one under Save as');
      byId('save-as-name').focus();
      return;
    }
    this.write(this.file, { model: outgoing(this.model), revision: this.revision }, 'Saved ' + this.file);
  }

  async write(name, body, done) {
    const sameFile = name === this.file;
    this.say('', 'Saving ' + name + '…');
    let answer;
    this.saving = true;
    try {
      answer = await this.context.request('PUT', '/api/motion?file=' + encodeURIComponent(name),
        { ...body, zoom: this.zoom });
    } catch (error) {
      this.saving = false;
      this.say('failed', 'Not saved: ' + error.message + '. The edits stay here; Download the edits keeps them in a file.');
      return;
    }
    let message = done + (answer.kept ? ', the file\u2019s own lines kept but those that changed'
      : answer.backup ? ', written whole in the writer\u2019s own form (the file\u2019s lines could not be kept as they were)'
        : '') +
      (answer.backup ? '; the version it replaced is kept as ' + answer.backup : '') +
      (answer.namesLeft ? '; ' + answer.model.format + ' holds no names: ' + answer.namesLeft + ' left behind' : '') +
      (answer.leftOut ? '; the new file leaves out ' + answer.leftOut : '');
    if (sameFile || answer.model.format === this.model.format) {
      kept = { file: name, revision: answer.model.fileStamp, history: this.state.history(), selected: this.selected };
    }
    // The saved file opens again as the writer read it back, drawn anew,
    // its editor in this one's place.
    await listMotions();
    openSaved(answer);
    const shown = byId('result');
    if (shown) {
      shown.className = 'ok';
      shown.textContent = message;
    }
  }

  // The edits as a file of the model's JSON, which `koltra2 convert` writes
  // as a motion file: for when they cannot be saved here.
  download() {
    const model = { schema: 1, ...outgoing(this.model), file: this.file };
    const base = (this.file || 'new-motion.txt').split('/').pop().replace(/\.txt$/i, '');
    const name = base + '.json';
    const link = element('a', { href: URL.createObjectURL(new Blob([JSON.stringify(model, null, 2) + '\n'],
      { type: 'application/json' })), download: name });
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    this.say('ok', 'Downloaded the edits as ' + name + ': koltra2 convert ' + name + ' -o ' + base +
      '.txt writes them as a motion file');
  }

  // Whether the file changed on disk since it was opened here: another tab
  // or another program saved it.
  async watchFile() {
    if (this.saving || this.gone) {
      return;
    }
    let answer;
    try {
      answer = await this.context.get('/api/motion/stamp?file=' + encodeURIComponent(this.file));
    } catch (error) {
      answer = { gone: error.status === 404, error };
      if (!answer.gone) {
        return;
      }
    }
    if (this.gone || this.saving) {
      return;
    }
    const changed = answer.gone || !sameStamp(answer.fileStamp, this.revision);
    if (!changed) {
      this.onDisk.hidden = true;
      return;
    }
    if (!this.onDisk.hidden) {
      return;
    }
    this.onDisk.replaceChildren(
      element('p', { text: this.file + (answer.gone ? ' is no longer in the folder' : ' changed on disk since it was ' +
        'opened here: another tab or program saved it') + '. A save here would be refused' +
        (this.state.unsaved() ? '; your changes stay here until you open it again or download them.' : '.') }),
      button('reopen', 'Open it as it is now', async () => {
        if (await mayDiscard()) {
          openMotion(this.file).catch((error) => this.say('failed', error.message));
        }
      }),
      button('download-changed', 'Download the edits', () => this.download()));
    this.onDisk.hidden = false;
  }

  unmount() {
    this.gone = true;
    clearTimeout(this.refreshTimer);
    clearInterval(this.stampTimer);
    document.removeEventListener('keydown', this.onKey);
    onUnsavedEdits(() => null);
  }
}

function mount(container, motion, context) {
  if (!motion.editable) {
    container.append(element('p', { class: 'quiet', text: 'The editor opens a file the library can read.' }));
    return undefined;
  }
  const view = new EditorView(container, motion, context);
  return { unmount: () => view.unmount(), choose: (k) => view.choose(k), zoomed: (zoom) => view.zoomed(zoom) };
}

export function initEditor() {
  addMotionTool({ name: 'editor', mount });
}
