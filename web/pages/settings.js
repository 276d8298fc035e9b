// Settings: the temporary folder, file logging of each Command, and this
// server's address.
import { ask, command, getJson, property, replyError, request, value } from './api.js';
import { el, setProblem, show } from './dom.js';

export async function settingsPage() {
  const settings = await getJson('/api/settings');
  const list = await getJson('/api/commands');
  const [temp, ...logs] = await ask([request('get', [property('UserTempDir')]),
    ...list.commands.map((c) => request('get', [property('LogFileEnable'), command(c.name)]))]);
  const tempInput = el('input', { type: 'text', id: 'temp-dir', value: value(temp, 'result', ''), placeholder: 'the system default', 'aria-label': 'Temporary folder' });
  const message = el('span', { class: 'message', role: 'status' });
  const setTemp = async (what, fields) => {
    const [reply] = await ask([request(what, [property('UserTempDir')], fields)]);
    message.textContent = replyError(reply) || 'Saved.';
    message.className = replyError(reply) ? 'message error' : 'message ok';
  };
  const rows = list.commands.map((c, i) => {
    const box = el('input', { type: 'checkbox', checked: value(logs[i], 'result', false), 'aria-label': `Log file of ${c.name}` });
    box.addEventListener('change', async () => {
      const [reply] = await ask([request('set', [property('LogFileEnable'), command(c.name)], { data: box.checked })]);
      setProblem(replyError(reply));
    });
    return el('tr', {}, el('td', {}, c.name), el('td', {}, box));
  });
  show(
    el('h1', {}, 'Settings'),
    el('h2', {}, 'Temporary folder'),
    el('p', { class: 'help' }, 'Where Commands put downloads and other temporary files (KLVTempDir). It cannot change while a Command runs.'),
    el('div', { class: 'buttons' }, tempInput,
      el('button', { type: 'button', onclick: () => setTemp('set', { data: tempInput.value }) }, 'Save'),
      el('button', { type: 'button', onclick: () => setTemp('delete', {}) }, 'Use the default'), message),
    el('h2', {}, 'File logging'),
    el('p', { class: 'help' }, 'A Command with file logging also writes its output to a log file, from its next run on.'),
    rows.length ? el('table', {}, el('thead', {}, el('tr', {}, el('th', {}, 'Command'), el('th', {}, 'Log file'))), el('tbody', {}, rows)) : el('p', { class: 'note' }, 'No Commands yet.'),
    el('h2', {}, 'This page'),
    el('p', {}, 'Address: ', el('code', {}, settings.address)),
    el('p', { class: 'help' }, 'The address with its token, which lets a browser in, is in ', el('code', {}, settings.addressFile),
      ' (only you can read it). "kalvane-web --open" opens it. A new token is made each time kalvane-web starts.'));
}
