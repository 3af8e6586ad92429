// The board: its status, kept current in the bar that stays in view, with
// servo power, what the board holds and a load's progress; Servo off, Stop
// and Cancel there, from the keyboard too, and queued to run the moment a
// load ends when one is under way; the board panel's load, play, servo on
// and variables. Every call goes through the control center, which makes
// the calls of every tab one at a time; every result shows by its name and
// meaning, and nothing is shown as the board's that the board did not say.
import { ask, asking } from './ask.js';
import { element, entryText, get, logResult, post, resultText, shownName } from './api.js';
import { openedMotion } from './motion.js';

const STATUS_PAUSE_MS = 1000;
const PROGRESS_WAIT_MS = 5000;
const COLUMNS = 16;  // of the table of every variable

const byId = (id) => document.getElementById(id);

// The board's variables, as the session tells them: their count and the one
// that switches servo power.
let variables = { count: 0, servoPower: -1 };
let motionFile = null;
let followedLoad = 0;
let following = false;
let loggedLoad = 0;
let lastLoad = null;  // the load as last told
let held = { state: 'none' };  // what the board holds, as the control center tells it
const watched = new Map();
const finishedWaits = [];  // resolved when the load they wait for has ended

// The editor's motion as it stands, when it holds changes not saved:
// { file, model } (editor.js tells it).
let unsavedEdits = () => null;
export function onUnsavedEdits(provider) {
  unsavedEdits = provider;
}

function showStatus(state, text, detail) {
  const status = byId('status');
  status.dataset.state = state;
  status.textContent = text;
  byId('status-time').textContent = 'as of ' + new Date().toLocaleTimeString() + (detail ? '; ' + detail : '');
}

function showOffline(message) {
  const offline = byId('offline');
  offline.hidden = !message;
  offline.textContent = message || '';
}

function secondsLeft(load) {
  // The board's pause after each transfer sets the pace.
  return ((load.total - load.done) * load.pauseMs / 1000).toFixed(1);
}

// "wave.txt", "wave.txt as edited", "node 3 of wave.txt alone"; the name as
// the terminal shows it, no format character let through.
const loadName = (load) => shownName(load.pose ? load.pose : load.edited ? load.file + ' as edited' : load.file);

// When a call that waits for the load will act, in words.
function whenItActs(load) {
  return load.total > 0 ? 'at the load\u2019s end, ' + secondsLeft(load) + ' s' : 'at the load\u2019s end';
}

// The bar's buttons say when they act: now, or when the load ends.
function showBarButtons(load) {
  const running = load && load.state === 'running';
  const queued = running ? load.queued : [];
  for (const [id, words, command] of [['servo-off', 'Servo off', 'servo off'], ['stop', 'Stop', 'stop'],
    ['cancel', 'Cancel', 'cancel']]) {
    const shown = !running ? words : words + ' (' + (queued.includes(command) ? 'queued: ' : '') + whenItActs(load) + ')';
    if (byId(id).textContent !== shown) {
      byId(id).textContent = shown;
    }
  }
  const note = byId('bar-queue');
  if (running && queued.length > 0) {
    note.textContent = 'Queued: ' + queued.join(', ') + ', run ' + whenItActs(load) + ', before any other call' +
      (load.pose ? ' and in place of the try\u2019s play' : '') + ', even if this page is closed.';
  } else if (!running && load && load.ran && load.ran.length > 0) {
    note.textContent = 'Ran when the load of ' + loadName(load) + ' ended: ' +
      load.ran.map((entry) => (entry.command ? entry.command + ' ' + (entry.arguments || []).join(' ') : 'a call')
        .trim() + ': ' + (entry.result ? entryText(entry) : entry.error)).join('; ');
  } else if (!running) {
    note.textContent = '';
  }
}

function sameStamp(a, b) {
  return !!a && !!b && a.bytes === b.bytes && a.digest === b.digest;
}

