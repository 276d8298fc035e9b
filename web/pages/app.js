// The pages, one per address after "#".
import { setProblem, show, el } from './dom.js';
import { dashboard } from './dashboard.js';
import { commandPage } from './command.js';
import { newFromModel } from './new-command.js';
import { triggerEditor } from './trigger-editor.js';
import { templateEditor } from './template-editor.js';
import { settingsPage } from './settings.js';
import { runOutput } from './run-output.js';

const routes = [
  [/^#?\/?$/, () => dashboard()],
  [/^#\/command\/(.+)$/, (name) => commandPage(name)],
  [/^#\/run\/(.+)\/(\d+)\/(-?\d+)$/, (name, from, to) => runOutput(name, from, to)],
  [/^#\/new$/, () => newFromModel()],
  [/^#\/trigger\/(.+)$/, (name) => triggerEditor(name)],
  [/^#\/template\/(.+)$/, (name) => templateEditor(name)],
  [/^#\/settings$/, () => settingsPage()],
];

// What the page shown last wants done when it goes (stop listening, end
// its edit's heartbeat).
let leave = null;

async function route() {
  if (leave) leave();
  leave = null;
  setProblem('');
  for (const [pattern, page] of routes) {
    const match = location.hash.match(pattern);
    if (!match) continue;
    try {
      leave = await page(...match.slice(1).map(decodeURIComponent));
    } catch (error) {
      show(el('p', { class: 'error' }, error.message));
    }
    return;
  }
  show(el('p', {}, 'No such page.'));
}

window.addEventListener('hashchange', route);
route();
