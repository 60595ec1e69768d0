import { describe, expect, it } from 'vitest';
import {
  asCharacterBook,
  asText,
  asTextList,
  CARD_LAYOUTS,
  CARD_MEMBERS,
  createAsset,
  createCharacterBook,
  createEmptyCard,
  createLorebookEntry,
  formatLabel,
  isCardLayout,
  LAYOUT_LABELS,
  type CardRecord,
} from './card.ts';
import { toV1, toV3 } from './layouts.ts';
import { parseJson, RawNumber, stringifyJson } from './json.ts';

describe('createEmptyCard', () => {
  it('has exactly the nineteen members in record order, at their defaults', () => {
    const card = createEmptyCard();
    expect(Object.keys(card)).toEqual([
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
    ]);
    expect(Object.keys(card)).toEqual([...CARD_MEMBERS]);
    expect(card).toStrictEqual({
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
    });
  });

  it.each(['character_book', 'creation_date', 'modification_date'])('has %s absent, not null and not zero', (member) => {
    const card = createEmptyCard();
    expect(member in card).toBe(false);
    expect(Object.prototype.hasOwnProperty.call(card, member)).toBe(false);
  });

  it('returns records that share nothing', () => {
    const a = createEmptyCard();
    const b = createEmptyCard();
    (a.tags as string[]).push('tag');
    expect(b.tags).toEqual([]);
    for (const member of ['alternate_greetings', 'tags', 'extensions', 'assets', 'creator_notes_multilingual', 'source', 'group_only_greetings'] as const) {
      expect(a[member]).not.toBe(b[member]);
    }
  });
});

describe('createLorebookEntry', () => {
  it('called with 7 gives the table defaults in table order, with no optional member', () => {
    const entry = createLorebookEntry(7);
    expect(Object.entries(entry)).toEqual([
      ['keys', []],
      ['content', ''],
      ['extensions', {}],
      ['enabled', true],
      ['insertion_order', 7],
      ['id', 7],
      ['name', ''],
      ['priority', 10],
      ['position', 'before_char'],
    ]);
  });

  it.each([0, 1, -3, 2.5])('does not check n (%s)', (n) => {
    const entry = createLorebookEntry(n);
    expect(entry.id).toBe(n);
    expect(entry.insertion_order).toBe(n);
  });

  it('returns lists and objects of its own', () => {
    const a = createLorebookEntry(1);
    const b = createLorebookEntry(1);
    expect(a.keys).not.toBe(b.keys);
    expect(a.extensions).not.toBe(b.extensions);
  });
});

describe('createAsset and createCharacterBook', () => {
  it('makes an icon asset with png extension', () => {
    expect(Object.entries(createAsset())).toEqual([
      ['type', 'icon'],
      ['uri', ''],
      ['name', ''],
      ['ext', 'png'],
    ]);
  });

  it('makes a book of exactly extensions then entries', () => {
    expect(Object.entries(createCharacterBook())).toEqual([
      ['extensions', {}],
      ['entries', []],
    ]);
  });
});

describe('Card layouts and labels', () => {
  it('lists the four layouts in order', () => {
    expect(CARD_LAYOUTS).toEqual(['v1', 'v1x', 'v2', 'v3']);
  });

  it.each([
    ['v1', 'V1'],
    ['v1x', 'V1 Exp'],
    ['v2', 'V2'],
    ['v3', 'V3'],
  ] as const)('labels %s as %s', (layout, label) => {
    expect(formatLabel(layout)).toBe(label);
    expect(LAYOUT_LABELS[layout]).toBe(label);
  });

  it('puts any other identifier in capitals', () => {
    expect(formatLabel('v4')).toBe('V4');
  });

  it.each([
    ['v1', true],
    ['v3', true],
    ['V1', false],
    ['v4', false],
    [null, false],
    [1, false],
  ])('isCardLayout(%s) is %s', (value, expected) => {
    expect(isCardLayout(value)).toBe(expected);
  });
});

describe('the record does not change with the layout', () => {
  it('keeps assets, nickname, source and the dates while V1 is chosen', () => {
    const card: CardRecord = {
      ...createEmptyCard(),
      name: 'Ann',
      assets: [{ ...createAsset(), uri: 'ccdefault:' }],
      nickname: 'A',
      source: ['https://example.org'],
      creation_date: 1_700_000_000,
      modification_date: 1_700_000_100,
    };
    const before = stringifyJson(toV3(card));
    const asV1 = toV1(card);
    expect(Object.keys(asV1)).toHaveLength(6);
    expect(stringifyJson(toV3(card))).toBe(before);
    expect(card.nickname).toBe('A');
    expect(card.creation_date).toBe(1_700_000_000);
  });
});

describe('view helpers for foreign values', () => {
  it.each([
    ['text', 'text'],
    [undefined, ''],
    [null, ''],
    [5, '5'],
    [true, 'true'],
    [['a', 1], '["a",1]'],
    [{ a: 1 }, '{"a":1}'],
    [new RawNumber('12345678901234567890'), '12345678901234567890'],
  ])('asText(%j) is %j', (value, expected) => {
    expect(asText(value)).toBe(expected);
  });

  it.each([
    [['a', 'b'], ['a', 'b']],
    [['a', 1, null, 'b'], ['a', 'b']],
    ['a', []],
    [null, []],
    [{ 0: 'a' }, []],
  ])('asTextList(%j) is %j', (value, expected) => {
    expect(asTextList(value)).toEqual(expected);
  });

  it('asTextList returns a well-typed list itself', () => {
    const list = ['a'];
    expect(asTextList(list)).toBe(list);
  });

  it.each([
    [undefined, false],
    [null, false],
    [[], false],
    ['book', false],
    [new RawNumber('12345678901234567890'), false],
    [{ entries: [] }, true],
  ])('asCharacterBook(%j) is a book: %s', (value, isBook) => {
    expect(asCharacterBook(value) !== undefined).toBe(isBook);
  });

  it('asCharacterBook keeps a book as found, members and order', () => {
    const book = parseJson('{"name":"B","2":"x","entries":[],"extensions":{"9":1,"a":2}}');
    expect(asCharacterBook(book)).toBe(book);
  });
});
