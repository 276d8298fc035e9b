// The Template editor for the specialist: the Template with its Field
// names, suffix words and fixed words marked, the Fields table, and the
// command line as it comes out, all within one edit of the Command.
import { ask, command, field, property, replyError, request, value } from './api.js';
import { edit, heartbeat, readCommand, setFieldData, setProperty, setValue } from './command-data.js';
import { el, link, show } from './dom.js';

const SUFFIXES = ['AsUserData(', 'AsDir', 'AsName', 'AsDatedString', 'AsDatedURL', 'AsNCFTP', 'AsSafe'];
const FIXED = ['KLVMyName', 'KLVName', 'KLVWorkDir', 'KLVLogFile', 'KLVTempDir'];

// The Template as spans: Field names with their suffix words, fixed words,
// and the text between.
export function markTemplate(template, fieldNames) {
  const names = [...fieldNames].filter(Boolean).sort((a, b) => b.length - a.length);
  const nodes = [];
  let plain = '';
  const flush = () => { if (plain) nodes.push(document.createTextNode(plain)); plain = ''; };
  for (let at = 0; at < template.length;) {
    const fixed = FIXED.find((w) => template.startsWith(w, at));
    if (fixed) { flush(); nodes.push(el('span', { class: 'fixed' }, fixed)); at += fixed.length; continue; }
    const name = names.find((n) => template.startsWith(n, at));
    if (!name) { plain += template[at++]; continue; }
    flush();
    nodes.push(el('span', { class: 'fieldname' }, name));
    at += name.length;
    for (let suffix; (suffix = SUFFIXES.find((s) => template.startsWith(s, at)));) {
      let word = suffix;
      if (suffix === 'AsUserData(') {
        const close = template.indexOf(')', at);
        if (close >= 0) word = template.slice(at, close + 1);
      }
      nodes.push(el('span', { class: 'suffix' }, word));
      at += word.length;
    }
  }
  flush();
  return nodes;
}

export async function templateEditor(name) {
  await edit.start(name);
  const message = el('span', { class: 'message', id: 'template-message', role: 'status' });
  const say = (text, kind = 'error') => { message.textContent = text; message.className = `message ${kind}`; };
  const stopBeat = heartbeat(name, (error) => say(error.message));
  let c = await readCommand(name);

  const textarea = el('textarea', { id: 'template', rows: 5, spellcheck: 'false', 'aria-label': 'Template' }, c.template);
  const marked = el('div', { class: 'template-view', id: 'template-marked' });
  const commandLine = el('pre', { class: 'commandline', id: 'template-preview' });
  const fieldsBody = el('tbody');

  const apply = async (requests) => {
    try {
      await edit.apply(name, requests, false);
      say('');
      return true;
    } catch (error) {
      say(error.message);
      c = await readCommand(name).catch(() => c);
      return false;
    }
  };
  const refresh = async () => {
    marked.replaceChildren(...markTemplate(textarea.value, c.fields.map((f) => f.name)));
    const [reply] = await ask([request('get', [property('CommandLine'), command(name)])]);
    commandLine.textContent = value(reply, 'result', replyError(reply));
  };
  const reload = async () => {
    c = await readCommand(name);
    fieldsBody.replaceChildren(...c.fields.map(fieldRow));
    await refresh();
  };
  const onChangeOf = (input, requests) => input.addEventListener('change', async () => {
    if (await apply(requests(input.value))) await reload();
  });
  function fieldRow(f) {
    const nameInput = el('input', { type: 'text', value: f.name, 'aria-label': `Name of ${f.name}` });
    const valueInput = el('input', { type: 'text', value: f.value, 'aria-label': `Value of ${f.name}` });
    const description = el('input', { type: 'text', value: f.description, 'aria-label': `Description of ${f.name}` });
    const help = el('input', { type: 'text', value: f.helpText, 'aria-label': `Help text of ${f.name}` });
    onChangeOf(nameInput, (v) => [request('set', [property('Name'), field(f.name)], { data: v })]);
    onChangeOf(valueInput, (v) => [setValue(f.name, v)]);
    onChangeOf(description, (v) => [setFieldData(f.name, 'Description', v)]);
    onChangeOf(help, (v) => [setFieldData(f.name, 'HelpText', v)]);
    const remove = el('button', { type: 'button', class: 'danger', onclick: async () => {
      if (await apply([request('delete', [field(f.name)])])) await reload();
    } }, 'Delete');
    return el('tr', {}, el('td', {}, nameInput), el('td', {}, valueInput), el('td', {}, description), el('td', {}, help), el('td', {}, remove));
  }
  const newField = el('input', { type: 'text', placeholder: 'New Field name', 'aria-label': 'New Field name' });
  const add = el('button', { type: 'button', onclick: async () => {
    if (await apply([request('create', [property('Field')], { name: newField.value })])) { newField.value = ''; await reload(); }
  } }, 'Add Field');

  let timer = null;
  textarea.addEventListener('input', () => {
    marked.replaceChildren(...markTemplate(textarea.value, c.fields.map((f) => f.name)));
    clearTimeout(timer);
    timer = setTimeout(async () => { if (await apply([setProperty('Template', textarea.value)])) await refresh(); }, 300);
  });

  const modelName = el('input', { type: 'text', value: name, 'aria-label': 'Model name' });
  const finish = async () => { clearTimeout(timer); await edit.apply(name, [setProperty('Template', textarea.value)].filter(() => textarea.value !== c.template), true); stopBeat(); };
  show(
    el('h1', {}, `Template of ${name}`),
    el('p', { class: 'help' }, 'Field names stand for their Values; suffix words after a name (AsSafe, AsDir, ...) change the Value; KLV words stand for the Command\'s names and folders. Changes apply to this edit only until you save.'),
    textarea, marked,
    el('h2', {}, 'Command line'), commandLine,
    el('h2', {}, 'Fields'),
    el('table', {}, el('thead', {}, el('tr', {}, ...['Name', 'Value', 'Description', 'Help text', ''].map((h) => el('th', {}, h)))), fieldsBody),
    el('div', { class: 'buttons' }, newField, add),
    el('div', { class: 'buttons' },
      el('button', { type: 'button', class: 'primary', id: 'save-template', onclick: async () => {
        try { await finish(); location.hash = link(name); } catch (error) { say(error.message); }
      } }, 'Save'),
      el('button', { type: 'button', onclick: async () => {
        clearTimeout(timer);
        try { await edit.cancel(name); stopBeat(); location.hash = link(name); } catch (error) { say(error.message); }
      } }, 'Cancel'),
      modelName,
      el('button', { type: 'button', onclick: async () => {
        try {
          await finish();
          const [reply] = await ask([request('create', [property('Model')], { name: modelName.value })]);
          if (replyError(reply)) throw new Error(replyError(reply));
          say(`Saved, and kept as the Model "${modelName.value}".`, 'ok');
        } catch (error) { say(error.message); }
      } }, 'Save as Model'),
      message));
  await reload();
  return () => { stopBeat(); clearTimeout(timer); };
}
