// A Command's live output: read by offset, followed while it runs.
import { concerns, getJson, onChange } from './api.js';
import { el } from './dom.js';

export function outputView(name, onRunningChanged) {
  const pre = el('pre', { class: 'output', 'aria-label': 'Output' });
  const follow = el('input', { type: 'checkbox', checked: true, id: 'follow' });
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
  const stop = onChange((change) => { if (concerns(change, name)) read(); });
  read();
  const node = el('section', {},
    el('h2', {}, 'Output'),
    el('div', { class: 'buttons' }, el('label', { for: 'follow' }, follow, ' Follow')),
    pre);
  return { node, read, leave: () => { stop(); clearTimeout(timer); } };
}
