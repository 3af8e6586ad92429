// A question the page asks before it does what cannot be taken back: the
// answer is one of the choices, or the last one (which changes nothing)
// when the person presses Escape. The focus starts on that last choice, so
// that a hasty Enter does nothing.
import { element } from './api.js';

const byId = (id) => document.getElementById(id);

// `choices`: [[value, words], ...], the last the one that changes nothing.
export function ask(question, detail, choices) {
  const dialog = byId('ask-dialog');
  byId('ask-question').textContent = question;
  byId('ask-detail').textContent = detail || '';
  const safe = choices[choices.length - 1][0];
  const buttons = choices.map(([value, words]) => element('button', {
    type: 'button', 'data-choice': value, text: words, onclick: () => dialog.close(value),
  }));
  byId('ask-choices').replaceChildren(...buttons);
  dialog.returnValue = '';
  dialog.showModal();
  buttons[buttons.length - 1].focus();
  return new Promise((resolve) => {
    dialog.addEventListener('close', () => resolve(dialog.returnValue || safe), { once: true });
  });
}

// Whether a dialog of the page's is open: a key of the page's then waits.
export function asking() {
  return [...document.querySelectorAll('dialog')].some((dialog) => dialog.open);
}
