// Talking to kalvane-web: JSON over fetch, scripting requests, the event
// stream.

async function answer(response) {
  const body = await response.json().catch(() => ({ error: `HTTP ${response.status}` }));
  if (!response.ok) throw new Error(body.error || `HTTP ${response.status}`);
  return body;
}

export async function getJson(path, query = {}) {
  const search = new URLSearchParams(query).toString();
  return answer(await fetch(search ? `${path}?${search}` : path));
}

// Every change goes through here: the custom header is what a page of
// another site cannot send.
export async function post(path, body) {
  return answer(await fetch(path, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Kalvane-Request': '1' },
    body: JSON.stringify(body),
  }));
}

// A scripting request; specifiers in reading order ("Value of Field X of
// Command Y").
export function request(what, specifiers, fields = {}) {
  return { what, specifiers, fields };
}
export const property = (name) => ({ property: name });
export const command = (name) => ({ property: 'Command', name });
export const field = (name) => ({ property: 'Field', name });
export const fieldAt = (index) => ({ property: 'Field', index });

export async function ask(requests) {
  return (await post('/api/requests', { requests })).replies;
}

// The first value of a reply's field, or the fallback.
export function value(reply, name = 'result', fallback = undefined) {
  const found = reply.fields[name];
  return found && found.values.length ? found.values[0] : fallback;
}
export function values(reply, name = 'result') {
  const found = reply.fields[name];
  return found ? found.values : [];
}
// The reply's message when it carries an error, else ''.
export function replyError(reply) {
  const code = value(reply, 'error', 0);
  if (!code) return '';
  return value(reply, 'message', `error ${code}`);
}

// One event stream per tab, open from the start; each page adds a listener
// for as long as it is shown. An event is {serial, changed}: the names of
// the Commands that changed, or null when anything may have. After a lost
// connection the browser comes back with the last id it saw and hears what
// it missed.
const listeners = new Set();
const stream = new EventSource('/api/events');
stream.onmessage = (event) => {
  const change = JSON.parse(event.data);
  for (const each of [...listeners]) each(change);
};
export function onChange(listener) {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

// Whether the change may concern the named Command.
export function concerns(change, name) {
  const lower = name.toLowerCase();
  return change.changed === null || change.changed.some((n) => n.toLowerCase() === lower);
}
