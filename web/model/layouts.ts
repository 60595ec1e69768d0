// Card layouts: conversion, detection and normalisation.
//
// All operations are pure: they read their argument, change nothing and keep no state. Values are
// taken and written as found (no conversion, no trimming, no type check), by reference: records
// and the JSON values made from them are immutable, so sharing a list or an `extensions` object is
// safe, and nothing is copied twice for a large card.
//
// Foreign values. A record normalised from a foreign file may hold values of other JSON types than
// its type says (a number as `name`, a text as `tags`, a text as `creation_date`). Nothing here
// calls a method on a member value, so no such value makes these functions throw. The writers copy
// every value out as the record holds it; the conditional V3 members are written when their value
// is "filled", a test that applies the layout's conditions to whatever the value is:
//   - `assets`, `nickname`, `creator_notes_multilingual`, `source`: written unless the value is
//     absent (or `undefined`), null, false, 0, the empty text, an empty list or an object without
//     members. For well-typed values this is exactly "a list with at least one element", "a text
//     that is not empty" and "an object with at least one member"; a foreign value that
//     normalisation took (normalisation never takes null, false, 0 or the empty text) is written
//     back as it came, unless it is an empty list or object.
//   - `creation_date`, `modification_date`: written when present and not the number zero; any other
//     value found in a V3 file (null and texts included) is taken as found and written back.
//   - `character_book`: written whenever the record has one (any value but `undefined`, null
//     included, as normalisation takes null).
// In code a member whose value is `undefined` counts as absent: `stringifyJson`, like
// `JSON.stringify`, would not write it, and JSON text cannot hold it.

import {
  createEmptyCard,
  type AssetRecord,
  type CardLayout,
  type CardRecord,
} from './card.ts';
import { isJsonObject, type JsonValue } from './json.ts';

/** The V1 layout: six members. */
export type V1Card = Pick<CardRecord, 'name' | 'description' | 'personality' | 'scenario' | 'first_mes' | 'mes_example'>;

/** The V1 Exp layout: the six V1 members, `alternate_greetings` and the marker. */
export type V1xCard = V1Card & Pick<CardRecord, 'alternate_greetings'> & { readonly quorvel_v1_experimental: true };

/** The `data` object of the V2 layout. */
export type V2Data = V1Card &
  Pick<
    CardRecord,
    | 'creator_notes'
    | 'system_prompt'
    | 'post_history_instructions'
    | 'alternate_greetings'
    | 'tags'
    | 'creator'
    | 'character_version'
    | 'extensions'
  > & { readonly character_book?: JsonValue };

/** The `data` object of the V3 layout. */
export type V3Data = V2Data & {
  readonly group_only_greetings: readonly string[];
  readonly assets?: readonly AssetRecord[];
  readonly nickname?: string;
  readonly creator_notes_multilingual?: JsonValue;
  readonly source?: readonly string[];
  readonly creation_date?: number;
  readonly modification_date?: number;
};

export type V2Card = { readonly spec: 'chara_card_v2'; readonly spec_version: '2.0'; readonly data: V2Data };
export type V3Card = { readonly spec: 'chara_card_v3'; readonly spec_version: '3.0'; readonly data: V3Data };

/** Any of the four layouts' JSON values. */
export type CardJson = V1Card | V1xCard | V2Card | V3Card;

type Members = Record<string, unknown>;

/** The member `key` of `o` when `o` has it as its own member, else undefined. */
function own(o: object, key: string): unknown {
  return Object.prototype.hasOwnProperty.call(o, key) ? (o as Members)[key] : undefined;
}

/** Present: an own member whose value is not `undefined` (null, false and empty values count). */
function has(o: object, key: string): boolean {
  return own(o, key) !== undefined;
}

/** A value that "taken with fallback" replaces by the default: absent, null, false, 0 or "". */
function isBlank(v: unknown): boolean {
  return v === undefined || v === null || v === false || v === 0 || v === '';
}

/** The V3 writing condition for `assets`, `nickname`, `creator_notes_multilingual`, `source`. */
function isFilled(v: unknown): boolean {
  if (isBlank(v)) return false;
  if (Array.isArray(v)) return v.length > 0;
  if (isJsonObject(v)) return Object.keys(v).length > 0;
  return true;
}

/** A stored record is used as it is; anything that is not an object reads as a record without members. */
function recordOf(card: CardRecord): CardRecord {
  return (typeof card === 'object' && card !== null ? card : {}) as CardRecord;
}

/** The card as the V1 layout. */
export function toV1(card: CardRecord): V1Card {
  const c = recordOf(card);
  return {
    name: c.name,
    description: c.description,
    personality: c.personality,
    scenario: c.scenario,
    first_mes: c.first_mes,
    mes_example: c.mes_example,
  };
}

/** The card as the V1 Exp layout. */
export function toV1x(card: CardRecord): V1xCard {
  const c = recordOf(card);
  return { ...toV1(c), alternate_greetings: c.alternate_greetings, quorvel_v1_experimental: true };
}

function v2Data(c: CardRecord): Members {
  const data: Members = {
    ...toV1(c),
    creator_notes: c.creator_notes,
    system_prompt: c.system_prompt,
    post_history_instructions: c.post_history_instructions,
    alternate_greetings: c.alternate_greetings,
    tags: c.tags,
    creator: c.creator,
    character_version: c.character_version,
    extensions: c.extensions,
  };
  const book = own(c, 'character_book');
  if (book !== undefined) data.character_book = book;
  return data;
}

/** The card as the V2 layout. */
export function toV2(card: CardRecord): V2Card {
  return { spec: 'chara_card_v2', spec_version: '2.0', data: v2Data(recordOf(card)) as V2Data };
}

