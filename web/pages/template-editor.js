import { el, show } from './dom.js';

export async function templateEditor() {
  show(el('p', {}, 'Coming.'));
}
