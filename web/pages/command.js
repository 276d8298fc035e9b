import { el, show } from './dom.js';

export async function commandPage() {
  show(el('p', {}, 'Coming.'));
}
