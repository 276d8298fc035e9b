// Every Command, chains indented under their parents, with Run and Stop.
import { ask, command, getJson, onChange, property, replyError, request } from './api.js';
import { duration, el, link, localTime, setProblem, show } from './dom.js';
import { triggerWords } from './trigger-words.js';

// Children under their parents, depth first; a Command whose parent is
// missing stands at the top.
function ordered(commands) {
  const byName = new Map(commands.map((c) => [c.name.toLowerCase(), c]));
  const children = new Map();
  const roots = [];
  for (const c of commands) {
    const parent = c.parent && byName.get(c.parent.toLowerCase());
    if (parent && parent !== c) {
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(c);
    } else {
      roots.push(c);
    }
  }
  const rows = [];
  const seen = new Set();
  const walk = (c, depth) => {
    if (seen.has(c)) return;
    seen.add(c);
    rows.push([c, depth]);
    for (const child of children.get(c) || []) walk(child, depth + 1);
  };
  roots.forEach((c) => walk(c, 0));
  commands.forEach((c) => walk(c, 0));  // the rest of a loop of Triggers
  return rows;
}

function stateText(c) {
  if (c.state === 'editing') {
    return c.editingSince !== undefined
      ? `being edited since ${duration(c.editingSince)} ago (runs are skipped)`
      : 'being edited (runs are skipped)';
  }
  return c.disabled ? `${c.state}, disabled` : c.state;
}

async function runOrStop(name, start) {
  const what = start ? 'execute' : 'delete';
  const [reply] = await ask([request(what, [property('Run'), command(name)])]);
  setProblem(replyError(reply));
}

function row(c, depth, names, hasStatus) {
  const exit = c.exitCode === undefined ? '' : String(c.exitCode);
  const running = c.state === 'running' || c.state === 'waiting';
  const nameCell = el('td', { class: `name depth${Math.min(depth, 6)}` },
    el('a', { href: link(c.name) }, c.name), c.subsidiary ? el('span', { class: 'tag' }, 'subsidiary') : null);
  return el('tr', { 'data-name': c.name.toLowerCase() },
    nameCell,
    el('td', { class: `state ${c.state}` }, stateText(c)),
    el('td', {}, c.triggerKind === 'cron' && c.triggerText ? triggerWords(c.triggerText, names) : triggerWords(c.trigger, names)),
    el('td', {}, c.nextStart ? localTime(c.nextStart) : hasStatus ? '' : 'unknown'),
    el('td', {}, localTime(c.started)),
    el('td', {}, c.started && c.finished >= c.started ? duration(c.finished - c.started) : ''),
    el('td', { class: exit === '' ? '' : exit === '0' ? 'exit ok' : 'exit failed' }, exit),
    el('td', { class: 'actions' },
      el('button', { type: 'button', disabled: running || c.state === 'editing', onclick: () => runOrStop(c.name, true) }, 'Run'),
      el('button', { type: 'button', disabled: !running, onclick: () => runOrStop(c.name, false) }, 'Stop')));
}

export async function dashboard() {
  const filter = el('input', { type: 'search', placeholder: 'Filter by name', 'aria-label': 'Filter' });
  const body = el('tbody');
  const note = el('p', { class: 'note' });
  const table = el('table', { class: 'commands' },
    el('thead', {}, el('tr', {}, ...['Command', 'State', 'Trigger', 'Next start', 'Last start', 'Duration', 'Exit code', '']
      .map((h) => el('th', {}, h)))),
    body);
  const applyFilter = () => {
    const text = filter.value.toLowerCase();
    for (const tr of body.children) tr.hidden = text !== '' && !tr.dataset.name.includes(text);
  };
  filter.addEventListener('input', applyFilter);

  const load = async () => {
    try {
      const list = await getJson('/api/commands');
      const names = list.commands.map((c) => c.name);
      body.replaceChildren(...ordered(list.commands).map(([c, depth]) => row(c, depth, names, list.status)));
      note.textContent = list.commands.length === 0 ? 'No Commands yet: make one from a Model.' :
        list.status ? '' : 'This kalvane does not report start times or exit codes; they show once it does.';
      applyFilter();
    } catch (error) {
      setProblem(error.message);
    }
  };
  show(el('h1', {}, 'Commands'), el('div', { class: 'toolbar' }, filter, el('a', { class: 'button', href: '#/new' }, 'New from a Model')), table, note);
  await load();
  return onChange(load);
}
