// The simulated board's own controls, which its back door serves and a
// board's own library lacks: faults, the motion's end, strict mode, the
// count of violations, and the live trace of every call of the board
// library.
import { get, logResult, post } from './api.js';

const TRACE_PAUSE_MS = 700;
const SHOWN_TRACE_LINES = 3000;

const byId = (id) => document.getElementById(id);
let traceNext = 0;

// The count of the board's violations of the link's rules, or that it tells none.
function showViolations(answer) {
  byId('sim-violations').textContent = answer.violations === null ? 'not told' : String(answer.violations);
}

function showSettings(answer) {
  const s = answer.settings;
  byId('sim-fail-all-opens').checked = s.failAllOpens;
  // Armed for the next load until it starts.
  byId('sim-fail-open').value = s.failOpen;
  byId('sim-fail-write').value = s.failWrite;
  byId('sim-never-reply').checked = s.replyAfter === -1;
  byId('sim-reply-after').value = Math.max(s.replyAfter, 0);
  byId('sim-motion-ms').value = s.motionMs;
  byId('sim-strict').checked = s.strict;
  showViolations(answer);
}

function settingsOfForm() {
  // A whole number as typed; the text itself otherwise, which the control
  // center refuses in its own words.
  const number = (id) => (/^\d+$/.test(byId(id).value.trim()) ? Number(byId(id).value.trim()) : byId(id).value);
  return {
    failAllOpens: byId('sim-fail-all-opens').checked,
    failOpen: number('sim-fail-open'),
    failWrite: number('sim-fail-write'),
    replyAfter: byId('sim-never-reply').checked ? -1 : number('sim-reply-after'),
    motionMs: number('sim-motion-ms'),
    strict: byId('sim-strict').checked,
  };
}

async function apply(settings, what) {
  const result = byId('sim-result');
  try {
    const answer = await post('/api/sim', settings);
    showSettings(answer);
    const armed = [];
    if (settings.failOpen > 0) {
      armed.push('link open ' + settings.failOpen + ' of the next load fails');
    }
    if (settings.failWrite > 0) {
      armed.push('write transfer ' + settings.failWrite + ' of the next load fails');
    }
    result.textContent = what + (armed.length ? ': ' + armed.join('; ') : '');
    result.className = 'ok';
    logResult('simulated board', result.textContent, false);
  } catch (error) {
    result.textContent = what + ': refused: ' + error.message;
    result.className = 'failed';
  }
}

async function followTrace() {
  try {
    const answer = await get('/api/sim/trace?after=' + traceNext);
    const trace = byId('trace');
    if (answer.dropped) {
      trace.append('[lines the page did not see in time]\n');
    }
    if (answer.lines.length > 0) {
      trace.append(answer.lines.map((line) => line.text).join('\n') + '\n');
      const lines = trace.textContent.split('\n');
      if (lines.length > SHOWN_TRACE_LINES) {
        trace.textContent = lines.slice(lines.length - SHOWN_TRACE_LINES).join('\n');
      }
      if (byId('trace-follow').checked) {
        trace.scrollTop = trace.scrollHeight;
      }
    }
    traceNext = answer.next;
    showViolations(await get('/api/sim'));
  } catch (error) {
    // The board panel tells when the control center is away.
  }
  setTimeout(followTrace, TRACE_PAUSE_MS);
}

export async function initSimulation(session) {
  if (!session.board.simulated) {
    return;
  }
  byId('sim-panel').hidden = false;
  showSettings(await get('/api/sim'));
  byId('sim-form').addEventListener('submit', (event) => {
    event.preventDefault();
    apply(settingsOfForm(), 'settings applied');
  });
  byId('sim-clear').addEventListener('click', () => apply(
    { failAllOpens: false, failOpen: 0, failWrite: 0, replyAfter: 0 }, 'faults cleared'));
  byId('trace-clear').addEventListener('click', () => { byId('trace').textContent = ''; });
  followTrace();
}
