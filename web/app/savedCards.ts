// The saved-cards library: named copies of the working card, each with its layout and portrait.
// This module owns the local-storage key "character-card-editor-saved-cards" (and the key under
// which an unreadable library is kept); nothing else reads or writes them.
//
// Storage written by an older or a foreign editor may hold anything under the key. What cannot be
// read as a list of records is never written over: its text is first kept under a second key, and
// when even that copy cannot be made, the library refuses every write until the next start.
//
// Two pages of the browser build may hold the library at once. Every change is therefore applied
// to the list as storage holds it at that moment, never to a copy read earlier.

import { isCardLayout, type CardLayout, type CardRecord } from '../model/card';
import { isJsonObject, parseJson, stringifyJson } from '../model/json';
import { textOf } from './cardImport';
import { completeStoredCard } from './storedCard';

export const SAVED_CARDS_STORAGE_KEY = 'character-card-editor-saved-cards';
/** Where the text of a library that could not be read is kept. */
export const UNREADABLE_SAVED_CARDS_KEY = 'character-card-editor-saved-cards-unreadable';

export const UNNAMED_CARD = 'Unnamed Card';

export const LIBRARY_MESSAGES = {
  kept: `Saved cards could not be read; their stored text was kept under "${UNREADABLE_SAVED_CARDS_KEY}"`,
  locked: 'Saved cards could not be read; nothing will be saved over them',
  writeFailed: 'Could not save: local storage is full or unavailable',
  /** Save or Overwrite found its record gone: another page of this browser deleted it. */
  missing: 'That saved card no longer exists',
} as const;

export interface SavedCardRecord {
  /** The millisecond clock at creation, as decimal digits; never changes. */
  readonly id: string;
  readonly name: string;
  readonly cardData: CardRecord;
  readonly version: CardLayout;
  readonly imageData: string | null;
  readonly savedAt: number;
}

/** What the library holds after reading storage. */
export interface LibraryState {
  readonly cards: readonly SavedCardRecord[];
  /** False when the stored library could not be read and could not be kept aside: no writes. */
  readonly writable: boolean;
  /** A message for the user about the stored library, if any. */
  readonly problem: string | null;
}

/**
 * A stored record in the shape the menu and the editor need. Members of the right type stay as
 * they are; a missing or misshapen one takes a usable value; members this editor does not know
 * are kept after the named ones. Ids that are missing or taken by an earlier record get one made
 * from the record's place in the list.
 */
function repairRecord(value: { readonly [member: string]: unknown }, index: number, taken: Set<string>): SavedCardRecord {
  let id = textOf(value.id);
  if (id === undefined || id === '' || taken.has(id)) id = `restored-${index}`;
  taken.add(id);
  const savedAt = typeof value.savedAt === 'number' && Number.isFinite(value.savedAt) ? value.savedAt : 0;
  const record = {
    ...value,
    id,
    name: textOf(value.name) ?? UNNAMED_CARD,
    cardData: completeStoredCard(value.cardData),
    version: isCardLayout(value.version) ? value.version : 'v1',
    imageData: typeof value.imageData === 'string' && value.imageData !== '' ? value.imageData : null,
    savedAt,
  };
  // The named members first, in their order, then the rest as found.
  const { id: i, name, cardData, version, imageData, savedAt: s, ...rest } = record;
  return { id: i, name, cardData, version, imageData, savedAt: s, ...rest };
}

/** The outcome of reading the stored text: the records, and whether writing it back keeps it all. */
export function readLibraryText(text: string): { cards: SavedCardRecord[]; complete: boolean } {
  const value = parseJson(text);
  if (!Array.isArray(value)) return { cards: [], complete: false };
  const taken = new Set<string>();
  const cards: SavedCardRecord[] = [];
  let complete = true;
  value.forEach((element, index) => {
    if (!isJsonObject(element)) {
      complete = false;
      return;
    }
    if (!isJsonObject(element.cardData)) complete = false;
    cards.push(repairRecord(element, index, taken));
  });
  return { cards, complete };
}

/** Keeps the text of a library that could not be read fully; false when it could not be kept. */
function keepUnreadable(text: string): boolean {
  try {
    const kept = localStorage.getItem(UNREADABLE_SAVED_CARDS_KEY);
    if (kept === text) return true;
    const key = kept === null ? UNREADABLE_SAVED_CARDS_KEY : `${UNREADABLE_SAVED_CARDS_KEY}-${Date.now()}`;
    localStorage.setItem(key, text);
    return true;
  } catch (error) {
    console.error('Error saving cards:', error);
    return false;
  }
}

