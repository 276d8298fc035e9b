// Every Command: chains indented under their parents, each subsidiary
// family in a group of its own, with Run and Stop; kept up to date by the
// event stream.
import { ask, command, getJson, onChange, property, replyError, request } from './api.js';
import { duration, el, link, localTime, setProblem, show } from './dom.js';
import { triggerWords } from './trigger-words.js';
import { families } from './families.js';

// Rows made at once; the rest follow in batches, after the first screen
// is shown.
const FIRST_ROWS = 60;
const BATCH_ROWS = 1000;
// More changed Commands than this are read again as a whole list.
const MOST_PATCHED = 100;

function stateText(c) {
  if (c.state === 'editing') {
    return c.editingSince !== undefined
      ? `being edited since ${localTime(c.editingSince)} (runs are skipped)`
      : 'being edited (runs are skipped)';
  }
  return c.disabled ? `${c.state}, disabled` : c.state;
}

function exitText(c) {
  if (c.exitCode === undefined) return '';
  return c.stopped ? `${c.exitCode} (stopped)` : String(c.exitCode);
}

async function runOrStop(name, start) {
  const what = start ? 'execute' : 'delete';
  const [reply] = await ask([request(what, [property('Run'), command(name)])]);
  setProblem(replyError(reply));
}

function row(c, depth, names, ancestor) {
  const running = c.state === 'running' || c.state === 'waiting';
  const nameCell = el('td', { class: `name depth${Math.min(depth, 6)}` },
    el('a', { href: link(c.name) }, c.name),
    c.subsidiary && ancestor ? el('span', { class: 'tag' }, `subsidiary of ${ancestor}`) : null);
  const trigger = c.triggerKind === 'cron' && c.triggerText ? c.triggerText : c.trigger;
  return el('tr', { 'data-name': c.name.toLowerCase() },
    nameCell,
    el('td', { class: `state ${c.state}` }, stateText(c)),
    el('td', {}, triggerWords(trigger, names)),
    el('td', {}, localTime(c.nextStart)),
    el('td', {}, localTime(c.started)),
    el('td', {}, c.started && c.finished >= c.started ? duration(c.finished - c.started) : ''),
    el('td', { class: c.exitCode === undefined ? '' : c.exitCode === 0 ? 'exit ok' : 'exit failed' }, exitText(c)),
    el('td', { class: 'actions' },
      el('button', { type: 'button', disabled: running || c.state === 'editing', onclick: () => runOrStop(c.name, true) }, 'Run'),
      el('button', { type: 'button', disabled: !running, onclick: () => runOrStop(c.name, false) }, 'Stop')));
}

export async function dashboard() {
  const filter = el('input', { type: 'search', placeholder: 'Filter by name', 'aria-label': 'Filter' });
  const table = el('table', { class: 'commands' },
    el('thead', {}, el('tr', {}, ...['Command', 'State', 'Trigger', 'Next start', 'Last start', 'Duration', 'Exit code', '']
      .map((h) => el('th', {}, h)))));
  const note = el('p', { class: 'note' });
  // What is shown: the list it was made from, and each Command's row.
  let shown = { serial: undefined, commands: new Map(), rows: new Map(), names: [] };
  let batches = null;

  const hide = (tr) => { tr.hidden = filter.value !== '' && !tr.dataset.name.includes(filter.value.toLowerCase()); };
  filter.addEventListener('input', () => shown.rows.forEach(({ tr }) => hide(tr)));

  const render = (list) => {
    clearTimeout(batches);
    const names = list.commands.map((c) => c.name);
    const groups = families(list.commands);
    shown = { serial: list.serial, commands: new Map(list.commands.map((c) => [c.name.toLowerCase(), c])), rows: new Map(), names };
    table.replaceChildren(table.tHead);
    note.textContent = list.commands.length === 0 ? 'No Commands yet: make one from a Model.' : '';
    let group = 0;
    let made = 0;
    let plain = null;  // the rows of Commands without subsidiaries share one
    const batch = (count) => {
      for (; group < groups.length && count > 0; group++) {
        const family = groups[group];
        let body = plain;
        if (family.length > 1) {
          body = el('tbody', { class: 'family' });
          plain = null;
        } else if (!plain) {
          body = plain = el('tbody');
        }
        for (const { c, depth, ancestor } of family) {
          const tr = row(c, depth, names, ancestor);
          hide(tr);
          shown.rows.set(c.name.toLowerCase(), { tr, depth, ancestor });
          body.append(tr);
        }
        if (body.parentNode !== table) table.append(body);
        count -= family.length;
        made += family.length;
      }
      if (group < groups.length) batches = setTimeout(() => batch(BATCH_ROWS), 0);
    };
    batch(FIRST_ROWS);
    // Taken by the benchmark: the first screen of rows has been drawn.
    requestAnimationFrame(() => setTimeout(() => performance.mark('dashboard first screen')));
    return made;
  };

  const loadAll = async () => {
    try {
      render(await getJson('/api/commands'));
    } catch (error) {
      setProblem(error.message);
    }
  };

  // Only the rows of the changed Commands are made again, unless the
  // change moves Commands in the tree, adds or removes them.
  const patch = async (names) => {
    const some = await getJson('/api/commands', { names: JSON.stringify(names) });
    const moved = some.gone.length > 0 || some.commands.some((c) => {
      const before = shown.commands.get(c.name.toLowerCase());
      return !before || before.parent !== c.parent || before.subsidiary !== c.subsidiary;
    });
    if (moved) return loadAll();
    for (const c of some.commands) {
      const key = c.name.toLowerCase();
      const { tr, depth, ancestor } = shown.rows.get(key) || {};
      shown.commands.set(key, c);
      if (!tr) continue;  // not made yet: its batch takes the new state
      const fresh = row(c, depth, shown.names, ancestor);
      hide(fresh);
      tr.replaceWith(fresh);
      shown.rows.set(key, { tr: fresh, depth, ancestor });
    }
    return undefined;
  };

  const changed = async (change) => {
    if (change.serial === shown.serial) return;
    shown.serial = change.serial;
    try {
      if (change.changed === null || change.changed.length > MOST_PATCHED) await loadAll();
      else if (change.changed.length) await patch(change.changed);
    } catch (error) {
      setProblem(error.message);
    }
  };

  show(el('h1', {}, 'Commands'), el('div', { class: 'toolbar' }, filter, el('a', { class: 'button', href: '#/new' }, 'New from a Model')), table, note);
  await loadAll();
  const stop = onChange(changed);
  return () => { stop(); clearTimeout(batches); };
}
