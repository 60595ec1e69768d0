// Exact JSON text handling for card files.
//
// Member order is part of the card file format, and a card must come back out exactly as it went
// in. Plain `JSON.parse` / `JSON.stringify` get two things wrong for that:
// - a JS object lists integer-like member names ("0", "2", "10") first, in numeric order, whatever
//   their place in the text, so `{"a":1,"2":2}` would be written back as `{"2":2,"a":1}`;
// - numbers beyond 2^53 lose digits (`12345678901234567890` becomes `12345678901234567000`).
//
// The choice made here, kept small and fast:
// - `parseJson` scans the text once with a cheap regular expression. When it finds no quoted
//   integer-like text followed by a colon (a possible integer-like member name), no escaped digit
//   (`\u003x`, which could spell one), no number literal of 16 or more leading digits and no
//   literal with a three-digit exponent, it is exactly `JSON.parse` (the fast path: almost every
//   card). Otherwise a small hand-written parser reads the text. It is exact in two ways:
//   * an object whose member order in the text differs from the order JS would list its keys gets
//     an order list: a frozen array of its member names in text order, stored under the
//     `MEMBER_ORDER` symbol as an *enumerable* symbol-keyed property. Symbol keys are invisible to
//     `Object.keys`, `for…in`, `Object.entries` and `JSON.stringify`, but object spread and
//     `Object.assign` copy enumerable symbol properties, so `{ ...book, name: 'x' }` keeps the
//     order (a non-enumerable one would be dropped by spread). Objects whose text order equals the
//     JS order, which is all objects without integer-like names, get no order list and are plain.
//     `structuredClone` and `JSON.stringify` drop the list: always write with `stringifyJson`.
//   * an integer literal (no fraction, no exponent) that is not a safe integer, and any literal
//     whose value is not finite (`1e400`), becomes a `RawNumber` holding the literal's text, which
//     `stringifyJson` writes back verbatim. Other numbers are read by value, as `JSON.parse` does,
//     and written in the shortest form that reads back to the same value.
//   Strings are located with `indexOf` and only unescaped by the native `JSON.parse` when they
//   contain a backslash, so the hand-written parser has no per-character loop over string text.
//   Anything else (a `__proto__` member becomes an own data member, duplicate names keep the
//   first place and the last value, `-0`, errors are `SyntaxError`) behaves as `JSON.parse`.
// - `stringifyJson` first finds the parts of the value that need it: containers holding, at any
//   depth, a `RawNumber`, a bigint, an order list or a `toJSON` method. Everything else (almost
//   every card: then the whole value) is written by one native `JSON.stringify(v, null, indent)`
//   call per clean subtree, re-indented to its depth. The special containers are walked here,
//   collecting tokens in an array that is joined once. Strings are always escaped by the native
//   `JSON.stringify` (so escaping is exactly its: minimal, non-ASCII as itself, other control
//   characters as lower-case `\u00xx`, lone surrogates as `\udxxx`). Members
//   are written in the order list's order (names no longer present skipped, names not in the list
//   appended in JS order), `RawNumber`s verbatim, everything else as `JSON.stringify(v, null, n)`
//   would write it (`toJSON`, boxed primitives, skipped `undefined`/function members, `null` for
//   them in lists and for non-finite numbers, `{}`/`[]` when empty, a TypeError on a cycle).
//   Where it differs from `JSON.stringify`: whole numbers of 1e21 or more in magnitude are written
//   in plain digits, as the card text format requires ("whole numbers as plain decimal
//   digits"), where `JSON.stringify` writes `1e+21`; a `bigint` is written as its digits instead of
//   throwing; and a top-level value that `JSON.stringify` would not write at all (`undefined`, a
//   function) gives "null".
//
// Caveats for callers: Vitest's `toEqual` also compares enumerable symbol properties, so compare
// an object that has an order list through `stringifyJson` or `Object.entries`, not against a
// literal. Strings read by the exact parser are slices of the text, which stays in memory while
// they do (no more than the text itself). `parseJsonExact` skips the fast path (for tests).

/** A JSON number kept as its literal text because a JS number cannot hold it exactly. */
export class RawNumber {
  readonly raw: string;

  constructor(raw: string) {
    if (typeof raw !== 'string' || !NUMBER_LITERAL.test(raw)) {
      throw new SyntaxError(`Not a JSON number literal: ${String(raw)}`);
    }
    this.raw = raw;
    Object.freeze(this);
  }

  /** The nearest JS number (digits beyond double precision are lost). */
  valueOf(): number {
    return Number(this.raw);
  }

  toString(): string {
    return this.raw;
  }

  /** For plain `JSON.stringify`, which cannot write raw text: the nearest number. */
  toJSON(): number {
    return Number(this.raw);
  }
}

