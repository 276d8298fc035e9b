// The input for a Field, suited to its DisplayType, and the Value it holds.
import { el } from './dom.js';

const PLACEHOLDERS = {
  URL: 'https://example.org/file',
  URLDirOnly: 'https://example.org/folder/',
  LocalDir: '/path/to/folder',
  LocalFile: '/path/to/file',
  LocalPath: '/path/to/file-or-folder',
};
const HINTS = {
  URLDirOnly: 'The address of a folder: it ends with "/".',
  LocalDir: 'A folder on this computer.',
  LocalFile: 'A file on this computer.',
  LocalPath: 'A file or folder on this computer.',
};
const TRUE_WORDS = ['1', 'true', 'yes', 'on'];

function choiceList(f, id) {
  const select = el('select', { id }, ...f.choices.map((choice, i) =>
    el('option', { value: choice }, f.labels[i] || choice)));
  if (!f.choices.includes(f.value)) select.prepend(el('option', { value: f.value }, f.value));
  select.value = f.value;
  return select;
}

function textWithChoices(f, id) {
  const list = el('datalist', { id: `${id}-choices` }, ...f.choices.map((choice, i) =>
    el('option', { value: choice }, f.labels[i] || choice)));
  return [el('input', { type: 'text', id, value: f.value, list: list.id, spellcheck: 'false' }), list];
}

// [input, extra nodes...]; the first is what inputValue reads.
export function fieldInput(f, id) {
  const type = f.displayType || 'String';
  if (type === 'CheckBox') {
    return [el('input', { type: 'checkbox', id, checked: TRUE_WORDS.includes(f.value.toLowerCase()) })];
  }
  if (type === 'MultipleChoice' && f.choices.length) return [choiceList(f, id)];
  if (type === 'MultipleChoiceWithText' && f.choices.length) return textWithChoices(f, id);
  if (f.value.includes('\n')) return [el('textarea', { id, rows: 4, spellcheck: 'false' }, f.value)];
  const input = el('input', {
    type: type.startsWith('URL') ? 'url' : 'text', id, value: f.value, spellcheck: 'false',
    placeholder: PLACEHOLDERS[type], 'data-display-type': type,
  });
  return HINTS[type] ? [input, el('div', { class: 'help' }, HINTS[type])] : [input];
}

// The Value the input holds; a check box keeps the words its Value used.
export function inputValue(input, original) {
  if (input.type !== 'checkbox') return input.value;
  const was = original.toLowerCase();
  if (input.checked) return TRUE_WORDS.includes(was) ? original : original === '0' ? '1' : 'true';
  return TRUE_WORDS.includes(was) ? { 1: '0', true: 'false', yes: 'no', on: 'off' }[was] : original;
}
