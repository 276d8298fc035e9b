// A Command's live output: read by offset, followed while it runs.
import { getJson, onChange } from './api.js';
import { el } from './dom.js';

const EXIT_LINE = /It provided an exit code of (-?\d+)/g;

// The last exit code the log text states, or undefined.
export function lastExitCode(text) {
  let code;
  for (const match of text.matchAll(EXIT_LINE)) code = Number(match[1]);
  return code;
}

export function outputView(name, onRunningChanged) {
  const pre = el('pre', { class: 'output', 'aria-label': 'Output' });
  const follow = el('input', { type: 'checkbox', checked: true, id: 'follow' });
  const exit = el('span', { class: 'exit', id: 'exit-code' });
  let next = -1;
  let text = '';
  let running = null;
  let timer = null;
  let busy = false;

  const read = async () => {
    if (busy) return;
    busy = true;
    try {
      const out = await getJson('/api/output', { name, from: next });
      if (out.from > next && next >= 0) text += '\n[older output was dropped]\n';
      text += out.text;
      next = out.next;
      pre.textContent = text;
      if (follow.checked) pre.scrollTop = pre.scrollHeight;
      const code = lastExitCode(text);
      exit.textContent = code === undefined ? '' : `Exit code ${code}`;
      exit.className = code === undefined ? 'exit' : code === 0 ? 'exit ok' : 'exit failed';
      if (out.running !== running) {
        running = out.running;
        onRunningChanged(running);
      }
      clearTimeout(timer);
      if (running) timer = setTimeout(read, 700);
    } finally {
      busy = false;
    }
  };
  const stop = onChange(read);
  read();
  const node = el('section', {},
    el('h2', {}, 'Output'),
    el('div', { class: 'buttons' }, el('label', { for: 'follow' }, follow, ' Follow'), exit),
    pre);
  return { node, read, leave: () => { stop(); clearTimeout(timer); } };
}
