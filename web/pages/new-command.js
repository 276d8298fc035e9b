// New from a Model: the Models, a name, and the new Command's form.
import { ask, property, replyError, request, values } from './api.js';
import { edit } from './command-data.js';
import { el, link, show } from './dom.js';

export async function newFromModel() {
  const [reply] = await ask([request('get', [property('Model')])]);
  const failed = replyError(reply);
  if (failed) throw new Error(failed);
  const names = values(reply);
  const inputs = values(reply, 'Datatype of Input');
  const outputs = values(reply, 'Datatype of Output');
  const nameInput = el('input', { type: 'text', id: 'new-name', placeholder: 'Name of the new Command', 'aria-label': 'Name of the new Command' });
  const message = el('p', { class: 'message error', id: 'new-message', role: 'status' });

  const pick = async (model) => {
    const name = nameInput.value.trim() || model;
    message.textContent = '';
    try {
      await edit.create(name, request('create', [property('Command')], { name, model }));
      location.hash = link(name);
    } catch (error) {
      message.textContent = error.message;
    }
  };
  const cards = names.map((model, i) => el('div', { class: 'card' },
    el('h3', {}, model),
    inputs[i] || outputs[i] ? el('p', { class: 'help' }, [inputs[i] ? `Takes ${inputs[i]}` : '', outputs[i] ? `makes ${outputs[i]}` : ''].filter(Boolean).join(', ')) : null,
    el('button', { type: 'button', class: 'primary', 'data-model': model, onclick: () => pick(model) }, 'Use this Model')));
  show(
    el('h1', {}, 'New from a Model'),
    el('p', {}, 'Pick what the new Command should do. It opens as a form to fill in; nothing runs until you save it, and Cancel removes it again.'),
    el('div', { class: 'toolbar' }, nameInput),
    message,
    el('div', { class: 'cards' }, cards));
}
