// Pure rules of the lorebook section: reading a book as found, the next entry number, entry keys
// for view state and the edits of the book's entry list.

import { createLorebookEntry, type CharacterBook, type LorebookEntry } from '../model/card';
import { isJsonObject, type JsonObject, type JsonValue } from '../model/json';
import { asText, withMember } from './values';

/** The book's entries as found: a list as it is, anything else (absent, a text, ...) as none. */
export function bookEntries(book: CharacterBook): readonly JsonValue[] {
  const entries: unknown = book.entries;
  return Array.isArray(entries) ? (entries as readonly JsonValue[]) : [];
}

/** An entry as an object to read members from; an element that is no object reads as empty. */
export function entryObject(entry: unknown): LorebookEntry {
  return (isJsonObject(entry) ? entry : EMPTY_ENTRY) as LorebookEntry;
}
const EMPTY_ENTRY: JsonObject = Object.freeze({});

/** An entry's `id` when it is a whole number a new id can follow; otherwise undefined. */
function countedId(entry: unknown): number | undefined {
  if (!isJsonObject(entry)) return undefined;
  const id = entry.id;
  return typeof id === 'number' && Number.isSafeInteger(id) ? id : undefined;
}

/**
 * The number of the next entry: one more than the largest `id` in the list. An entry without an
 * `id`, or whose `id` is no safe whole number (a text, a fraction, a huge number), counts as 0,
 * so the result is always a whole number and an empty list gives 1.
 */
export function nextEntryId(entries: readonly unknown[]): number {
  let largest = 0;
  for (const entry of entries) {
    const id = countedId(entry);
    if (id !== undefined && id > largest) largest = id;
  }
  return largest + 1;
}

/**
 * The keys that tie each entry record to its view state. A record gets its key when first seen and
 * keeps it for as long as it lives; a record that replaces another through an edit takes over the
 * key of the one it replaces. So the key stays with the entry while other entries come and go,
 * also where the ids that chose the keys change from repeated to single (two entries with the same
 * `id`, one of them deleted).
 */
export class EntryRecordKeys {
  private readonly keys = new WeakMap<object, string>();
  private next = 0;

  /** The record's key; a record not seen before takes `wanted`, or a new key of its own without it. */
  keyOf(record: object, wanted?: string): string {
    let key = this.keys.get(record);
    if (key === undefined) {
      key = wanted ?? this.newKey();
      this.keys.set(record, key);
    }
    return key;
  }

  /** Gives the record a new key of its own, in place of one another record holds too. */
  rekey(record: object): string {
    const key = this.newKey();
    this.keys.set(record, key);
    return key;
  }

  /** The edited record `to` takes over the key of `from`, the record it replaces. */
  carry(from: unknown, to: unknown): void {
    if (isJsonObject(from) && isJsonObject(to)) this.keys.set(to, this.keyOf(from));
  }

  private newKey(): string {
    return `rec:${this.next++}`;
  }
}

/**
 * Keys that tie each entry's view state (its open flag, typed key text) to it. A record seen for
 * the first time is keyed "id:" and its `id` when that is a whole number no other entry shares,
 * else by a key of its own; it keeps that key afterwards (see `EntryRecordKeys`). An element that
 * is no object, or a record listed a second time, is keyed by its position. Edits and deletions
 * always go by position.
 */
export function entryKeys(entries: readonly unknown[], records: EntryRecordKeys): readonly string[] {
  const ids = entries.map(countedId);
  const uses = new Map<number, number>();
  for (const id of ids) if (id !== undefined) uses.set(id, (uses.get(id) ?? 0) + 1);
  const taken = new Set<string>();
  const seen = new Set<object>();
  return entries.map((entry, index) => {
    if (!isJsonObject(entry) || seen.has(entry)) return `at:${index}`;
    seen.add(entry);
    const id = ids[index];
    let key = records.keyOf(entry, id !== undefined && uses.get(id) === 1 ? `id:${String(id)}` : undefined);
    if (taken.has(key)) key = records.rekey(entry);
    taken.add(key);
    return key;
  });
}

/** The header title of an entry: its name, else "Entry " and its `id`, else "Entry " and its place. */
export function entryTitle(entry: unknown, index: number): string {
  const object = entryObject(entry);
  const name = asText(object.name);
  if (name !== '') return name;
  const id = object.id;
  if (id !== undefined && id !== null && asText(id) !== '') return `Entry ${asText(id)}`;
  return `Entry ${index + 1}`;
}

/** The book with `entries` set to the given list (a new member goes at the end). */
export function withEntries(book: CharacterBook, entries: readonly JsonValue[]): CharacterBook {
  return withMember(book, 'entries', entries as JsonValue);
}

/** The book with a new entry appended, numbered after the largest `id`. */
export function addEntry(book: CharacterBook): CharacterBook {
  const entries = bookEntries(book);
  return withEntries(book, [...entries, createLorebookEntry(nextEntryId(entries)) as unknown as JsonValue]);
}

/** The book with the entry at `index` replaced. */
export function replaceEntry(book: CharacterBook, index: number, entry: JsonValue): CharacterBook {
  const entries = bookEntries(book);
  return withEntries(
    book,
    entries.map((old, i) => (i === index ? entry : old)),
  );
}

/** The book without the entry at `index`. */
export function deleteEntry(book: CharacterBook, index: number): CharacterBook {
  return withEntries(
    book,
    bookEntries(book).filter((_e, i) => i !== index),
  );
}
