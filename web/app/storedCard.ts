// Reading a working state or a card back from storage.
//
// A stored card is used as stored, but storage written by an older or a foreign version of the
// editor may lack members. The views read every member of the Card record, so a missing one is
// filled in from a new empty record. A member that is present stays exactly as stored, whatever
// its shape (null, a text where a list belongs, a list with numbers in it, ...): the sections show
// such values in the nearest readable way and write them only when the user edits that field, so
// a reload never changes what is exported. Members the record does not name (the lorebook, the
// dates, anything unknown) follow the named ones as found.

import { CARD_MEMBERS, createEmptyCard, type CardRecord } from '../model/card';
import type { JsonValue } from '../model/json';

type Json = JsonValue | undefined;

function isPlainObject(value: unknown): value is { readonly [member: string]: Json } {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/**
 * A Card record from a stored card value: the named members in record order, each as stored or,
 * when missing, from a new empty record; then the other stored members. A well-formed stored card
 * comes back equal to itself (same members, values and order); anything that is not an object
 * gives a new empty record.
 */
export function completeStoredCard(stored: unknown): CardRecord {
  const empty = createEmptyCard() as unknown as Record<string, unknown>;
  if (!isPlainObject(stored)) return empty as unknown as CardRecord;
  const card: Record<string, unknown> = {};
  for (const member of CARD_MEMBERS) {
    card[member] = member in stored && stored[member] !== undefined ? stored[member] : empty[member];
  }
  for (const [member, value] of Object.entries(stored)) {
    if (!(member in card) && value !== undefined) card[member] = value;
  }
  return card as unknown as CardRecord;
}

/** The working state that the start-up restore takes from a stored record. */
export interface RestoredState {
  readonly card: CardRecord;
  readonly imageData: string | null;
  readonly loadedCardId: string | null;
  /** The record's own write time, or null when it holds none that can be read. */
  readonly savedAt: number | null;
}

/**
 * Interprets what `loadAutosave` found. Anything that is not an object counts as no record. The
 * record's `version` is not read: the editing layout at start-up comes from the settings.
 */
export function readStoredState(stored: unknown): RestoredState | undefined {
  if (!isPlainObject(stored)) return undefined;
  const { cardData, imageData, loadedCardId, savedAt } = stored;
  return {
    card: completeStoredCard(cardData),
    imageData: typeof imageData === 'string' && imageData !== '' ? imageData : null,
    loadedCardId: typeof loadedCardId === 'string' && loadedCardId !== '' ? loadedCardId : null,
    savedAt: typeof savedAt === 'number' && Number.isFinite(savedAt) ? savedAt : null,
  };
}
