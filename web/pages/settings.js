import { el, show } from './dom.js';

export async function settingsPage() {
  show(el('p', {}, 'Coming.'));
}