// What the board holds, and whether the motion open here has changed since.
function showHeld() {
  const line = byId('held');
  // A load under way writes over what the board held, a transfer at a time.
  if (lastLoad && lastLoad.state === 'running' && lastLoad.done > 0) {
    line.dataset.state = 'loading';
    line.textContent = 'The board is taking ' + loadName(lastLoad) + ': ' + lastLoad.done + ' of ' +
      lastLoad.total + ' transfers so far, written over what it held before';
    return;
  }
  line.dataset.state = held.state;
  if (held.state === 'none') {
    line.textContent = 'The board holds: nothing loaded since the control center started';
    return;
  }
  const name = loadName(held);
  let text;
  if (held.state === 'whole') {
    text = 'The board holds ' + name + ' (the whole image, ' + held.total + ' transfer' + (held.total === 1 ? '' : 's') + ')';
    const open = openedMotion();
    if (open && !held.pose && open.file === held.file) {
      text += sameStamp(open.imageStamp, held.imageStamp) ? '; the motion open here is the same'
        : '; the motion open here has changed since it was loaded';
    }
  } else if (held.state === 'part') {
    text = 'The board holds part of an image: chunks 1 to ' + held.done + ' of ' + held.total + ' of ' + name +
      ', whose load failed';
  } else {
    text = 'The board may hold part of an image of ' + name +
      ': its load failed, and the board library does not tell how much reached the board';
  }
  line.textContent = text;
}

function showLoad(load) {
  if (!load) {
    showBarButtons(null);
    return;
  }
  lastLoad = load;
  showHeld();
  const name = loadName(load);
  const progress = byId('load-progress');
  progress.max = Math.max(load.total, 1);
  progress.value = load.done;
  const text = byId('load-text');
  showBarButtons(load);
  if (load.state === 'running') {
    showStatus('loading', loadingText(load));
    text.textContent = load.total > 0
      ? name + ': ' + load.done + ' of ' + load.total + ' transfers, ' + secondsLeft(load) + ' s left'
      : name + ': checking and compiling';
    byId('load-state').dataset.state = 'running';
    return;
  }
  const entry = load.entry;
  const ok = entry && entry.result && entry.result.code === 0;
  text.textContent = name + ': ' + load.done + ' of ' + load.total + ' transfers';
  byId('load-state').dataset.state = ok ? 'loaded' : 'refused';
  const said = entry ? entryText(entry) : 'no result';
  let result = (ok ? 'Loaded: ' : 'Not loaded: ') + 'load ' + name + ': ' + said;
  if (load.pose && load.play) {
    result += '; played: ' + entryText(load.play);
  } else if (load.pose && ok) {
    result += '; not played: a call queued during the load came first';
  }
  byId('load-result').textContent = result;
  byId('load-result').className = ok && (!load.pose || (load.play && load.play.result && load.play.result.code === 0))
    ? 'ok' : 'failed';
  const findings = byId('load-findings');
  findings.replaceChildren();
  for (const finding of (entry && entry.findings) || []) {
    findings.append(element('li', { class: finding.severity,
      text: (finding.line ? finding.file + ':' + finding.line : finding.file) + ': ' + finding.severity + ': ' +
        finding.message }));
  }
  if (load.id !== loggedLoad) {
    loggedLoad = load.id;
    logResult('load ' + name, said, !ok);
    if (load.play) {
      logResult('play ' + (load.play.arguments || []).join(' '), entryText(load.play),
        !load.play.result || load.play.result.code !== 0);
    }
    for (const ran of load.ran || []) {
      logResult((ran.command || 'call') + ' ' + (ran.arguments || []).join(' ') + ' (after the load)',
        ran.result ? entryText(ran) : ran.error, !ran.result || ran.result.code !== 0);
    }
    while (finishedWaits.length > 0) {
      finishedWaits.shift()(load);
    }
  }
}

// Follows a load to its end, a change at a time.
async function followLoad(load) {
  showLoad(load);
  if (!load || load.state !== 'running' || following || load.id === followedLoad) {
    return;
  }
  following = true;
  followedLoad = load.id;
  let after = load.version;
  try {
    for (;;) {
      const answer = await get('/api/board/load?after=' + after + '&wait=' + PROGRESS_WAIT_MS);
      showLoad(answer.load);
      if (!answer.load || answer.load.state !== 'running') {
        break;
      }
      after = answer.load.version;
    }
  } catch (error) {
    showOffline(error.message);
  } finally {
    following = false;
  }
  refresh();
}

function loadingText(load) {
  return 'Loading ' + loadName(load) + ': ' + load.done + ' of ' + load.total +
    ' transfers; the board takes no other call until it ends';
}

function statusOf(answer) {
  if (answer.load && answer.load.state === 'running') {
    followLoad(answer.load);
    return ['loading', loadingText(answer.load)];
  }
  const entry = answer.status;
  // A status that is no answer of the board's is not an idle board.
  if (!answer.known) {
    const mirror = entry && entry.result && entry.note
      ? ' (the library\u2019s mirror says ' + (entry.result.code === 4 ? 'running' : 'idle') + ', which the board did not)' : '';
    return ['unknown', 'Status unknown: ' + (entry && entry.note ? entry.note : entry ? entryText(entry) : answer.unknownBecause) + mirror];
  }
  const code = entry.result.code;
  if (code === 0) {
    return ['idle', 'Idle: no motion runs (' + resultText(entry.result) + ')', answer.unverified];
  }
  return ['running', 'Running: a motion runs (' + resultText(entry.result) + ')', answer.unverified];
}

