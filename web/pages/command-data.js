// Reading a Command and its Fields, and the edit the server holds for it.
import { ask, command, fieldAt, field, getJson, post, property, replyError, request, value, values } from './api.js';

const get = (...specifiers) => request('get', specifiers);
const userData = (key) => ({ property: 'UserData', name: key });

// A UserData list: its strings, each separated at vertical bars.
const barList = (reply) => values(reply).filter((x) => typeof x === 'string').flatMap((x) => x.split('|'));

export async function readCommand(name) {
  const c = command(name);
  const replies = await ask([
    get(property('Template'), c), get(property('Trigger'), c), get(property('CommandLine'), c),
    get(property('Edit'), c), get(property('Run'), c), get(property('Disable'), c),
    get(property('LogFileEnable'), c), get(userData('Description'), c), get(userData('HelpText'), c),
    request('count', [property('Field'), c]),
  ]);
  const failed = replyError(replies[0]);
  if (failed) throw new Error(failed);
  const [template, trigger, commandLine, edit, run, disable, logFile, description, helpText, count] = replies;
  const total = value(count, 'result', 0);
  const nameReplies = total ? await ask([...Array(total).keys()].map((i) => get(property('Name'), fieldAt(i), c))) : [];
  const fieldNames = nameReplies.map((r) => value(r, 'result', ''));
  const perField = [];
  for (const f of fieldNames) {
    perField.push(get(property('Value'), field(f), c), get(userData('Description'), field(f), c),
      get(userData('HelpText'), field(f), c), get(userData('DisplayType'), field(f), c),
      get(userData('Choices'), field(f), c), get(userData('Labels'), field(f), c));
  }
  const fieldReplies = perField.length ? await ask(perField) : [];
  const fields = fieldNames.map((f, i) => {
    const [val, desc, help, display, choices, labels] = fieldReplies.slice(i * 6, i * 6 + 6);
    return {
      name: f,
      value: value(val, 'result', ''),
      description: value(desc, 'result', ''),
      helpText: value(help, 'result', ''),
      displayType: value(display, 'result', ''),
      choices: barList(choices),
      labels: barList(labels),
    };
  });
  return {
    name,
    template: value(template, 'result', ''),
    trigger: value(trigger, 'result', ''),
    commandLine: value(commandLine, 'result', ''),
    editing: value(edit, 'result', false),
    running: value(run, 'result', false),
    waiting: value(run, 'waiting', false),
    disabled: value(disable, 'result', false),
    logFile: value(logFile, 'result', false),
    description: value(description, 'result', ''),
    helpText: value(helpText, 'result', ''),
    fields,
  };
}

// The dashboard's line for the Command (state, times, exit code), or
// undefined when it is gone.
export async function statusOf(name) {
  const some = await getJson('/api/commands', { names: JSON.stringify([name]) });
  return some.commands[0];
}

// The Command's latest runs, newest first: {started, finished, exitCode,
// stopped, from, to}; from and to (its part of the output) only for runs
// since kalvane started.
export async function historyOf(name, count = 20) {
  const [reply] = await ask([request('get', [property('History'), command(name)], { count })]);
  const failed = replyError(reply);
  if (failed) throw new Error(failed);
  return values(reply).map((run) => {
    const get = (key) => (run.fields[key] ? run.fields[key].values[0] : undefined);
    return { started: get('started'), finished: get('finished'), exitCode: get('exit code'),
      stopped: get('stopped'), from: get('from'), to: get('to') };
  });
}

// Requests within the Command's edit; specifiers stop short of the Command.
export const setValue = (fieldName, text) => request('set', [property('Value'), field(fieldName)], { data: text });
export const setProperty = (name, data) => request('set', [property(name)], { data });
export const setFieldData = (fieldName, key, text) => request('set', [userData(key), field(fieldName)], { data: text });

export const edit = {
  start: (name) => post('/api/edit/start', { name }),
  beat: (name) => post('/api/edit/heartbeat', { name }),
  apply: (name, requests, finish) => post('/api/edit/apply', { name, requests, finish }),
  finish: (name) => post('/api/edit/finish', { name }),
  cancel: (name) => post('/api/edit/cancel', { name }),
  remove: (name) => post('/api/edit/delete', { name }),
  create: (name, req) => post('/api/edit/create', { name, request: req }),
};

// Keeps the server's edit of the Command alive while the page is shown;
// returns the function that stops it.
export function heartbeat(name, onLost) {
  const timer = setInterval(() => edit.beat(name).catch((error) => { clearInterval(timer); onLost(error); }), 10000);
  return () => clearInterval(timer);
}
