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
 * Keys that tie each entry's view state (its open flag, typed key text) to it: the `id` when every
 * entry has a whole-number `id` and no two share one, else the position. Edits and deletions always
 * go by position.
 */
export function entryKeys(entries: readonly unknown[]): readonly string[] {
  const ids = entries.map(countedId);
  const unique = ids.every((id) => id !== undefined) && new Set(ids).size === ids.length;
  return unique ? ids.map((id) => `id:${String(id)}`) : entries.map((_e, index) => `at:${index}`);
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
