// A Command: its Description, its Fields as a form saved in one edit, Run
// and Stop, the live output and history, and the rarer actions.
import { ask, command, property, replyError, request, value } from './api.js';
import { edit, heartbeat, readCommand, setValue } from './command-data.js';
import { duration, el, link, localTime, setProblem, show } from './dom.js';
import { outputView } from './output-view.js';
import { triggerWords } from './trigger-words.js';

function inputFor(f, id) {
  if (f.displayType === 'CheckBox') {
    return el('input', { type: 'checkbox', id, checked: f.value !== '' && f.value !== '0' && f.value.toLowerCase() !== 'false' });
  }
  if (f.displayType.startsWith('MultipleChoice') && f.choices.length) {
    const select = el('select', { id }, ...f.choices.map((choice) => el('option', { value: choice }, choice)));
    if (!f.choices.includes(f.value)) select.prepend(el('option', { value: f.value }, f.value));
    select.value = f.value;
    return select;
  }
  const placeholder = { URL: 'https://...', URLDirOnly: 'https://.../', LocalDir: '/path/to/folder', LocalFile: '/path/to/file', LocalPath: '/path' }[f.displayType];
  if (f.value.includes('\n')) return el('textarea', { id, rows: 4 }, f.value);
  return el('input', { type: 'text', id, value: f.value, placeholder, spellcheck: 'false' });
}

function inputValue(input, original) {
  if (input.type === 'checkbox') return input.checked ? (original === '1' ? '1' : 'true') : 'false';
  return input.value;
}

function historyView(name) {
  const node = el('section', {}, el('h2', {}, 'Runs'));
  ask([request('get', [property('History'), command(name)], { count: 20 })]).then(([reply]) => {
    if (replyError(reply)) {
      node.append(el('p', { class: 'note' }, 'This kalvane keeps no run history yet; the output below holds the runs since it started.'));
      return;
    }
    const rows = (reply.fields.result ? reply.fields.result.values : []).map((run) => {
      const get = (key) => (run.fields[key] ? run.fields[key].values[0] : undefined);
      const code = get('exit code');
      return el('tr', {}, el('td', {}, localTime(get('started'))),
        el('td', {}, get('finished') ? duration(get('finished') - get('started')) : 'running'),
        el('td', { class: code === undefined ? '' : code === 0 ? 'exit ok' : 'exit failed' }, code === undefined ? '' : String(code)));
    });
    node.append(rows.length ? el('table', {}, el('thead', {}, el('tr', {}, el('th', {}, 'Started'), el('th', {}, 'Duration'), el('th', {}, 'Exit code'))), el('tbody', {}, rows))
      : el('p', { class: 'note' }, 'No runs yet.'));
  });
  return node;
}

