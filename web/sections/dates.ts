// Card dates (whole seconds since 1970-01-01 00:00 UTC) and the local date-and-time input
// (`YYYY-MM-DDTHH:MM`). Both directions use the local time zone, so a date the user leaves alone
// shows the same minute every time and is never written back.

/** The input's bounds: the years a four-digit year field can hold. */
export const DATE_INPUT_MIN = '0001-01-01T00:00';
export const DATE_INPUT_MAX = '9999-12-31T23:59';

const MIN_YEAR = 1;
const MAX_YEAR = 9999;

const pad = (n: number, width = 2): string => String(n).padStart(width, '0');

/**
 * The input text for a stored date: empty when the date is absent or 0, and also when it is not a
 * finite number of seconds inside the years 1 to 9999 (a foreign value, shown as unset and kept
 * as stored until the user sets a date).
 */
export function dateInputValue(stored: unknown): string {
  if (typeof stored !== 'number' || !Number.isFinite(stored) || stored === 0) return '';
  const moment = new Date(stored * 1000);
  const year = moment.getFullYear();
  if (!Number.isFinite(year) || year < MIN_YEAR || year > MAX_YEAR) return '';
  return (
    `${pad(year, 4)}-${pad(moment.getMonth() + 1)}-${pad(moment.getDate())}` +
    `T${pad(moment.getHours())}:${pad(moment.getMinutes())}`
  );
}

/** What an edit of the input stores. */
export type DateEdit =
  | { readonly kind: 'set'; readonly seconds: number }
  | { readonly kind: 'clear' }
  /** A value that is no date in the input's range (a fifth year digit, say): nothing is stored. */
  | { readonly kind: 'ignore' };

/**
 * Reads the input's text as a local date and time: the unix time of that minute in whole seconds;
 * the empty text clears the date. Only finite times of the years 1 to 9999 are stored.
 */
export function readDateInput(text: string): DateEdit {
  if (text === '') return { kind: 'clear' };
  const match = /^(\d{4,})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2})(?:\.\d+)?)?$/.exec(text);
  if (!match) return { kind: 'ignore' };
  const [year, month, day, hours, minutes] = match.slice(1, 6).map(Number) as [number, number, number, number, number];
  if (year < MIN_YEAR || year > MAX_YEAR || month < 1 || month > 12 || day < 1 || day > 31 || hours > 23 || minutes > 59) {
    return { kind: 'ignore' };
  }
  const moment = new Date(2000, month - 1, day, hours, minutes, 0, 0);
  moment.setFullYear(year, month - 1, day); // years below 100 are not 19xx
  const ms = moment.getTime();
  if (!Number.isFinite(ms)) return { kind: 'ignore' };
  return { kind: 'set', seconds: Math.floor(ms / 1000) };
}