// A variable's entry as the page shows it: its value when the board gave
// it; unknown, with why, when it did not.
function variableShown(entry) {
  if (!entry) {
    return { known: false, text: 'not read yet', value: null };
  }
  if (!entry.known) {
    return { known: false, text: 'unknown: ' + entry.unknownBecause, value: null };
  }
  return { known: true, value: entry.value, text: entryText(entry) + (entry.unverified ? '; unverified: ' + entry.unverified : ''),
    unverified: entry.unverified };
}

function showServo() {
  const line = byId('servo-state');
  const shown = variableShown(watched.get(variables.servoPower));
  const state = !shown.known ? 'unknown' : shown.value === 1 ? 'on' : shown.value === 0 ? 'off' : 'other';
  line.dataset.state = state;
  // "unknown" said once: the reason follows it.
  line.textContent = 'Servo power: ' + (state === 'unknown' ? 'unknown (' + shown.text.replace(/^unknown: /, '') + ')'
    : state === 'other' ? 'variable ' + variables.servoPower + ' holds ' + shown.value
      : state) + (shown.unverified ? ' (unverified)' : '');
}

// What the page knows of servo power, for a question before a pose is tried.
export function servoPowerText() {
  return byId('servo-state').textContent;
}

// The same as a word: "on", "off", "other" or "unknown".
export function servoPowerState() {
  return byId('servo-state').dataset.state || 'unknown';
}

// The watched variables' rows, kept across refreshes so that the keyboard's
// place on an Unwatch button stays.
const watchedRows = new Map();

function showWatched(entries) {
  for (const entry of entries) {
    watched.set(Number(entry.arguments[0]), entry);
  }
  const body = byId('watched').tBodies[0];
  for (const [number, row] of watchedRows) {
    if (!watched.has(number)) {
      row.remove();
      watchedRows.delete(number);
    }
  }
  for (const number of [...watched.keys()].sort((a, b) => a - b)) {
    let row = watchedRows.get(number);
    if (!row) {
      const name = number === variables.servoPower ? number + ' (servo power)' : String(number);
      row = element('tr', { 'data-variable': number },
        element('th', { scope: 'row', text: name }),
        element('td', { class: 'value' }), element('td', { class: 'hex' }), element('td', { class: 'result' }),
        element('td', {}, element('button', {
          type: 'button', 'aria-label': 'Unwatch variable ' + number, text: 'Unwatch',
          onclick: () => { watched.delete(number); showWatched([]); },
        })));
      watchedRows.set(number, row);
    }
    body.append(row);
    const shown = variableShown(watched.get(number));
    row.dataset.known = shown.known ? (shown.unverified ? 'unverified' : 'known') : 'unknown';
    row.querySelector('.value').textContent = shown.known ? String(shown.value) + (shown.unverified ? ' ?' : '')
      : watched.get(number) ? 'unknown' : '\u2014';
    row.querySelector('.hex').textContent = shown.known ? hex(shown.value) : '';
    row.querySelector('.result').textContent = shown.text;
  }
  showServo();
}

function hex(value) {
  return '0x' + (value & 0xFFFF).toString(16).toUpperCase().padStart(4, '0');
}

let refreshing = false;
let timer = 0;

// Asks the status, and the watched variables with it; then again a moment later.
export async function refresh() {
  clearTimeout(timer);
  if (!refreshing) {
    refreshing = true;
    try {
      const answer = await get('/api/board/status');
      showOffline('');
      held = answer.held || { state: 'none' };
      showHeld();
      const [state, text, detail] = statusOf(answer);
      showStatus(state, text, detail);
      if (state !== 'loading') {
        showBarButtons(answer.load);
        if (answer.load && answer.load.id !== loggedLoad) {
          showLoad(answer.load);
        }
      }
      if (state !== 'loading' && watched.size > 0) {
        const read = await get('/api/board/variables?numbers=' + [...watched.keys()].join(','));
        showWatched(read.variables);
      }
    } catch (error) {
      if (error.status === 409) {
        showStatus('loading', 'A load runs; the board takes no other call until it ends');
      } else {
        showStatus('offline', 'Status unknown: ' + error.message);
        showOffline(error.message);
      }
    } finally {
      refreshing = false;
    }
  }
  timer = setTimeout(refresh, STATUS_PAUSE_MS);
}

