// One run's output: its part of the Command's output window.
import { getJson } from './api.js';
import { duration, el, link, localTime, show } from './dom.js';
import { historyOf } from './command-data.js';

export async function runOutput(name, from, to) {
  const [out, runs] = await Promise.all([
    getJson('/api/output', { name, from, to }),
    historyOf(name, 100),
  ]);
  const run = runs.find((r) => r.from === Number(from));
  const dropped = out.from > Number(from);
  show(
    el('h1', {}, `Run of ${name}`),
    run ? el('p', {}, `Started ${localTime(run.started)}`,
      run.finished ? `, took ${duration(run.finished - run.started)}, exit code ${run.exitCode}` : ', still running') : null,
    dropped ? el('p', { class: 'note' }, 'The start of this run\'s output is no longer kept.') : null,
    el('pre', { class: 'output', 'aria-label': 'Output of the run' }, out.text),
    el('a', { class: 'button', href: link(name) }, 'Back'));
}
