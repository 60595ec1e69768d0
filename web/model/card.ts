// Card record and its parts.
//
// The Card record is the editor's one working form of a character card: the union of every member
// of the four layouts, each with a default. Records are plain readonly objects, built whole and
// replaced whole on every change (`{ ...card, name }`); nothing here mutates a record.
//
// Typing choice for values "as found":
// - `extensions`, `creator_notes_multilingual` and `character_book` are held exactly as read from
//   a file, so they are typed `JsonValue`: any JSON value, possibly an object whose member order
//   (integer-like names included) and big numbers `parseJson` preserves (see json.ts). Code that
//   edits the book narrows it first, e.g. with `asCharacterBook`.
// - Every other member is typed as a well-formed card holds it (`name: string`, `tags: readonly
//   string[]`, ...), so that views can read `card.name` as text. Normalisation takes values without
//   a type check (layouts.ts), so a foreign file can still place another JSON value there (a number
//   as `name`, a text as `tags`). The model never relies on these types: detection, normalisation
//   and the four writers only copy such values and never call methods on them, so they cannot
//   throw. Views that must not crash on foreign files can read through `asText` / `asTextList`.

import { isJsonObject, stringifyJson, type JsonValue } from './json.ts';

/** The output format of a card, in the fixed order of `CARD_LAYOUTS`. */
export type CardLayout = 'v1' | 'v1x' | 'v2' | 'v3';

/** The four Card layouts, always in this order. */
export const CARD_LAYOUTS: readonly CardLayout[] = Object.freeze(['v1', 'v1x', 'v2', 'v3'] as const);

/** The label of each Card layout as shown to the user. */
export const LAYOUT_LABELS: Readonly<Record<CardLayout, string>> = Object.freeze({
  v1: 'V1',
  v1x: 'V1 Exp',
  v2: 'V2',
  v3: 'V3',
});

/** True when `value` is one of the four Card layout identifiers. */
export function isCardLayout(value: unknown): value is CardLayout {
  return value === 'v1' || value === 'v1x' || value === 'v2' || value === 'v3';
}

/**
 * The label of a layout: "V1 Exp" for "v1x", otherwise the identifier in capitals ("V1", "V2",
 * "V3"). Any other text is also returned in capitals; a non-text value gives the empty text.
 */
export function formatLabel(layout: CardLayout | string): string {
  if (layout === 'v1x') return 'V1 Exp';
  return typeof layout === 'string' ? layout.toUpperCase() : '';
}

/** One element of `assets`. Any text read from a file stays as read. */
export type AssetRecord = {
  readonly type: string;
  readonly uri: string;
  readonly name: string;
  readonly ext: string;
};

/**
 * One element of a book's `entries`. The named members are those of an entry made by
 * `createLorebookEntry` and the entry editor; an entry read from a file is held as found and may
 * lack some of them or carry others (the index signature), all written back unchanged.
 */
export type LorebookEntry = {
  readonly keys: readonly string[];
  readonly content: string;
  readonly extensions: JsonValue;
  readonly enabled: boolean;
  readonly insertion_order: number;
  readonly id: number;
  readonly name: string;
  readonly priority: number;
  readonly position: string;
  readonly comment?: string;
  readonly case_sensitive?: boolean;
  readonly selective?: boolean;
  readonly constant?: boolean;
  readonly use_regex?: boolean;
  readonly secondary_keys?: readonly string[];
  readonly [member: string]: JsonValue | undefined;
};

/**
 * The value of `character_book`. A book made in the editor starts as exactly `extensions` then
 * `entries`; optional members are appended at their first edit. A book read from a file is held as
 * found (members, values and order), so the record types `character_book` as `JsonValue`.
 */
export type CharacterBook = {
  readonly name?: string;
  readonly description?: string;
  readonly scan_depth?: number;
  readonly token_budget?: number;
  readonly recursive_scanning?: boolean;
  readonly extensions: JsonValue;
  readonly entries: readonly LorebookEntry[];
  readonly [member: string]: JsonValue | undefined;
};