// A whole number as typed, decimal or 0x hexadecimal; the text itself when
// it is none, which the control center refuses in its own words.
function typed(text) {
  const t = text.trim();
  if (/^[-+]?\d+$/.test(t)) {
    return Number(t);
  }
  if (/^[-+]?0x[0-9a-f]+$/i.test(t)) {
    return (t.startsWith('-') ? -1 : 1) * parseInt(t.replace(/^[-+]?0x/i, ''), 16);
  }
  return t;
}

// A board command, `what` as the command line writes it; its result in the
// Results list and beside the control. `ask` makes the request and gives
// the command's entry.
async function call(what, request, shownIn) {
  try {
    const entry = await request();
    if (entry && entry.queued) {
      // The load under way takes it into its queue.
      logResult(what, 'queued: it runs when the load of ' + entry.load.file + ' ends, before any other call', false);
      showLoad(entry.load);
      followLoad(entry.load);
      return null;
    }
    const failed = !entry.result || entry.result.code !== 0;
    logResult(what, entryText(entry), failed);
    if (shownIn) {
      shownIn.textContent = what + ': ' + entryText(entry);
      shownIn.className = failed ? 'failed' : 'ok';
    }
    return entry;
  } catch (error) {
    logResult(what, 'refused: ' + error.message, true);
    if (shownIn) {
      shownIn.textContent = what + ': refused: ' + error.message;
      shownIn.className = 'failed';
    }
    return null;
  } finally {
    refresh();
  }
}

// Starts a load and follows it: `body` is what POST /api/board/load takes
// ({"file": NAME} for a motion file of the folder, {"model": MODEL} for the
// editor's motion as it stands), `shown` its name here. With `path`, another
// request that starts a load (POST /api/board/try).
export async function startLoad(body, shown, path = '/api/board/load') {
  byId('load-result').textContent = '';
  byId('load-findings').replaceChildren();
  try {
    const answer = await post(path, body);
    followLoad(answer);
    return answer;
  } catch (error) {
    byId('load-result').textContent = 'Not loaded: load ' + shown + ': refused: ' + error.message;
    byId('load-result').className = 'failed';
    logResult('load ' + shown, 'refused: ' + error.message, true);
    return null;
  }
}

// A pose of the editor's alone, loaded and played; the load's state once it
// has ended, or null when it was refused.
export async function tryPose(model, node, shown) {
  const started = await startLoad({ model, node }, shown, '/api/board/try');
  if (!started) {
    return null;
  }
  if (started.state !== 'running') {
    return started;
  }
  return new Promise((resolve) => finishedWaits.push(resolve));
}

async function load() {
  if (!motionFile) {
    return;
  }
  // The file as saved, or the editor's changes to it that are not.
  const edits = unsavedEdits();
  if (edits && edits.file === motionFile) {
    const choice = await ask(motionFile + ' has changes in the editor that are not saved. Load which?',
      'The file loads as it is on disk; the edited motion loads as the editor holds it, saved or not.',
      [['edited', 'The motion as edited'], ['file', 'The file as saved'], ['none', 'Load nothing']]);
    if (choice === 'edited') {
      startLoad({ model: edits.model }, motionFile + ' as edited');
    } else if (choice === 'file') {
      startLoad({ file: motionFile }, motionFile);
    }
    return;
  }
  startLoad({ file: motionFile }, motionFile);
}

// Play, asking first when the board holds a half-written image or one it
// cannot tell.
async function play() {
  const number = byId('motion-number').value.trim();
  if (held.state === 'part' || held.state === 'unknown') {
    const choice = await ask('Play what is on the board?', byId('held').textContent +
      '. A half-written image may run a motion no one wrote.',
    [['play', 'Play all the same'], ['none', 'Do not play']]);
    if (choice !== 'play') {
      logResult('play ' + number, 'not asked of the board: ' + byId('held').textContent, true);
      return;
    }
  }
  call('play ' + number, () => post('/api/board/play', { number: typed(number) }));
}