export type JsonPrimitive = string | number | boolean | null;
export type JsonArray = readonly JsonValue[];
/** A JSON object. `undefined` members are allowed in code and skipped when written. */
export type JsonObject = { readonly [key: string]: JsonValue | undefined };
/** A general JSON value, as `parseJson` returns and `stringifyJson` writes. */
export type JsonValue = JsonPrimitive | RawNumber | JsonArray | JsonObject;

/** The symbol under which an object's member order list is kept (see the top of this file). */
export const MEMBER_ORDER: unique symbol = Symbol.for('quorvel.json.memberOrder');

const NUMBER_LITERAL = /^-?(?:0|[1-9][0-9]*)(?:\.[0-9]+)?(?:[eE][+-]?[0-9]+)?$/;
const NUMBER_AT = /-?(?:0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?/y;
const INDEX_KEY = /^(?:0|[1-9][0-9]{0,9})$/;
const CONTROL_CHAR = /[\u0000-\u001f]/;
// Texts that plain JSON.parse might not read exactly (see the top of this file). False positives
// (matches inside string values) only cost the slower exact parser, never correctness.
const NEEDS_EXACT =
  /"(?:0|[1-9][0-9]{0,9})"[ \t\n\r]*:|\\u003[0-9]|(?:^|[:,[])[ \t\n\r]*-?(?:[0-9]{16}|[0-9]+(?:\.[0-9]+)?[eE][+-]?[0-9]{3})/;

/** True for a JSON object: not null, not a list, not a `RawNumber`. */
export function isJsonObject(value: unknown): value is JsonObject {
  return typeof value === 'object' && value !== null && !Array.isArray(value) && !(value instanceof RawNumber);
}

/** True for a number literal kept as text by `parseJson`. */
export function isRawNumber(value: unknown): value is RawNumber {
  return value instanceof RawNumber;
}

/** A JSON number value (a JS number or a `RawNumber`) as the nearest JS number, else undefined. */
export function jsonNumber(value: unknown): number | undefined {
  if (typeof value === 'number') return value;
  if (value instanceof RawNumber) return Number(value.raw);
  return undefined;
}

/**
 * Parses JSON text like `JSON.parse`, keeping member order and big integers exact (see the top
 * of this file). Throws a SyntaxError on text that is not JSON.
 */
export function parseJson(text: string): JsonValue {
  const s = typeof text === 'string' ? text : String(text);
  if (!NEEDS_EXACT.test(s)) return JSON.parse(s) as JsonValue;
  return parseExact(s);
}

/** `parseJson` without its fast path: always the exact hand-written parser (for tests). */
export function parseJsonExact(text: string): JsonValue {
  return parseExact(typeof text === 'string' ? text : String(text));
}

/** The member names of an object in the order `stringifyJson` writes them. */
export function memberNames(value: object): string[] {
  const keys = Object.keys(value);
  const order = (value as { [MEMBER_ORDER]?: unknown })[MEMBER_ORDER];
  if (!Array.isArray(order)) return keys;
  const present = new Set(keys);
  const seen = new Set<string>();
  const result: string[] = [];
  for (const name of order) {
    if (typeof name === 'string' && present.has(name) && !seen.has(name)) {
      seen.add(name);
      result.push(name);
    }
  }
  if (result.length === keys.length) return result;
  for (const name of keys) if (!seen.has(name)) result.push(name);
  return result;
}

/**
 * Writes a value as JSON text. No indent (or 0): compact, no whitespace. A positive indent:
 * the layout of `JSON.stringify(value, null, indent)` (at most 10 spaces).
 */
export function stringifyJson(value: unknown, indent?: number): string {
  let gap = '';
  if (typeof indent === 'number' && indent >= 1) gap = ' '.repeat(Math.min(10, Math.floor(indent)));
  const out: string[] = [];
  const indents: string[] = ['\n'];
  const lineStart = (depth: number): string => {
    let s = indents[depth];
    if (s === undefined) {
      s = '\n' + gap.repeat(depth);
      indents[depth] = s;
    }
    return s;
  };

  // Which containers need this writer ("special": they hold, at any depth, a RawNumber, a bigint,
  // an order list or a `toJSON` method); all others are written by the native JSON.stringify in
  // one call, which is many times faster than any token-by-token writer. Computed once per
  // container, top-down, and remembered; a cycle is found here as JSON.stringify finds it.
  const special = new Map<object, boolean>();
  const checking = new Set<object>();
  const isSpecialValue = (x: unknown): boolean => {
    if (typeof x === 'number') return x >= 1e21 || x <= -1e21;
    if (typeof x === 'bigint') return true;
    if (typeof x !== 'object' || x === null) return false;
    return x instanceof RawNumber || isSpecial(x);
  };
  const isSpecial = (v: object): boolean => {
    const known = special.get(v);
    if (known !== undefined) return known;
    if (checking.has(v)) throw new TypeError('Converting circular structure to JSON');
    checking.add(v);
    let result = false;
    if (typeof (v as { toJSON?: unknown }).toJSON === 'function') {
      result = true; // its result is checked when it is written
    } else if (Array.isArray(v)) {
      for (let i = 0; i < v.length; i++) {
        if (isSpecialValue(v[i])) {
          result = true;
          break;
        }
      }
    } else if ((v as { [MEMBER_ORDER]?: unknown })[MEMBER_ORDER] !== undefined) {
      result = true;
    } else {
      const obj = v as Record<string, unknown>;
      for (const name of Object.keys(obj)) {
        if (isSpecialValue(obj[name])) {
          result = true;
          break;
        }
      }
    }
    checking.delete(v);
    special.set(v, result);
    return result;
  };

  const ancestors = new Set<object>();
  const emit = (v: unknown, depth: number): void => {
    switch (typeof v) {
      case 'string':
        out.push(JSON.stringify(v));
        return;
      case 'number':
        out.push(!Number.isFinite(v) ? 'null' : v >= 1e21 || v <= -1e21 ? plainDigits(v) : String(v));
        return;
      case 'boolean':
        out.push(v ? 'true' : 'false');
        return;
      case 'bigint':
        out.push(v.toString());
        return;
      case 'object':
        break;
      default:
        out.push('null'); // only reached for a list element: JSON.stringify writes null there
        return;
    }
    if (v === null) {
      out.push('null');
      return;
    }
    if (v instanceof RawNumber) {
      out.push(v.raw);
      return;
    }
    if (!isSpecial(v)) {
      const text = JSON.stringify(v, null, gap);
      // Strings in JSON text hold no raw line break, so every line break is a layout one.
      out.push(gap !== '' && depth > 0 ? text.replace(/\n/g, lineStart(depth)) : text);
      return;
    }
    if (ancestors.has(v)) throw new TypeError('Converting circular structure to JSON');
    ancestors.add(v);
    if (Array.isArray(v)) {
      const n = v.length;
      if (n === 0) {
        out.push('[]');
      } else {
        const inner = gap === '' ? '' : lineStart(depth + 1);
        out.push('[');
        for (let i = 0; i < n; i++) {
          out.push(i > 0 ? ',' + inner : inner);
          emit(prepare(v[i], String(i)), depth + 1);
        }
        out.push(gap === '' ? ']' : lineStart(depth) + ']');
      }
    } else {
      const obj = v as Record<string, unknown>;
      const names = memberNames(obj);
      const colon = gap === '' ? ':' : ': ';
      const inner = gap === '' ? '' : lineStart(depth + 1);
      let written = 0;
      for (let i = 0; i < names.length; i++) {
        const name = names[i];
        const member = prepare(obj[name], name);
        if (member === undefined || typeof member === 'function' || typeof member === 'symbol') continue;
        out.push((written === 0 ? '{' : ',') + inner + JSON.stringify(name) + colon);
        emit(member, depth + 1);
        written++;
      }
      if (written === 0) out.push('{}');
      else out.push(gap === '' ? '}' : lineStart(depth) + '}');
    }
    ancestors.delete(v);
  };

  const top = prepare(value, '');
  if (top === undefined || typeof top === 'function' || typeof top === 'symbol') return 'null';
  emit(top, 0);
  return out.length === 1 ? out[0] : out.join('');
}

/**
 * A whole number of 1e21 or more in magnitude in plain decimal digits: the shortest digits that
 * read back to the same value, then zeros (`1.5e+300` gives 15 and 299 zeros).
 */
function plainDigits(v: number): string {
  const m = /^(-?)([0-9])(?:\.([0-9]+))?e\+([0-9]+)$/.exec(String(v));
  if (m === null) return String(v);
  const fraction = m[3] ?? '';
  return m[1] + m[2] + fraction + '0'.repeat(Number(m[4]) - fraction.length);
}

/** `toJSON` and boxed primitives, as JSON.stringify applies them before writing a value. */
function prepare(v: unknown, key: string): unknown {
  if (typeof v !== 'object' || v === null || v instanceof RawNumber) return v;
  const toJSON = (v as { toJSON?: unknown }).toJSON;
  if (typeof toJSON === 'function') {
    v = toJSON.call(v, key);
    if (typeof v !== 'object' || v === null || v instanceof RawNumber) return v;
  }
  if (v instanceof Number) return Number(v);
  if (v instanceof String) return String(v);
  if (v instanceof Boolean) return v.valueOf();
  return v;
}

/** The hand-written exact parser (see the top of this file). */
function parseExact(s: string): JsonValue {
  const n = s.length;
  let i = 0;
  // Index of the next backslash at or after the current string's start (n when none): kept so
  // that looking for backslashes stays linear over the whole text.
  let nextBackslash = -1;

  const fail = (): never => {
    JSON.parse(s); // throws the engine's own SyntaxError for the same text
    throw new SyntaxError(`Unexpected character in JSON at position ${i}`);
  };

  const skipSpace = (): void => {
    while (i < n) {
      const c = s.charCodeAt(i);
      if (c === 32 || c === 10 || c === 13 || c === 9) i++;
      else return;
    }
  };

  // s[i] is the opening quotation mark.
  const readString = (): string => {
    const start = i;
    let from = start + 1;
    let end: number;
    for (;;) {
      const q = s.indexOf('"', from);
      if (q < 0) {
        i = n;
        return fail();
      }
      let b = q - 1;
      while (b > start && s.charCodeAt(b) === 92) b--;
      if (((q - 1 - b) & 1) === 0) {
        end = q;
        break;
      }
      from = q + 1;
    }
    i = end + 1;
    if (nextBackslash < start) {
      nextBackslash = s.indexOf('\\', start);
      if (nextBackslash < 0) nextBackslash = n;
    }
    if (nextBackslash < end) {
      try {
        return JSON.parse(s.slice(start, end + 1)) as string;
      } catch {
        i = start;
        return fail();
      }
    }
    const body = s.slice(start + 1, end);
    if (CONTROL_CHAR.test(body)) {
      i = start;
      return fail();
    }
    return body;
  };

  const readNumber = (): JsonValue => {
    NUMBER_AT.lastIndex = i;
    const m = NUMBER_AT.exec(s);
    if (m === null) return fail();
    const literal = m[0];
    i += literal.length;
    const value = Number(literal);
    if (!Number.isFinite(value)) return new RawNumber(literal);
    if (m[1] === undefined && m[2] === undefined && !Number.isSafeInteger(value)) return new RawNumber(literal);
    return value;
  };

  const readWord = (word: string, value: JsonValue): JsonValue => {
    if (!s.startsWith(word, i)) return fail();
    i += word.length;
    return value;
  };

  const readArray = (): JsonValue => {
    i++; // [
    const list: JsonValue[] = [];
    skipSpace();
    if (s.charCodeAt(i) === 93) {
      i++;
      return list;
    }
    for (;;) {
      list.push(readValue());
      skipSpace();
      const c = s.charCodeAt(i);
      if (c === 44) {
        i++;
        skipSpace();
      } else if (c === 93) {
        i++;
        return list;
      } else {
        return fail();
      }
    }
  };

  const readObject = (): JsonValue => {
    i++; // {
    const obj: Record<string, JsonValue> = {};
    let order: string[] | null = null;
    skipSpace();
    if (s.charCodeAt(i) === 125) {
      i++;
      return obj;
    }
    for (;;) {
      if (s.charCodeAt(i) !== 34) return fail();
      const name = readString();
      skipSpace();
      if (s.charCodeAt(i) !== 58) return fail();
      i++;
      skipSpace();
      const value = readValue();
      if (order === null && INDEX_KEY.test(name) && Number(name) < 4294967295) order = Object.keys(obj);
      if (order !== null) order.push(name);
      if (name === '__proto__') {
        Object.defineProperty(obj, name, { value, writable: true, enumerable: true, configurable: true });
      } else {
        obj[name] = value;
      }
      skipSpace();
      const c = s.charCodeAt(i);
      if (c === 44) {
        i++;
        skipSpace();
      } else if (c === 125) {
        i++;
        break;
      } else {
        return fail();
      }
    }
    if (order !== null) attachOrder(obj, order);
    return obj;
  };

  const readValue = (): JsonValue => {
    const c = s.charCodeAt(i);
    if (c === 34) return readString();
    if (c === 123) return readObject();
    if (c === 91) return readArray();
    if (c === 45 || (c >= 48 && c <= 57)) return readNumber();
    if (c === 116) return readWord('true', true);
    if (c === 102) return readWord('false', false);
    if (c === 110) return readWord('null', null);
    return fail();
  };

  skipSpace();
  const result = readValue();
  skipSpace();
  if (i !== n) fail();
  return result;
}

/** Gives `obj` an order list when its text order differs from the order JS lists its keys in. */
function attachOrder(obj: Record<string, JsonValue>, names: string[]): void {
  const keys = Object.keys(obj);
  let order = names;
  if (names.length !== keys.length) {
    const seen = new Set<string>();
    order = [];
    for (const name of names) {
      if (!seen.has(name)) {
        seen.add(name);
        order.push(name);
      }
    }
  }
  let same = true;
  for (let k = 0; k < keys.length; k++) {
    if (keys[k] !== order[k]) {
      same = false;
      break;
    }
  }
  if (!same) (obj as { [MEMBER_ORDER]?: readonly string[] })[MEMBER_ORDER] = Object.freeze(order);
}
