// How a Trigger is read, in words. The application decides in the end
// (its NextStarts says how it read a text); this reading is for showing
// while a person types.

export const CRON_FIELDS = ['Day of week', 'Month', 'Day of month', 'Hour', 'Minute'];
const CRON_ITEM = /^(\*|[0-9A-Za-z]+(-[0-9A-Za-z]+)?)(\/[0-9]+)?(,(\*|[0-9A-Za-z]+(-[0-9A-Za-z]+)?)(\/[0-9]+)?)*$/;

// "cron", "launch", "command" or "manual".
export function triggerKind(trigger) {
  const text = trigger.trim();
  if (text === '') return 'manual';
  if (text.toLowerCase() === '@launch') return 'launch';
  const parts = text.split(/\s+/);
  if (parts.length === 5 && parts.every((part) => CRON_ITEM.test(part))) return 'cron';
  return 'command';
}

function two(text) {
  return /^\d$/.test(text) ? `0${text}` : text;
}

function cronWords(parts) {
  const [dayOfWeek, month, dayOfMonth, hour, minute] = parts;
  const words = [];
  if (/^\d+$/.test(hour) && /^\d+$/.test(minute)) words.push(`${two(hour)}:${two(minute)}`);
  else words.push(`minute ${minute} of hour ${hour}`.replace('minute * of hour *', 'every minute'));
  if (dayOfWeek !== '*') words.push(`on ${dayOfWeek}`);
  if (dayOfMonth !== '*') words.push(`on day ${dayOfMonth} of the month`);
  if (month !== '*') words.push(`in ${month}`);
  if (dayOfWeek === '*' && dayOfMonth === '*' && month === '*') words.push('every day');
  return words.join(', ');
}

// commandNames: the names of the Commands, to tell whether a named one
// exists.
export function triggerWords(trigger, commandNames = []) {
  const text = trigger.trim();
  switch (triggerKind(text)) {
    case 'manual': return 'only when asked';
    case 'launch': return 'at launch';
    case 'cron': return cronWords(text.split(/\s+/));
    default: {
      const exists = commandNames.some((name) => name.toLowerCase() === text.toLowerCase());
      return exists ? `after "${text}" succeeds` : `after "${text}" succeeds; names no Command: never runs`;
    }
  }
}

// A crontab line ("minute hour day-of-month month day-of-week", maybe
// followed by the command) in this system's order, or null.
export function fromCrontab(line) {
  const parts = line.trim().split(/\s+/);
  if (parts.length < 5 || !parts.slice(0, 5).every((part) => CRON_ITEM.test(part))) return null;
  const [minute, hour, dayOfMonth, month, dayOfWeek] = parts;
  return [dayOfWeek, month, dayOfMonth, hour, minute].join(' ');
}
