import { el, show } from './dom.js';

export async function newFromModel() {
  show(el('p', {}, 'Coming.'));
}