async function readAll() {
  const target = byId('all-variables');
  const last = variables.count - 1;
  try {
    const answer = await get('/api/board/variables?numbers=0-' + last);
    const rows = [];
    let unknown = 0;
    for (let row = 0; row * COLUMNS < variables.count; ++row) {
      const cells = [element('th', { scope: 'row', text: String(row * COLUMNS) })];
      for (let column = 0; column < COLUMNS && row * COLUMNS + column < variables.count; ++column) {
        const entry = answer.variables[row * COLUMNS + column];
        const shown = variableShown(entry);
        unknown += shown.known ? 0 : 1;
        cells.push(element('td', { title: 'variable ' + (row * COLUMNS + column) + ': ' + shown.text,
          class: shown.known ? (shown.unverified ? 'unverified' : '') : 'failed',
          text: shown.known ? hex(shown.value) + (shown.unverified ? '?' : '') : '?' }));
      }
      rows.push(element('tr', {}, ...cells));
    }
    const head = [element('td')];
    for (let column = 0; column < COLUMNS; ++column) {
      head.push(element('th', { scope: 'col', text: '+' + column }));
    }
    const first = answer.variables.find((entry) => !entry.known || entry.unverified);
    target.replaceChildren(element('table', { class: 'all-variables' },
      element('caption', { text: 'All ' + variables.count + ' variables, as read at ' + new Date().toLocaleTimeString() +
        (unknown > 0 ? '; ' + unknown + ' unknown (?): ' + first.unknownBecause
          : first ? '; unverified (?): ' + first.unverified : '') }),
      element('thead', {}, element('tr', {}, ...head)), element('tbody', {}, ...rows)));
    logResult('get 0 to ' + last, unknown > 0 ? unknown + ' unknown: ' + first.unknownBecause : 'read', unknown > 0);
  } catch (error) {
    target.textContent = 'Not read: ' + error.message;
    logResult('get 0 to ' + last, 'refused: ' + error.message, true);
  }
}

// The motion the Load button loads: the one open in the motion panel.
export function chooseMotion(file) {
  motionFile = file;
  byId('load-file').textContent = file ? shownName(file) : 'none open';
  byId('load').disabled = !file;
  showHeld();
}

// The board's variable that a `get` reads: its entry.
async function readVariable(number) {
  const answer = await get('/api/board/variables?numbers=' + encodeURIComponent(number));
  return answer.variables[0];
}

const servoOff = () => call('servo off', () => post('/api/board/servo', { on: false }));
const stop = () => call('stop', () => post('/api/board/stop', {}));
const cancel = () => call('cancel', () => post('/api/board/cancel', {}));

// The bar's keys work from anywhere on the page, a text box included, but
// not behind a question being asked.
function onKey(event) {
  if (!event.altKey || !event.shiftKey || event.ctrlKey || event.metaKey || asking()) {
    return;
  }
  const key = event.code;
  const action = { KeyO: servoOff, KeyS: stop, KeyC: cancel }[key];
  if (action) {
    event.preventDefault();
    action();
  }
}

export function initBoard(session) {
  variables = session.variables;
  watched.set(variables.servoPower, null);
  byId('variables-read-all').textContent = 'Read all ' + variables.count;
  byId('load').addEventListener('click', load);
  byId('play').addEventListener('click', play);
  byId('stop').addEventListener('click', stop);
  byId('cancel').addEventListener('click', cancel);
  byId('servo-on').addEventListener('click', () => call('servo on', () => post('/api/board/servo', { on: true })));
  byId('servo-off').addEventListener('click', servoOff);
  document.addEventListener('keydown', onKey);
  const number = () => byId('variable-number').value.trim();
  const result = byId('variable-result');
  byId('variable-form').addEventListener('submit', (event) => {
    event.preventDefault();
    const value = byId('variable-value').value.trim();
    call('set ' + number() + ' ' + value,
      () => post('/api/board/variables', { number: typed(number()), value: typed(value) }), result);
  });
  byId('variable-get').addEventListener('click', async () => {
    const asked = number();
    const entry = await call('get ' + asked, () => readVariable(asked), result);
    if (entry && entry.result && entry.result.code === 0) {
      const shown = variableShown(entry);
      result.textContent = 'get ' + asked + ': ' + (shown.known
        ? entry.value + ' (' + hex(entry.value) + ')' + (shown.unverified ? ', unverified: ' + shown.unverified : '')
        : shown.text);
      result.className = shown.known && !shown.unverified ? 'ok' : 'failed';
    }
  });
  byId('variable-watch').addEventListener('click', () => {
    // An empty box is no number, though Number('') is 0.
    const n = number() === '' ? NaN : Number(number());
    if (Number.isInteger(n) && n >= 0 && n < variables.count) {
      watched.set(n, watched.get(n) || null);
      showWatched([]);
      refresh();
    } else {
      result.textContent = 'A watched variable is a number from 0 to ' + (variables.count - 1);
      result.className = 'failed';
    }
  });
  byId('variables-read-all').addEventListener('click', readAll);
  showWatched([]);
  refresh();
}

// The last load as told, for the editor's live tries.
export function lastLoadState() {
  return lastLoad;
}
