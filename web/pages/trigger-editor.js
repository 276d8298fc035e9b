import { el, show } from './dom.js';

export async function triggerEditor() {
  show(el('p', {}, 'Coming.'));
}
