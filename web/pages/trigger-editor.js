// The Trigger editor: the five cron fields in this system's order or free
// text, a preview of how it is read and when it starts, and a helper for
// crontab lines.
import { getJson } from './api.js';
import { edit, readCommand, setProperty } from './command-data.js';
import { el, link, localTime, show } from './dom.js';
import { CRON_FIELDS, fromCrontab, triggerKind, triggerWords } from './trigger-words.js';

export async function triggerEditor(name) {
  const c = await readCommand(name);
  const list = await getJson('/api/commands');
  const names = list.commands.map((x) => x.name);
  const text = el('input', { type: 'text', id: 'trigger-text', value: c.trigger, spellcheck: 'false', 'aria-label': 'Trigger' });
  const parts = CRON_FIELDS.map((label, i) => el('input', { type: 'text', id: `cron-${i}`, placeholder: '*', 'aria-label': label }));
  const words = el('p', { id: 'trigger-preview', class: 'ok' });
  const starts = el('ul', { id: 'next-starts' });
  const warning = el('p', { class: 'warning', id: 'trigger-warning' });
  const crontab = el('input', { type: 'text', id: 'crontab-line', placeholder: 'e.g. 30 2 * * 1-5 /usr/bin/backup', 'aria-label': 'A crontab line' });
  const crontabNote = el('p', { class: 'help' });
  const message = el('span', { class: 'message error', id: 'save-message', role: 'status' });

  const fillParts = () => {
    const split = text.value.trim().split(/\s+/);
    const cron = triggerKind(text.value) === 'cron';
    parts.forEach((input, i) => { input.value = cron ? split[i] : ''; });
  };
  let asked = 0;
  const update = async () => {
    const trigger = text.value;
    words.textContent = `Read as: ${triggerWords(trigger, names)}`;
    warning.textContent = triggerKind(trigger) === 'command'
      ? `"${trigger.trim()}" is not a time: it will be read as the name of a Command, and this one runs after that one succeeds.` : '';
    const ticket = ++asked;
    let next;
    try {
      next = await getJson('/api/nextstarts', { trigger, count: 5 });
    } catch (error) {
      if (ticket === asked) starts.replaceChildren(el('li', { class: 'error' }, error.message));
      return;
    }
    if (ticket !== asked) return;
    if (next.text) words.textContent = `Read as: ${next.kind === 'cron' ? triggerWords(next.text, names) : triggerWords(trigger, names)} (${next.text})`;
    starts.replaceChildren(...(next.starts.length ? next.starts.map((s) => el('li', {}, localTime(s))) : [el('li', { class: 'note' }, 'It never starts by itself.')]));
  };
  text.addEventListener('input', () => { fillParts(); update(); });
  parts.forEach((input) => input.addEventListener('input', () => {
    text.value = parts.map((p) => p.value.trim() || '*').join(' ');
    update();
  }));
  crontab.addEventListener('input', () => {
    const reordered = fromCrontab(crontab.value);
    crontabNote.textContent = reordered
      ? `In this system's order: ${reordered}. Note: when both day of month and day of week are given, a start needs both to match (they are combined with "and", unlike crontab's "or").`
      : crontab.value.trim() ? 'That does not look like a crontab line (minute hour day-of-month month day-of-week).' : '';
    if (reordered) { text.value = reordered; fillParts(); update(); }
  });

  const save = el('button', { type: 'button', class: 'primary', id: 'save-trigger', onclick: async () => {
    if (triggerKind(text.value) === 'command' && !confirm(`Save "${text.value.trim()}" as the name of the Command to follow?`)) return;
    try {
      await edit.apply(name, [setProperty('Trigger', text.value)], !c.editing);
      location.hash = link(name);
    } catch (error) { message.textContent = error.message; }
  } }, 'Save the Trigger');

  fillParts();
  show(
    el('h1', {}, `Trigger of ${name}`),
    el('p', { class: 'help' }, 'Empty: only when asked. @Launch: when kalvane starts. Five fields: at those times. Anything else: the name of a Command to run after.'),
    el('div', { class: 'cron' }, parts.map((input, i) => el('label', {}, CRON_FIELDS[i], input))),
    el('p', {}, el('label', { for: 'trigger-text' }, 'Or as text'), text),
    words, warning,
    el('h2', {}, 'Next starts'), starts,
    el('h2', {}, 'From crontab'), crontab, crontabNote,
    el('div', { class: 'buttons' }, save, el('a', { class: 'button', href: link(name) }, 'Back'), message));
  await update();
}
