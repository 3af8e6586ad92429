// The editor's controls, apart from what they edit: the names of its
// elements, buttons and labelled boxes, a text box that takes a value of a
// field's range, an axis's slider with its value in hexadecimal and in
// decimal, and the readings of what is typed in them.
import { element } from '../api.js';

// Every element of the editor's has an id of this form.
export const ids = (name) => 'editor-' + name;
export const byId = (name) => document.getElementById(ids(name));

// "0x0C00", as authors write a position and the writer spells it.
export function hex4(value) {
  return '0x' + value.toString(16).toUpperCase().padStart(4, '0');
}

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

// A hexadecimal number of `range`, "0x" before it or not; null for anything
// else. `digitsAlone` tells whether it held decimal digits alone, as a
// decimal number would.
export function parseHex(text, range) {
  const t = text.trim();
  if (!/^(0x)?[0-9a-f]+$/i.test(t)) {
    return null;
  }
  const n = parseInt(t.replace(/^0x/i, ''), 16);
  return n >= range.low && n <= range.high ? n : null;
}

export const digitsAlone = (text) => /^[-+]?\d+$/.test(text.trim());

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

// An axis's slider over `span` ({low, high}: the axis's limits, or a range
// around the values the motion uses), a step of one count, and its value
// in hexadecimal and in decimal, each a box that takes any value of
// `range` (the field's); `spelled(value)` says how the file will spell it.
// `slide(value)` while the slider moves, `take(value)` when a value is
// taken. A value typed beyond the slider's span widens it.
export function axisControl(id, label, value, span, range, spelled, slide, take) {
  const slider = element('input', {
    id: ids(id), type: 'range', min: String(Math.min(span.low, value)), max: String(Math.max(span.high, value)),
    step: '1', value: String(value),
  });
  const hexBox = element('input', { id: ids(id + '-hex'), type: 'text', size: '7', value: hex4(value), class: 'hex',
    spellcheck: 'false' });
  const decimal = element('input', { id: ids(id + '-dec'), type: 'text', size: '6', value: String(value),
    class: 'decimal', inputmode: 'numeric' });
  const note = element('span', { id: ids(id + '-note'), class: 'axis-note quiet' });
  const warning = element('p', { id: ids(id + '-warning'), class: 'warning', 'aria-live': 'polite' });
  for (const box of [hexBox, decimal]) {
    box.setAttribute('aria-describedby', ids(id + '-note') + ' ' + ids(id + '-warning'));
  }
  // Each box shows the value as it spells it, whichever box took it.
  const show = (v) => {
    hexBox.value = hex4(v);
    decimal.value = String(v);
    for (const box of [hexBox, decimal]) {
      box.removeAttribute('aria-invalid');
    }
    slider.min = String(Math.min(Number(slider.min), v));
    slider.max = String(Math.max(Number(slider.max), v));
    slider.value = String(v);
    slider.setAttribute('aria-valuetext', hex4(v) + ', ' + v);
    note.textContent = 'the file will spell it ' + spelled(v);
  };
  show(value);
  slider.addEventListener('input', () => {
    warning.textContent = '';
    show(Number(slider.value));
    slide(Number(slider.value));
  });
  slider.addEventListener('change', () => take(Number(slider.value)));
  hexBox.addEventListener('change', () => {
    const v = parseHex(hexBox.value, range);
    if (v === null) {
      hexBox.setAttribute('aria-invalid', 'true');
      warning.textContent = hexBox.value.trim() + ' is no hexadecimal value from ' + hex4(range.low) + ' to ' +
        hex4(range.high);
      return;
    }
    // As the checker warns of a position written in decimal in a file.
    const typed = hexBox.value.trim().replace(/^0x/i, '');
    const asDecimal = Number(typed);
    warning.textContent = digitsAlone(hexBox.value) && !/^0x/i.test(hexBox.value.trim())
      ? typed + ' holds digits alone, but a position is written in hexadecimal: it reads as ' + hex4(v) +
        ' (' + v + ')' + (asDecimal <= range.high ? '; ' + typed + ' in decimal is ' + hex4(asDecimal) +
          ', which the decimal box takes' : '')
      : '';
    show(v);
    take(v);
  });
  decimal.addEventListener('change', () => {
    const v = parseWhole(decimal.value, range);
    if (v === undefined) {
      decimal.setAttribute('aria-invalid', 'true');
      warning.textContent = decimal.value.trim() + ' is no decimal value from ' + range.low + ' to ' + range.high;
      return;
    }
    warning.textContent = '';
    show(v);
    take(v);
  });
  return element('div', { class: 'axis' },
    ...labelled(id, label, slider),
    element('span', { class: 'axis-values' }, ...labelled(id + '-hex', label + ' in hexadecimal', hexBox, true),
      ...labelled(id + '-dec', label + ' in decimal', decimal, true)),
    note, warning);
}