export async function commandPage(name) {
  const c = await readCommand(name);
  const message = el('span', { class: 'message', id: 'save-message', role: 'status' });
  const say = (text, kind) => { message.textContent = text; message.className = `message ${kind}`; };
  const commandLine = el('pre', { class: 'commandline', id: 'command-line' }, c.commandLine);

  let held = false;
  let stopBeat = () => {};
  if (c.editing) {
    held = await edit.beat(name).then(() => true, () => false);
    if (held) stopBeat = heartbeat(name, (error) => say(error.message, 'error'));
  }

  const inputs = c.fields.map((f, i) => [f, inputFor(f, `field-${i}`)]);
  const changes = () => inputs.filter(([f, input]) => inputValue(input, f.value) !== f.value)
    .map(([f, input]) => setValue(f.name, inputValue(input, f.value)));

  // While this page holds the edit, the command line follows the form.
  let previewTimer = null;
  const preview = () => {
    if (!held) return;
    clearTimeout(previewTimer);
    previewTimer = setTimeout(async () => {
      try {
        await edit.apply(name, changes(), false);
        for (const [f, input] of inputs) f.value = inputValue(input, f.value);
        const [reply] = await ask([request('get', [property('CommandLine'), command(name)])]);
        commandLine.textContent = value(reply, 'result', '');
      } catch (error) {
        say(error.message, 'error');
      }
    }, 400);
  };
  inputs.forEach(([, input]) => input.addEventListener('input', preview));

  const form = el('div', { class: 'form' }, inputs.map(([f, input]) => [
    el('label', { for: input.id }, f.name),
    el('div', {}, input, f.description || f.helpText ? el('div', { class: 'help' }, f.description || f.helpText) : null),
  ]));

  const save = el('button', { type: 'button', class: 'primary', id: 'save' }, held ? 'Save' : 'Save changes');
  save.addEventListener('click', async () => {
    say('Saving...', 'note');
    try {
      await edit.apply(name, changes(), true);
      pageLeave();
      pageLeave = await commandPage(name);
      document.getElementById('save-message').textContent = 'Saved.';
    } catch (error) {
      say(error.message, 'error');
    }
  });
  const cancel = held ? el('button', { type: 'button', id: 'cancel', onclick: async () => {
    try {
      await edit.cancel(name);
      stopBeat();
      location.hash = '#/';
    } catch (error) { say(error.message, 'error'); }
  } }, 'Cancel') : null;

  const run = el('button', { type: 'button', id: 'run' }, 'Run');
  const stop = el('button', { type: 'button', id: 'stop' }, 'Stop');
  const runState = el('span', { id: 'run-state' });
  const output = outputView(name, (running) => {
    run.disabled = running || c.editing;
    stop.disabled = !running;
    runState.textContent = running ? 'Running' : '';
  });
  const runOrStop = async (what) => {
    const [reply] = await ask([request(what, [property('Run'), command(name)])]);
    say(replyError(reply), 'error');
    output.read();
  };
  run.addEventListener('click', () => runOrStop('execute'));
  stop.addEventListener('click', () => runOrStop('delete'));

  const refusal = c.running || c.waiting
    ? el('p', { class: 'warning' }, 'This Command is running: its Fields can be saved once it has finished.')
    : c.editing && !held ? el('p', { class: 'warning' }, 'This Command is being edited elsewhere; saving here will be refused until that edit ends.') : null;

  const disable = el('input', { type: 'checkbox', id: 'disable', checked: c.disabled });
  disable.addEventListener('change', async () => {
    const [reply] = await ask([request('set', [property('Disable'), command(name)], { data: disable.checked })]);
    setProblem(replyError(reply));
  });
  const logFile = el('input', { type: 'checkbox', id: 'log-file', checked: c.logFile });
  logFile.addEventListener('change', async () => {
    const [reply] = await ask([request('set', [property('LogFileEnable'), command(name)], { data: logFile.checked })]);
    setProblem(replyError(reply));
  });
  const copyName = el('input', { type: 'text', id: 'copy-name', value: `${name} copy`, 'aria-label': 'Name of the copy' });
  const duplicate = el('button', { type: 'button', onclick: async () => {
    try {
      await edit.create(copyName.value, request('create', [property('Duplicate'), command(name)], { name: copyName.value }));
      location.hash = link(copyName.value);
    } catch (error) { setProblem(error.message); }
  } }, 'Duplicate');
  const remove = el('button', { type: 'button', class: 'danger', onclick: async () => {
    if (!confirm(`Delete "${name}"? Its log file and work folder go to the Trash.`)) return;
    try {
      await edit.remove(name);
      location.hash = '#/';
    } catch (error) { setProblem(error.message); }
  } }, 'Delete...');

  show(
    el('h1', {}, name),
    held ? el('p', { class: 'note' }, 'Being edited here: fill in the Fields and Save. Until then the Command does not run.') : null,
    c.description ? el('div', { class: 'description' }, c.description) : null,
    refusal,
    el('h2', {}, 'Fields'),
    c.fields.length ? form : el('p', { class: 'note' }, 'This Command has no Fields.'),
    el('div', { class: 'buttons' }, save, cancel, message),
    el('h2', {}, 'Command line'),
    commandLine,
    el('p', {}, 'Starts: ', el('strong', { id: 'trigger-words' }, triggerWords(c.trigger)), ' ',
      el('a', { href: `#/trigger/${encodeURIComponent(name)}` }, 'Change the Trigger'), ' · ',
      el('a', { href: `#/template/${encodeURIComponent(name)}` }, 'Edit the Template')),
    el('div', { class: 'buttons' }, run, stop, runState),
    output.node,
    historyView(name),
    el('h2', {}, 'More'),
    el('div', { class: 'buttons' },
      el('label', { for: 'disable' }, disable, ' Disabled (its Trigger does not start it)'),
      el('label', { for: 'log-file' }, logFile, ' Also keep a log file')),
    el('div', { class: 'buttons' }, copyName, duplicate, remove));
  let pageLeave = () => { stopBeat(); output.leave(); clearTimeout(previewTimer); };
  return () => pageLeave();
}
