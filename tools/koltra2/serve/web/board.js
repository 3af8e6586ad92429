// The board panel: the status, kept current; the load of the motion that is
// open, with its progress; play, stop and cancel; servo power; the
// variables. Every call goes through the control center, which makes the
// calls of every tab one at a time, and every result shows by its name and
// its meaning.
import { element, entryText, get, logResult, post, resultText } from './api.js';
import { shownName } from './drawing/words.js';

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
const watched = new Map();

function showStatus(state, text) {
  const status = byId('status');
  status.dataset.state = state;
  status.textContent = text;
  byId('status-time').textContent = 'as of ' + new Date().toLocaleTimeString();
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

function showLoad(load) {
  if (!load) {
    return;
  }
  // A motion of the editor's, loaded as it stands there.
  // Its name as the terminal shows it, no format character let through.
  const file = shownName(load.file) + (load.edited ? ' as edited' : '');
  load = { ...load, file };
  const progress = byId('load-progress');
  progress.max = Math.max(load.total, 1);
  progress.value = load.done;
  const text = byId('load-text');
  if (load.state === 'running') {
    text.textContent = load.total > 0
      ? load.file + ': ' + load.done + ' of ' + load.total + ' transfers, ' + secondsLeft(load) + ' s left'
      : load.file + ': checking and compiling';
    byId('load-state').dataset.state = 'running';
    return;
  }
  const entry = load.entry;
  const ok = entry && entry.result && entry.result.code === 0;
  text.textContent = load.file + ': ' + load.done + ' of ' + load.total + ' transfers';
  byId('load-state').dataset.state = ok ? 'loaded' : 'refused';
  byId('load-result').textContent = (ok ? 'Loaded: ' : 'Not loaded: ') + 'load ' + load.file + ': ' +
    (entry ? entryText(entry) : 'no result');
  byId('load-result').className = ok ? 'ok' : 'failed';
  const findings = byId('load-findings');
  findings.replaceChildren();
  for (const finding of (entry && entry.findings) || []) {
    findings.append(element('li', { class: finding.severity },
      (finding.line ? finding.file + ':' + finding.line : finding.file) + ': ' + finding.severity + ': ' +
      finding.message));
  }
  if (load.id !== loggedLoad) {
    loggedLoad = load.id;
    logResult('load ' + load.file, entry ? entryText(entry) : 'no result', !ok);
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

function statusOf(answer) {
  if (answer.load && answer.load.state === 'running') {
    followLoad(answer.load);
    return ['loading', 'Loading ' + shownName(answer.load.file) + ': ' + answer.load.done + ' of ' + answer.load.total +
      ' transfers; the board takes no other call until it ends'];
  }
  const entry = answer.status;
  const code = entry.result ? entry.result.code : -1;
  if (code === 0) {
    return ['idle', 'Idle: no motion runs (' + resultText(entry.result) + ')'];
  }
  if (code === 4) {
    return ['running', 'Running: a motion runs (' + resultText(entry.result) + ')'];
  }
  // A status that cannot be read is not an idle board.
  return ['unknown', 'Status unknown: ' + entryText(entry)];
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
    const entry = watched.get(number);
    const value = entry && entry.result && entry.result.code === 0 ? entry.value : null;
    row.querySelector('.value').textContent = value === null ? '\u2014' : String(value);
    row.querySelector('.hex').textContent = value === null ? '' : hex(value);
    row.querySelector('.result').textContent = entry ? entryText(entry) : 'not read yet';
  }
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
      const [state, text] = statusOf(answer);
      showStatus(state, text);
      if (state !== 'loading' && watched.size > 0) {
        const variables = await get('/api/board/variables?numbers=' + [...watched.keys()].join(','));
        showWatched(variables.variables);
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
async function call(what, ask, shownIn) {
  try {
    const entry = await ask();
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
// editor's motion as it stands), `shown` its name here.
export async function startLoad(body, shown) {
  byId('load-result').textContent = '';
  byId('load-findings').replaceChildren();
  try {
    const answer = await post('/api/board/load', body);
    followLoad(answer);
  } catch (error) {
    byId('load-result').textContent = 'Not loaded: load ' + shown + ': refused: ' + error.message;
    byId('load-result').className = 'failed';
    logResult('load ' + shown, 'refused: ' + error.message, true);
  }
}

function load() {
  if (motionFile) {
    startLoad({ file: motionFile }, motionFile);
  }
}

async function readAll() {
  const target = byId('all-variables');
  const last = variables.count - 1;
  try {
    const answer = await get('/api/board/variables?numbers=0-' + last);
    const rows = [];
    for (let row = 0; row * COLUMNS < variables.count; ++row) {
      const cells = [element('th', { scope: 'row', text: String(row * COLUMNS) })];
      for (let column = 0; column < COLUMNS && row * COLUMNS + column < variables.count; ++column) {
        const entry = answer.variables[row * COLUMNS + column];
        const ok = entry.result && entry.result.code === 0;
        cells.push(element('td', { title: 'variable ' + (row * COLUMNS + column) + ': ' + entryText(entry),
          class: ok ? '' : 'failed', text: ok ? hex(entry.value) : '?' }));
      }
      rows.push(element('tr', {}, ...cells));
    }
    const head = [element('td')];
    for (let column = 0; column < COLUMNS; ++column) {
      head.push(element('th', { scope: 'col', text: '+' + column }));
    }
    target.replaceChildren(element('table', { class: 'all-variables' },
      element('caption', { text: 'All ' + variables.count + ' variables, as read at ' + new Date().toLocaleTimeString() }),
      element('thead', {}, element('tr', {}, ...head)), element('tbody', {}, ...rows)));
    logResult('get 0 to ' + last, 'read', false);
  } catch (error) {
    target.textContent = 'Not read: ' + error.message;
    logResult('get 0 to ' + last, 'refused: ' + error.message, true);
  }
}

// The motion the Load button loads: the one open in the motion panel.
export function chooseMotion(file) {
  motionFile = file;
  byId('load-file').textContent = file || 'none open';
  byId('load').disabled = !file;
}

// The board's variable that a `get` reads: its entry.
async function readVariable(number) {
  const answer = await get('/api/board/variables?numbers=' + encodeURIComponent(number));
  return answer.variables[0];
}

export function initBoard(session) {
  variables = session.variables;
  watched.set(variables.servoPower, null);
  byId('variables-read-all').textContent = 'Read all ' + variables.count;
  byId('load').addEventListener('click', load);
  byId('play').addEventListener('click', () => {
    const number = byId('motion-number').value.trim();
    call('play ' + number, () => post('/api/board/play', { number: typed(number) }));
  });
  byId('stop').addEventListener('click', () => call('stop', () => post('/api/board/stop', {})));
  byId('cancel').addEventListener('click', () => call('cancel', () => post('/api/board/cancel', {})));
  for (const on of [true, false]) {
    byId(on ? 'servo-on' : 'servo-off').addEventListener('click', () =>
      call('servo ' + (on ? 'on' : 'off'), () => post('/api/board/servo', { on })));
  }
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
      result.textContent = 'get ' + asked + ': ' + entry.value + ' (' + hex(entry.value) + ')';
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
