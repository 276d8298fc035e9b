// A Command: its Description, its Fields as a form saved in one edit, Run
// and Stop, the live output and history, and the rarer actions.
import { ask, command, concerns, onChange, property, replyError, request, value } from './api.js';
import { edit, heartbeat, historyOf, readCommand, setValue, statusOf } from './command-data.js';
import { fieldInput, inputValue } from './field-input.js';
import { duration, el, link, localTime, setProblem, show } from './dom.js';
import { outputView } from './output-view.js';
import { triggerWords } from './trigger-words.js';

function exitClass(code) {
  return code === undefined ? '' : code === 0 ? 'exit ok' : 'exit failed';
}

// The latest runs, each with a link to its output while kalvane keeps it.
function historyRows(name, runs) {
  if (!runs.length) return el('p', { class: 'note' }, 'No runs yet.');
  const rows = runs.map((run) => el('tr', {},
    el('td', {}, localTime(run.started)),
    el('td', {}, run.finished ? duration(run.finished - run.started) : 'running'),
    el('td', { class: exitClass(run.exitCode) },
      run.exitCode === undefined ? '' : `${run.exitCode}${run.stopped ? ' (stopped)' : ''}`),
    el('td', {}, run.from === undefined ? 'before kalvane started' :
      el('a', { href: `#/run/${encodeURIComponent(name)}/${run.from}/${run.to === undefined ? -1 : run.to}` }, 'Output'))));
  return el('table', { id: 'history' },
    el('thead', {}, el('tr', {}, ...['Started', 'Duration', 'Exit code', ''].map((h) => el('th', {}, h)))),
    el('tbody', {}, rows));
}

// "Last run ..., exit code N" and the next start, from kalvane's Status.
function statusLine(status) {
  if (!status) return [];
  const parts = [];
  if (status.started) parts.push(`Last start ${localTime(status.started)}`);
  if (status.finished >= status.started) parts.push(`took ${duration(status.finished - status.started)}`);
  const exit = status.exitCode === undefined ? null
    : el('span', { class: exitClass(status.exitCode), id: 'exit-code' },
      `Exit code ${status.exitCode}${status.stopped ? ' (stopped)' : ''}`);
  const next = status.nextStart ? `Next start ${localTime(status.nextStart)}` : '';
  return [parts.join(', '), parts.length && exit ? ' · ' : '', exit, next && (parts.length || exit) ? ' · ' : '', next];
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

  const made = c.fields.map((f, i) => [f, fieldInput(f, `field-${i}`)]);
  const inputs = made.map(([f, [input]]) => [f, input]);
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

  const form = el('div', { class: 'form' }, made.map(([f, nodes]) => [
    el('label', { for: nodes[0].id }, f.name),
    el('div', {}, nodes, f.description || f.helpText ? el('div', { class: 'help' }, f.description || f.helpText) : null),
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
  // The last run and the history, read again whenever the Command changes.
  const runStatus = el('p', { id: 'run-status' });
  const history = el('div');
  const refresh = async () => {
    try {
      const [status, runs] = await Promise.all([statusOf(name), historyOf(name)]);
      runStatus.replaceChildren(...statusLine(status).filter((x) => x));
      history.replaceChildren(historyRows(name, runs));
    } catch (error) { setProblem(error.message); }
  };
  const stopWatching = onChange((change) => { if (concerns(change, name)) refresh(); });
  refresh();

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
    runStatus,
    output.node,
    el('h2', {}, 'Runs'),
    history,
    el('h2', {}, 'More'),
    el('div', { class: 'buttons' },
      el('label', { for: 'disable' }, disable, ' Disabled (its Trigger does not start it)'),
      el('label', { for: 'log-file' }, logFile, ' Also keep a log file')),
    el('div', { class: 'buttons' }, copyName, duplicate, remove));
  let pageLeave = () => { stopBeat(); stopWatching(); output.leave(); clearTimeout(previewTimer); };
  return () => pageLeave();
}
