// Reading card values for the form, and writing edited members back in place.
//
// A card read from a file or restored from storage may hold any JSON value where the form expects
// a text, a list of texts, a number or an object. The form shows such a value in the nearest
// readable way and never writes it back until the user edits that very field; the stored value
// meanwhile stays exactly as found.

import { asText } from '../model/card';
import { isJsonObject, type JsonObject, type JsonValue } from '../model/json';

export { asText };

/**
 * A value as a list of texts for the form: each element of a list as text (numbers and booleans
 * as written, null as empty, lists and objects as JSON); a single text, number or boolean as a
 * one-item list (an empty text as none); anything else as no items.
 */
export function asTextItems(value: unknown): readonly string[] {
  if (Array.isArray(value)) {
    return value.every((item) => typeof item === 'string') ? (value as readonly string[]) : value.map(asText);
  }
  if (typeof value === 'string') return value === '' ? [] : [value];
  if (typeof value === 'number' || typeof value === 'boolean') return [String(value)];
  return [];
}

/** A value as an object whose members can be read; anything else reads as an empty object. */
export function asObject(value: unknown): JsonObject {
  return isJsonObject(value) ? value : EMPTY;
}
const EMPTY: JsonObject = Object.freeze({});

/** A value as a finite number, or undefined. */
export function asFiniteNumber(value: unknown): number | undefined {
  return typeof value === 'number' && Number.isFinite(value) ? value : undefined;
}

/**
 * A new record with one member set: a member already present keeps its place, a new one goes at
 * the end. Written through the card JSON writer, the members come out in that order.
 */
export function withMember<T extends object>(record: T, member: string, value: JsonValue): T {
  return { ...record, [member]: value };
}

/** A new record without the given member; the others keep their order. */
export function withoutMember<T extends object>(record: T, member: string): T {
  if (!(member in record)) return record;
  const { [member]: _removed, ...rest } = record as Record<string, unknown>;
  return rest as T;
}

/**
 * The leading decimal integer of a text, read as an integer prefix is read: optional white space,
 * an optional sign and the digits before any decimal point or exponent ("12.9" gives 12, "-3e2"
 * gives -3). Undefined when the text holds no leading integer ("", "-", "e", "abc").
 */
export function leadingInteger(text: string): number | undefined {
  const match = /^\s*([+-]?\d+)/.exec(text);
  if (!match) return undefined;
  const value = Number(match[1]);
  return Number.isFinite(value) ? value + 0 : undefined;
}