/**
 * The Card record. Members in record order; the three optional ones are absent from a new record
 * (absent: the member does not exist; not null, not zero).
 */
export type CardRecord = {
  readonly name: string;
  readonly description: string;
  readonly personality: string;
  readonly scenario: string;
  readonly first_mes: string;
  readonly mes_example: string;
  readonly creator_notes: string;
  readonly system_prompt: string;
  readonly post_history_instructions: string;
  readonly alternate_greetings: readonly string[];
  readonly tags: readonly string[];
  readonly creator: string;
  readonly character_version: string;
  /** Free data of other applications; never edited, carried as found. */
  readonly extensions: JsonValue;
  readonly assets: readonly AssetRecord[];
  readonly nickname: string;
  /** Creator notes in further languages; never edited, carried as found. */
  readonly creator_notes_multilingual: JsonValue;
  readonly source: readonly string[];
  readonly group_only_greetings: readonly string[];
  /** The lorebook, exactly as found or as built by the editor (see `asCharacterBook`). */
  readonly character_book?: JsonValue;
  /** Whole seconds since 1970-01-01 00:00 UTC. */
  readonly creation_date?: number;
  /** Whole seconds since 1970-01-01 00:00 UTC. */
  readonly modification_date?: number;
};

/** The nineteen members of a new record, in record order. */
export const CARD_MEMBERS = Object.freeze([
  'name',
  'description',
  'personality',
  'scenario',
  'first_mes',
  'mes_example',
  'creator_notes',
  'system_prompt',
  'post_history_instructions',
  'alternate_greetings',
  'tags',
  'creator',
  'character_version',
  'extensions',
  'assets',
  'nickname',
  'creator_notes_multilingual',
  'source',
  'group_only_greetings',
] as const);

/** A new Card record: the nineteen members at their defaults; lists and objects of its own. */
export function createEmptyCard(): CardRecord {
  return {
    name: '',
    description: '',
    personality: '',
    scenario: '',
    first_mes: '',
    mes_example: '',
    creator_notes: '',
    system_prompt: '',
    post_history_instructions: '',
    alternate_greetings: [],
    tags: [],
    creator: '',
    character_version: '1.0',
    extensions: {},
    assets: [],
    nickname: '',
    creator_notes_multilingual: {},
    source: [],
    group_only_greetings: [],
  };
}

/**
 * A new Lorebook entry whose `id` and `insertion_order` are both `n` (not checked), the other
 * members at their defaults in table order, with no optional member.
 */
export function createLorebookEntry(n: number): LorebookEntry {
  return {
    keys: [],
    content: '',
    extensions: {},
    enabled: true,
    insertion_order: n,
    id: n,
    name: '',
    priority: 10,
    position: 'before_char',
  };
}

/** A new Asset record: `type` "icon", `uri` empty, `name` empty, `ext` "png". */
export function createAsset(): AssetRecord {
  return { type: 'icon', uri: '', name: '', ext: 'png' };
}

/** A new, empty Character book as the editor makes it: `extensions` then `entries`. */
export function createCharacterBook(): CharacterBook {
  return { extensions: {}, entries: [] };
}

/**
 * The record's `character_book` as a Character book when it is a JSON object, else undefined
 * (absent, null, a list or another foreign value). The book's own members are still as found.
 */
export function asCharacterBook(value: unknown): CharacterBook | undefined {
  return isJsonObject(value) ? (value as CharacterBook) : undefined;
}

/** A member value as text for views: a text as is, absent/null as empty, anything else as JSON. */
export function asText(value: unknown): string {
  if (typeof value === 'string') return value;
  if (value === undefined || value === null) return '';
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  try {
    return stringifyJson(value);
  } catch {
    return ''; // a cycle: cannot come from a file
  }
}

/** A member value as a list of texts for views: the text elements of a list, else empty. */
export function asTextList(value: unknown): readonly string[] {
  if (!Array.isArray(value)) return [];
  for (const element of value) {
    if (typeof element !== 'string') return value.filter((e): e is string => typeof e === 'string');
  }
  return value as readonly string[];
}

/** A member name of the Card record. */
export type CardMember = keyof CardRecord;
