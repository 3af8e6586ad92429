// The editor's controls, apart from what they edit: the names of its
// elements, buttons and labelled boxes, a text box that takes a value of a
// field's range, an axis's slider and hexadecimal box, and the readings of
// what is typed in them.
import { element } from '../api.js';
import { hex4 } from '../drawing/words.js';

// Every element of the editor's has an id of this form.
export const ids = (name) => 'editor-' + name;
export const byId = (name) => document.getElementById(ids(name));

export function button(id, text, onclick, label) {
  return element('button', { type: 'button', id: ids(id), text, onclick, ...(label ? { 'aria-label': label } : {}) });
}

export function labelled(id, text, input, hidden) {
  return [element('label', { for: ids(id), text, ...(hidden ? { class: 'visually-hidden' } : {}) }), input];
}

export function choice(id, options, value) {
  const made = element('select', { id: ids(id) }, ...options.map(([v, text]) => element('option', { value: v, text })));
  made.value = value;
  return made;
}

// A whole number of `range`, as typed; undefined for anything else.
export function parseWhole(text, range) {
  const t = text.trim();
  if (!/^[-+]?\d+$/.test(t)) {
    return undefined;
  }
  const n = Number(t);
  return n >= range.low && n <= range.high ? n : undefined;
}

// A hexadecimal number of `range`, "0x" before it or not; null for anything else.
export function parseHex(text, range) {
  const t = text.trim();
  if (!/^(0x)?[0-9a-f]+$/i.test(t)) {
    return null;
  }
  const n = parseInt(t.replace(/^0x/i, ''), 16);
  return n >= range.low && n <= range.high ? n : null;
}

// Flags as the file writes them: a character per bit, bit 0 first.
export function flagText(flags, axes, bits) {
  let text = '';
  for (let bit = 0; bit < bits && (bit < axes || flags >> bit); ++bit) {
    text += (flags >> bit) & 1 ? '1' : '0';
  }
  return text;
}

export function parseFlags(text, bits) {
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

// A text box of a field, `id` its name: `parse(text)` gives the value, or
// undefined for none, which the box refuses in words; `take(value)` takes it.
export function field(id, label, value, parse, take, size) {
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
    take(parsed);
  });
  return element('div', { class: 'field' }, ...labelled(id, label, input), note);
}

// An axis's slider and its value in hexadecimal, `id` their name, over the
// values of `range`: `slide(value)` while the slider moves, `take(value)`
// when a value is taken.
export function axisControl(id, axis, value, range, slide, take) {
  const slider = element('input', {
    id: ids(id), type: 'range', min: String(range.low), max: String(range.high), step: '1', value: String(value),
    'aria-valuetext': hex4(value),
  });
  const text = element('input', { id: ids(id + '-hex'), type: 'text', size: '7', value: hex4(value), class: 'hex',
    spellcheck: 'false' });
  const show = (v) => {
    text.value = hex4(v);
    text.removeAttribute('aria-invalid');
    slider.value = String(v);
    slider.setAttribute('aria-valuetext', hex4(v));
  };
  slider.addEventListener('input', () => {
    show(Number(slider.value));
    slide(Number(slider.value));
  });
  slider.addEventListener('change', () => take(Number(slider.value)));
  text.addEventListener('change', () => {
    const v = parseHex(text.value, range);
    if (v === null) {
      text.setAttribute('aria-invalid', 'true');
      return;
    }
    show(v);
    take(v);
  });
  return element('div', { class: 'axis' },
    ...labelled(id, 'Axis ' + axis, slider), ...labelled(id + '-hex', 'Axis ' + axis + ' value', text, true));
}
