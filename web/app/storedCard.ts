// Reading a working state or a card back from storage.
//
// A stored card is used as stored, but storage written by an older or a foreign version of the
// editor may lack members or hold values of other shapes under them (null, a text where a list
// belongs, a list where a text belongs, ...). The views read every member of the Card record with
// its type, so such a card is completed here: members of the right shape are kept as they are,
// missing ones come from a new empty record, misshapen ones are brought into shape keeping what
// can be kept, and the other members (the lorebook, the dates, anything unknown) stay as found
// after the named ones.

import { CARD_MEMBERS, createAsset, createEmptyCard, type AssetRecord, type CardRecord } from '../model/card';
import type { JsonValue } from '../model/json';

type Json = JsonValue | undefined;

function isPlainObject(value: unknown): value is { readonly [member: string]: Json } {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The defaults of a new record tell each named member's shape. */
const EMPTY_CARD = createEmptyCard() as unknown as Readonly<Record<string, unknown>>;

/** A scalar as text; anything else (null, lists, objects) gives undefined. */
function scalarText(value: unknown): string | undefined {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean' || typeof value === 'bigint') return String(value);
  return undefined;
}

/** A list of texts: text elements kept, numbers and booleans written as text, others dropped. */
function textList(value: unknown): readonly string[] | undefined {
  if (Array.isArray(value)) {
    if (value.every((element) => typeof element === 'string')) return value as readonly string[];
    return value.map(scalarText).filter((element): element is string => element !== undefined);
  }
  // A single text where a list belongs (an older store of tags, say) becomes a one-element list.
  const single = scalarText(value);
  if (single === undefined) return undefined;
  return single === '' ? [] : [single];
}

function completeAsset(value: unknown): AssetRecord | undefined {
  if (!isPlainObject(value)) return undefined;
  const defaults = createAsset();
  const asset: Record<string, Json> = { ...value };
  let changed = false;
  for (const member of ['type', 'uri', 'name', 'ext'] as const) {
    const text = scalarText(value[member]);
    if (text === undefined || text !== value[member]) {
      asset[member] = text ?? defaults[member];
      changed = true;
    }
  }
  return (changed ? asset : value) as unknown as AssetRecord;
}

function assetList(value: unknown): readonly AssetRecord[] | undefined {
  if (!Array.isArray(value)) return undefined;
  const assets = value.map(completeAsset);
  if (assets.every((asset, i) => asset === value[i])) return value as readonly AssetRecord[];
  return assets.filter((asset): asset is AssetRecord => asset !== undefined);
}

/** The stored value of one named member in the shape the record needs, or undefined. */
function shapeMember(member: string, value: unknown): unknown {
  if (member === 'assets') return assetList(value);
  const fallback = EMPTY_CARD[member];
  if (typeof fallback === 'string') return scalarText(value);
  if (Array.isArray(fallback)) return textList(value);
  return isPlainObject(value) ? value : undefined;
}

/**
 * A Card record from a stored card value. A well-formed stored card comes back equal to itself
 * (same members, values and order); anything that is not an object gives a new empty record.
 */
export function completeStoredCard(stored: unknown): CardRecord {
  const empty = createEmptyCard() as unknown as Record<string, unknown>;
  if (!isPlainObject(stored)) return empty as unknown as CardRecord;
  const card: Record<string, unknown> = {};
  for (const member of CARD_MEMBERS) {
    const shaped = member in stored ? shapeMember(member, stored[member]) : undefined;
    card[member] = shaped === undefined ? empty[member] : shaped;
  }
  // Members the record does not name, the lorebook and the dates among them, stay as found.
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