/** The card as the V3 layout. */
export function toV3(card: CardRecord): V3Card {
  const c = recordOf(card);
  const data = v2Data(c);
  data.group_only_greetings = c.group_only_greetings;
  for (const key of ['assets', 'nickname', 'creator_notes_multilingual', 'source'] as const) {
    const v = own(c, key);
    if (isFilled(v)) data[key] = v;
  }
  for (const key of ['creation_date', 'modification_date'] as const) {
    const v = own(c, key);
    if (v !== undefined && v !== 0) data[key] = v;
  }
  return { spec: 'chara_card_v3', spec_version: '3.0', data: data as V3Data };
}

/** The card in the given layout: v1, v1x and v2 as named, any other value V3. */
export function toLayout(card: CardRecord, layout: CardLayout | string): CardJson {
  switch (layout) {
    case 'v1':
      return toV1(card);
    case 'v1x':
      return toV1x(card);
    case 'v2':
      return toV2(card);
    default:
      return toV3(card);
  }
}

/** Rule 4 of detection: the layout that a `data` object's members point to, if any. */
function dataLayout(data: object): 'v2' | 'v3' | undefined {
  if (has(data, 'group_only_greetings') || has(data, 'assets')) return 'v3';
  if (has(data, 'creator_notes') || has(data, 'system_prompt')) return 'v2';
  return undefined;
}

/** The layout of any JSON value (the parsed content of a card file or chunk). Never fails. */
export function detectCardVersion(value: unknown): CardLayout {
  if (!isJsonObject(value)) return 'v1';
  const spec = own(value, 'spec');
  if (spec === 'chara_card_v3') return 'v3';
  if (spec === 'chara_card_v2') return 'v2';
  const data = own(value, 'data');
  if (isJsonObject(data)) {
    const found = dataLayout(data);
    if (found !== undefined) return found;
  }
  if (own(value, 'quorvel_v1_experimental') === true) return 'v1x';
  const greetings = own(value, 'alternate_greetings');
  if (Array.isArray(greetings) && greetings.length > 0) return 'v1x';
  return 'v1';
}

const V1_MEMBERS = ['name', 'description', 'personality', 'scenario', 'first_mes', 'mes_example'] as const;
const V2_FALLBACK_MEMBERS = [
  ...V1_MEMBERS,
  'creator_notes',
  'system_prompt',
  'post_history_instructions',
  'alternate_greetings',
  'tags',
  'creator',
  'character_version',
  'extensions',
] as const;
const V3_FALLBACK_MEMBERS = [
  'assets',
  'nickname',
  'creator_notes_multilingual',
  'source',
  'group_only_greetings',
] as const;

/** Takes each member with fallback: the empty record's default stays when the value is blank. */
function takeWithFallback(card: Members, from: object, keys: readonly string[]): void {
  for (const key of keys) {
    const v = own(from, key);
    if (!isBlank(v)) card[key] = v;
  }
}

/** Branch 1: V1 and V1 Exp members from the top level. */
function readV1(input: object): CardRecord {
  const card = createEmptyCard() as Members;
  takeWithFallback(card, input, V1_MEMBERS);
  const greetings = own(input, 'alternate_greetings');
  if (Array.isArray(greetings)) card.alternate_greetings = greetings;
  return card as CardRecord;
}

/** Branch 2 (and the first half of branch 3): the V2 members of a `data` object. */
function readV2Into(card: Members, data: object): void {
  takeWithFallback(card, data, V2_FALLBACK_MEMBERS);
  const book = own(data, 'character_book');
  if (book !== undefined) card.character_book = book;
}

function readV2(data: object): CardRecord {
  const card = createEmptyCard() as Members;
  readV2Into(card, data);
  return card as CardRecord;
}

/** Branch 3: the V2 members, the V3 members and the dates of a `data` object. */
function readV3(data: object): CardRecord {
  const card = createEmptyCard() as Members;
  readV2Into(card, data);
  takeWithFallback(card, data, V3_FALLBACK_MEMBERS);
  for (const key of ['creation_date', 'modification_date']) {
    const v = own(data, key);
    if (v !== undefined) card[key] = v;
  }
  return card as CardRecord;
}

/**
 * A card without `spec`, or with another `spec`, whose `data` object detection takes as V2 or V3
 * is read from that `data` object as a V2 or V3 card's would be, so that the editor shows the card
 * it detected rather than an almost empty one in a V2 or V3 layout.
 */
function readDetectedData(input: object): CardRecord | undefined {
  const data = own(input, 'data');
  if (!isJsonObject(data)) return undefined;
  const found = dataLayout(data);
  if (found === 'v3') return readV3(data);
  if (found === 'v2') return readV2(data);
  return undefined;
}

/**
 * A new Card record from the parsed JSON of a card in any layout. Throws an Error when the input
 * is not a JSON object or list, and when `spec` is "chara_card_v2" or "chara_card_v3" but `data`
 * is absent or null.
 */
export function normalizeImportedCard(value: unknown): CardRecord {
  if (Array.isArray(value)) return createEmptyCard();
  if (!isJsonObject(value)) throw new Error('The card is not a JSON object.');
  const spec = own(value, 'spec');
  if (spec === 'chara_card_v2' || spec === 'chara_card_v3') {
    const data = own(value, 'data');
    if (data === undefined || data === null) throw new Error(`The ${spec} card has no data object.`);
    if (!isJsonObject(data)) return createEmptyCard();
    return spec === 'chara_card_v2' ? readV2(data) : readV3(data);
  }
  const detected = readDetectedData(value);
  if (detected !== undefined) return detected;
  if (spec === undefined) return readV1(value);
  return createEmptyCard();
}