/**
 * Reads the library. A missing or empty value is an empty library. A value that cannot be read
 * fully (bad JSON, not a list, entries that are not records) gives what can be read, and its text
 * is kept under `UNREADABLE_SAVED_CARDS_KEY` first; when storage refuses to be read or that copy
 * fails, the library is not writable.
 */
export function loadSavedCards(): LibraryState {
  let text: string | null;
  try {
    text = localStorage.getItem(SAVED_CARDS_STORAGE_KEY);
  } catch (error) {
    console.error('Error loading saved cards:', error);
    return { cards: [], writable: false, problem: LIBRARY_MESSAGES.locked };
  }
  if (text === null || text === '') return { cards: [], writable: true, problem: null };
  let read: { cards: SavedCardRecord[]; complete: boolean };
  try {
    read = readLibraryText(text);
  } catch (error) {
    console.error('Error loading saved cards:', error);
    read = { cards: [], complete: false };
  }
  if (read.complete) return { cards: read.cards, writable: true, problem: null };
  if (keepUnreadable(text)) return { cards: read.cards, writable: true, problem: LIBRARY_MESSAGES.kept };
  return { cards: read.cards, writable: false, problem: LIBRARY_MESSAGES.locked };
}

/** Writes the whole library; false when storage refused it (full or unavailable). */
export function storeSavedCards(cards: readonly SavedCardRecord[]): boolean {
  try {
    localStorage.setItem(SAVED_CARDS_STORAGE_KEY, stringifyJson(cards));
    return true;
  } catch (error) {
    console.error('Error saving cards:', error);
    return false;
  }
}

/** What became of one change to the library, and the library as storage holds it afterwards. */
export interface LibraryWrite {
  /**
   * written: stored; unchanged: the change did not apply to the stored list (its record is gone);
   * locked: the stored library could not be read or kept aside; failed: storage refused the write.
   */
  readonly result: 'written' | 'unchanged' | 'locked' | 'failed';
  readonly library: LibraryState;
}

/**
 * Applies one change (add, overwrite, delete) to the library as storage holds it right now, and
 * stores the outcome. Another page of the same browser may have written the library since this
 * one read it: what it saved stays, only this change is added. `change` gives undefined when it
 * does not apply to the list it is given.
 */
export function changeSavedCards(
  change: (cards: readonly SavedCardRecord[]) => readonly SavedCardRecord[] | undefined,
): LibraryWrite {
  const library = loadSavedCards();
  if (!library.writable) return { result: 'locked', library };
  const next = change(library.cards);
  if (next === undefined) return { result: 'unchanged', library };
  if (!storeSavedCards(next)) return { result: 'failed', library };
  return { result: 'written', library: { ...library, cards: next } };
}

/** The records as the menu lists them: newest `savedAt` first, ties in list order. */
export function displayOrder(cards: readonly SavedCardRecord[]): readonly SavedCardRecord[] {
  return cards
    .map((card, index) => ({ card, index }))
    .sort((a, b) => b.card.savedAt - a.card.savedAt || a.index - b.index)
    .map(({ card }) => card);
}

/** What is saved of the working state. */
export interface WorkingCopy {
  readonly cardData: CardRecord;
  readonly version: CardLayout;
  readonly imageData: string | null;
}

/** The name of a new record: the typed name trimmed, else the card's name as it is, else "Unnamed Card". */
export function saveAsName(typed: string, cardName: unknown): string {
  const trimmed = typed.trim();
  if (trimmed !== '') return trimmed;
  const name = typeof cardName === 'string' ? cardName : '';
  return name === '' ? UNNAMED_CARD : name;
}

export function newRecord(name: string, copy: WorkingCopy, now: number): SavedCardRecord {
  return {
    id: String(now),
    name,
    cardData: copy.cardData,
    version: copy.version,
    imageData: copy.imageData ?? null,
    savedAt: now,
  };
}

/** The list with the record `id` holding the working copy; its id, name and member order stay. */
export function saveInto(
  cards: readonly SavedCardRecord[],
  id: string,
  copy: WorkingCopy,
  now: number,
): readonly SavedCardRecord[] | undefined {
  if (!cards.some((card) => card.id === id)) return undefined;
  return cards.map((card) =>
    card.id === id
      ? { ...card, cardData: copy.cardData, version: copy.version, imageData: copy.imageData ?? null, savedAt: now }
      : card,
  );
}

/** A status or question about a record: the word, a blank, the name in straight double quotes. */
export function recordMessage(word: 'Saved' | 'Overwrote' | 'Loaded' | 'Deleted', name: string): string {
  return `${word} "${name}"`;
}

export function deleteQuestion(name: string): string {
  return `Delete "${name}"?`;
}
