// The control center's requests and what the panels share: every request
// carries this run's token in the header that only this page sends, and
// every answer is JSON. The token comes in the address's fragment
// (#token=...), which the browser sends to no server; the page keeps it in
// this tab's session storage, which no page of another origin (another port
// of 127.0.0.1 included) reads, and takes it out of the address. No cookie
// carries it: a browser hands a cookie to every server of its host.
const TOKEN_KEY = 'koltra2-token';

function takeToken() {
  const given = new URLSearchParams(location.hash.slice(1)).get('token');
  if (given) {
    sessionStorage.setItem(TOKEN_KEY, given);
  }
  if (location.hash) {
    history.replaceState(null, '', location.pathname + location.search);
  }
  return sessionStorage.getItem(TOKEN_KEY) || '';
}

const token = takeToken();

// What a page opened without the token says instead of asking anything.
export const NO_TOKEN = token ? '' :
  'This page holds no token: open the address that koltra2 serve printed, with its #token=...';

export class RequestError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

export async function request(method, path, body) {
  const init = { method, headers: { 'X-Koltra2-Token': token }, cache: 'no-store' };
  if (body !== undefined) {
    init.headers['Content-Type'] = 'application/json';
    init.body = JSON.stringify(body);
  }
  let response;
  try {
    response = await fetch(path, init);
  } catch (error) {
    throw new RequestError(0, 'the control center does not answer: is koltra2 serve still running?');
  }
  let answer = null;
  try {
    answer = await response.json();
  } catch (error) {
    answer = null;
  }
  if (!response.ok) {
    throw new RequestError(response.status, answer && answer.error ? answer.error : 'HTTP ' + response.status);
  }
  return answer;
}

export function get(path) {
  return request('GET', path);
}

export function post(path, body) {
  return request('POST', path, body);
}

// "KOLTRA2_OK: done", the result by its name and its meaning.
export function resultText(result) {
  if (!result) {
    return 'no call was made';
  }
  return result.meaning ? result.name + ': ' + result.meaning : result.name;
}

// What an entry of a board command says, each thing once: its result by
// its name, then its reason (which often begins with that name), or else
// the result's meaning; and its note.
export function entryText(entry) {
  const name = entry.result ? entry.result.name : '';
  let text;
  if (entry.reason) {
    text = !name || entry.reason.startsWith(name + ': ') ? entry.reason : name + ': ' + entry.reason;
  } else {
    text = resultText(entry.result);
  }
  if (entry.note) {
    text += ' (' + entry.note + ')';
  }
  return text;
}

// A name as the tool's terminal shows it (system::TerminalText): each
// control character, noncharacter and format character (the bidirectional
// overrides and isolates, the zero-width characters, the byte order mark,
// the tags: whatever shows nothing of its own and could make one name pose
// as another) written as an escape, \xNN below U+0100, \uNNNN, \UNNNNNNNN.
const HIDDEN = /[\p{Cc}\p{Cf}\p{Noncharacter_Code_Point}]/gu;

export function shownName(text) {
  return text.replace(HIDDEN, (character) => {
    const point = character.codePointAt(0);
    const hex = point.toString(16).toUpperCase();
    return point < 0x100 ? '\\x' + hex.padStart(2, '0')
      : point < 0x10000 ? '\\u' + hex.padStart(4, '0') : '\\U' + hex.padStart(8, '0');
  });
}

// An element with its attributes and children (text or elements).
export function element(tag, attributes, ...children) {
  const made = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes || {})) {
    if (name === 'text') {
      made.textContent = value;
    } else if (name.startsWith('on')) {
      made.addEventListener(name.slice(2), value);
    } else {
      made.setAttribute(name, value);
    }
  }
  for (const child of children) {
    made.append(child);
  }
  return made;
}

export function clock() {
  return new Date().toLocaleTimeString();
}

// The Results list keeps the newest results of the calls, newest first.
const KEPT_RESULTS = 60;

export function logResult(what, text, failed) {
  const list = document.getElementById('results');
  const item = element('li', { class: failed ? 'failed' : 'ok' },
    element('span', { class: 'time', text: clock() }), ' ',
    element('span', { class: 'what', text: what }), ': ',
    element('span', { class: 'text', text }));
  list.prepend(item);
  while (list.children.length > KEPT_RESULTS) {
    list.lastElementChild.remove();
  }
}
