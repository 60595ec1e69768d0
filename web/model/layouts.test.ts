import { describe, expect, it } from 'vitest';
import { CARD_LAYOUTS, createAsset, createEmptyCard, createLorebookEntry, type CardLayout, type CardRecord } from './card.ts';
import {
  detectCardVersion,
  normalizeImportedCard,
  toLayout,
  toV1,
  toV1x,
  toV2,
  toV3,
} from './layouts.ts';
import { memberNames, parseJson, RawNumber, stringifyJson, type JsonValue } from './json.ts';

const V1_KEYS = ['name', 'description', 'personality', 'scenario', 'first_mes', 'mes_example'];
const V2_DATA_KEYS = [
  ...V1_KEYS,
  'creator_notes',
  'system_prompt',
  'post_history_instructions',
  'alternate_greetings',
  'tags',
  'creator',
  'character_version',
  'extensions',
];

type Obj = Record<string, unknown>;

function deepFreeze<T>(value: T): T {
  if (typeof value === 'object' && value !== null && !Object.isFrozen(value)) {
    Object.freeze(value);
    for (const key of Object.keys(value)) deepFreeze((value as Obj)[key]);
  }
  return value;
}

/** A record with every member set, the optional ones included. */
function fullCard(): CardRecord {
  return {
    name: 'Ann',
    description: 'A "quoted" description\nwith lines',
    personality: '<p>Bio</p>',
    scenario: 'A tavern',
    first_mes: 'Hello, {{user}}!',
    mes_example: '<START>\n{{char}}: Hi',
    creator_notes: 'notes',
    system_prompt: 'system',
    post_history_instructions: 'post',
    alternate_greetings: ['Hi', 'Hey'],
    tags: ['fantasy', 'elf'],
    creator: 'me',
    character_version: '2.1',
    extensions: parseJson('{"depth_prompt":{"depth":4,"prompt":"x"},"10":"ten","2":"two","big":12345678901234567890123}'),
    assets: [{ type: 'icon', uri: 'ccdefault:', name: 'main', ext: 'png' }, { ...createAsset(), type: 'emotion' }],
    nickname: 'Annie',
    creator_notes_multilingual: parseJson('{"fr":"notes en français","1":"one"}'),
    source: ['https://example.org/ann'],
    group_only_greetings: ['Hello, all'],
    character_book: parseJson(
      '{"name":"Book","scan_depth":3,"extensions":{},"entries":[{"keys":["a"],"content":"c","extensions":{},"enabled":true,"insertion_order":1,"id":9007199254740993,"name":"","priority":10,"position":"before_char","vendor":{"2":1,"a":2}}],"x-unknown":true}',
    ),
    creation_date: 1_700_000_000,
    modification_date: 1_700_000_500,
  };
}

describe('writing the empty record', () => {
  it('as V1 gives the six members, each the empty text', () => {
    const v1 = toV1(createEmptyCard());
    expect(Object.entries(v1)).toEqual(V1_KEYS.map((k) => [k, '']));
  });

  it('as V1 Exp adds an empty alternate_greetings list and the marker true', () => {
    const v1x = toV1x(createEmptyCard());
    expect(Object.keys(v1x)).toEqual([...V1_KEYS, 'alternate_greetings', 'quorvel_v1_experimental']);
    expect(v1x.alternate_greetings).toEqual([]);
    expect(v1x.quorvel_v1_experimental).toBe(true);
  });

  it('as V2 gives spec, spec_version and a data object of fourteen members', () => {
    const v2 = toV2(createEmptyCard());
    expect(Object.keys(v2)).toEqual(['spec', 'spec_version', 'data']);
    expect(v2.spec).toBe('chara_card_v2');
    expect(v2.spec_version).toBe('2.0');
    expect(Object.keys(v2.data)).toEqual(V2_DATA_KEYS);
    expect(v2.data.character_version).toBe('1.0');
  });

  it('as V3 gives a data object of fifteen members', () => {
    const v3 = toV3(createEmptyCard());
    expect(Object.keys(v3)).toEqual(['spec', 'spec_version', 'data']);
    expect(v3.spec).toBe('chara_card_v3');
    expect(v3.spec_version).toBe('3.0');
    expect(Object.keys(v3.data)).toEqual([...V2_DATA_KEYS, 'group_only_greetings']);
    expect(v3.data.group_only_greetings).toEqual([]);
  });

  it('as JSON text matches the layouts member for member', () => {
    expect(stringifyJson(toV1(createEmptyCard()))).toBe(
      '{"name":"","description":"","personality":"","scenario":"","first_mes":"","mes_example":""}',
    );
    expect(stringifyJson(toV1x(createEmptyCard()))).toBe(
      '{"name":"","description":"","personality":"","scenario":"","first_mes":"","mes_example":"","alternate_greetings":[],"quorvel_v1_experimental":true}',
    );
    expect(stringifyJson(toV2(createEmptyCard()))).toBe(
      '{"spec":"chara_card_v2","spec_version":"2.0","data":{"name":"","description":"","personality":"","scenario":"","first_mes":"","mes_example":"","creator_notes":"","system_prompt":"","post_history_instructions":"","alternate_greetings":[],"tags":[],"creator":"","character_version":"1.0","extensions":{}}}',
    );
  });
});

describe('writing a full record', () => {
  it('V1 and V1 Exp write nothing else', () => {
    const card = fullCard();
    expect(Object.keys(toV1(card))).toEqual(V1_KEYS);
    expect(Object.keys(toV1x(card))).toEqual([...V1_KEYS, 'alternate_greetings', 'quorvel_v1_experimental']);
    expect(toV1x(card).alternate_greetings).toBe(card.alternate_greetings);
  });

  it('V2 writes the book after extensions and no V3 member', () => {
    const card = fullCard();
    expect(Object.keys(toV2(card).data)).toEqual([...V2_DATA_KEYS, 'character_book']);
  });

  it('V3 writes every member in layout order', () => {
    expect(Object.keys(toV3(fullCard()).data)).toEqual([
      ...V2_DATA_KEYS,
      'character_book',
      'group_only_greetings',
      'assets',
      'nickname',
      'creator_notes_multilingual',
      'source',
      'creation_date',
      'modification_date',
    ]);
  });

  it('takes values unchanged: no trimming, same lists and objects', () => {
    const card = { ...fullCard(), name: '  Ann  ' };
    const data = toV3(card).data;
    expect(data.name).toBe('  Ann  ');
    expect(data.extensions).toBe(card.extensions);
    expect(data.character_book).toBe(card.character_book);
    expect(data.creator_notes_multilingual).toBe(card.creator_notes_multilingual);
  });

  it('writes extensions, the book and multilingual notes exactly as held (order, integer keys, big numbers)', () => {
    const card = fullCard();
    const text = stringifyJson(toV3(card));
    expect(text).toContain(
      '"extensions":{"depth_prompt":{"depth":4,"prompt":"x"},"10":"ten","2":"two","big":12345678901234567890123}',
    );
    expect(text).toContain('"creator_notes_multilingual":{"fr":"notes en français","1":"one"}');
    expect(text).toContain('"id":9007199254740993');
    expect(text).toContain('"vendor":{"2":1,"a":2}}],"x-unknown":true}');
  });

  it('does not change the record', () => {
    const card = deepFreeze(fullCard());
    const before = stringifyJson(card);
    for (const layout of CARD_LAYOUTS) toLayout(card, layout);
    expect(stringifyJson(card)).toBe(before);
  });
});

describe('V3 conditional members', () => {
  const base = createEmptyCard();

  it.each([
    ['creation_date 0', { creation_date: 0 }, []],
    ['creation_date set', { creation_date: 1_700_000_000 }, ['creation_date']],
    ['modification_date 0', { modification_date: 0 }, []],
    ['both dates', { creation_date: 1, modification_date: 2 }, ['creation_date', 'modification_date']],
    ['dates given in the other order', { modification_date: 2, creation_date: 1 }, ['creation_date', 'modification_date']],
    ['empty nickname', { nickname: '' }, []],
    ['nickname', { nickname: 'N' }, ['nickname']],
    ['one asset', { assets: [createAsset()] }, ['assets']],
    ['source', { source: ['s'] }, ['source']],
    ['empty multilingual notes', { creator_notes_multilingual: {} }, []],
    ['multilingual notes', { creator_notes_multilingual: { de: 'x' } }, ['creator_notes_multilingual']],
    [
      'everything, given in reverse',
      { modification_date: 5, creation_date: 4, source: ['s'], creator_notes_multilingual: { a: '' }, nickname: 'n', assets: [createAsset()] },
      ['assets', 'nickname', 'creator_notes_multilingual', 'source', 'creation_date', 'modification_date'],
    ],
    ['a date with a nickname and assets', { creation_date: 9, nickname: 'n', assets: [createAsset()] }, ['assets', 'nickname', 'creation_date']],
  ])('%s', (_label, change, extra) => {
    const data = toV3({ ...base, ...change } as CardRecord).data;
    expect(Object.keys(data)).toEqual([...V2_DATA_KEYS, 'group_only_greetings', ...extra]);
  });

  it('a nickname and one asset give data ending in group_only_greetings, assets, nickname', () => {
    const data = toV3({ ...base, nickname: 'Nick', assets: [createAsset()] }).data;
    expect(Object.keys(data).slice(-3)).toEqual(['group_only_greetings', 'assets', 'nickname']);
  });

  it('writes a book that is null, since the record has one', () => {
    const card = { ...base, character_book: null };
    expect(Object.keys(toV2(card).data)).toContain('character_book');
    expect(toV3(card).data.character_book).toBeNull();
  });

  it('does not write a book held as undefined', () => {
    const card = { ...base, character_book: undefined };
    expect(Object.keys(toV3(card).data)).not.toContain('character_book');
  });
});

describe('toLayout', () => {
  const card = fullCard();
  it.each([
    ['v1', toV1],
    ['v1x', toV1x],
    ['v2', toV2],
    ['v3', toV3],
    ['v4', toV3],
    ['', toV3],
  ] as const)('%s writes like the matching conversion', (layout, convert) => {
    expect(stringifyJson(toLayout(card, layout))).toBe(stringifyJson(convert(card)));
  });
});

describe('detectCardVersion', () => {
  it.each<[string, unknown, CardLayout]>([
    ['null', null, 'v1'],
    ['a list', [{ spec: 'chara_card_v3' }], 'v1'],
    ['a text', 'chara_card_v3', 'v1'],
    ['a number', 3, 'v1'],
    ['a boolean', true, 'v1'],
    ['undefined', undefined, 'v1'],
    ['an empty object', {}, 'v1'],
    ['spec v3', { spec: 'chara_card_v3' }, 'v3'],
    ['spec v2', { spec: 'chara_card_v2' }, 'v2'],
    ['spec v2 with group_only_greetings in data', { spec: 'chara_card_v2', data: { group_only_greetings: [] } }, 'v2'],
    ['spec v3 without data', { spec: 'chara_card_v3', data: null }, 'v3'],
    ['spec in other case', { spec: 'CHARA_CARD_V3' }, 'v1'],
    ['no spec, data null', { data: null }, 'v1'],
    ['no spec, data with assets null', { data: { assets: null } }, 'v3'],
    ['no spec, data with group_only_greetings', { data: { group_only_greetings: [] } }, 'v3'],
    ['no spec, data with creator_notes false', { data: { creator_notes: false } }, 'v2'],
    ['no spec, data with system_prompt', { data: { system_prompt: '' } }, 'v2'],
    ['no spec, data with assets and creator_notes', { data: { assets: [], creator_notes: '' } }, 'v3'],
    ['other spec, data with creator_notes', { spec: 'other', data: { creator_notes: '' } }, 'v2'],
    ['data without markers', { data: { name: 'x' } }, 'v1'],
    ['data a list', { data: [{ assets: [] }] }, 'v1'],
    ['data a text, marker true', { data: 'x', quorvel_v1_experimental: true }, 'v1x'],
    ['data without markers, marker true', { data: { name: 'x' }, quorvel_v1_experimental: true }, 'v1x'],
    ['marker true', { quorvel_v1_experimental: true }, 'v1x'],
    ['marker the text "true"', { quorvel_v1_experimental: 'true' }, 'v1'],
    ['marker 1', { quorvel_v1_experimental: 1 }, 'v1'],
    ['alternate_greetings empty', { alternate_greetings: [] }, 'v1'],
    ['alternate_greetings with one greeting', { alternate_greetings: ['hi'] }, 'v1x'],
    ['alternate_greetings a text', { alternate_greetings: 'hi' }, 'v1'],
    ['plain V1', { name: 'x', description: 'y' }, 'v1'],
  ])('%s gives %s', (_label, value, expected) => {
    expect(detectCardVersion(value)).toBe(expected);
  });

  it.each(CARD_LAYOUTS)('detects what the %s writer makes (with content)', (layout) => {
    const card = fullCard();
    expect(detectCardVersion(parseJson(stringifyJson(toLayout(card, layout))))).toBe(layout);
  });

  it('takes an empty V1 Exp card as V1 (the marker is what tells)', () => {
    expect(detectCardVersion(toV1x(createEmptyCard()))).toBe('v1x');
  });
});

describe('normalizeImportedCard: branches', () => {
  it('branch 1 takes the V1 members and alternate_greetings from the top level', () => {
    const card = normalizeImportedCard({
      name: 'Ann',
      description: 'd',
      personality: 'p',
      scenario: 's',
      first_mes: 'f',
      mes_example: 'm',
      alternate_greetings: ['g'],
      quorvel_v1_experimental: true,
      creator_notes: 'dropped',
      tags: ['dropped'],
    });
    expect(card).toStrictEqual({
      ...createEmptyCard(),
      name: 'Ann',
      description: 'd',
      personality: 'p',
      scenario: 's',
      first_mes: 'f',
      mes_example: 'm',
      alternate_greetings: ['g'],
    });
  });

  it('branch 2 reads the V2 members of data and not the V3 ones', () => {
    const card = normalizeImportedCard({
      spec: 'chara_card_v2',
      name: 'top level is not read',
      data: {
        ...toV3(fullCard()).data,
        unknown_member: 1,
      },
    });
    const full = fullCard();
    expect(card).toStrictEqual({
      ...createEmptyCard(),
      name: full.name,
      description: full.description,
      personality: full.personality,
      scenario: full.scenario,
      first_mes: full.first_mes,
      mes_example: full.mes_example,
      creator_notes: full.creator_notes,
      system_prompt: full.system_prompt,
      post_history_instructions: full.post_history_instructions,
      alternate_greetings: full.alternate_greetings,
      tags: full.tags,
      creator: full.creator,
      character_version: full.character_version,
      extensions: full.extensions,
      character_book: full.character_book,
    });
  });

  it('branch 3 reads every member, the dates as found', () => {
    const full = fullCard();
    const card = normalizeImportedCard({ ...toV3(full), extra: 1 });
    expect(stringifyJson(card)).toBe(stringifyJson(full));
    expect(Object.keys(card)).toEqual(Object.keys(full));
  });

  it('branch 4: another spec gives the empty record, even with a top-level name', () => {
    expect(normalizeImportedCard({ spec: 'chara_card_v1', name: 'Ann' })).toStrictEqual(createEmptyCard());
    expect(normalizeImportedCard({ spec: null, name: 'Ann' })).toStrictEqual(createEmptyCard());
    expect(normalizeImportedCard({ spec: 3, name: 'Ann', data: { name: 'Ann' } })).toStrictEqual(createEmptyCard());
  });

  it('gives the members in record order, then the book and the dates', () => {
    const card = normalizeImportedCard({
      spec: 'chara_card_v3',
      data: { modification_date: 2, creation_date: 1, character_book: { entries: [] }, name: 'x' },
    });
    expect(Object.keys(card)).toEqual([...Object.keys(createEmptyCard()), 'character_book', 'creation_date', 'modification_date']);
  });
});

describe('normalizeImportedCard: taking with fallback', () => {
  const v2 = (data: Obj): CardRecord => normalizeImportedCard({ spec: 'chara_card_v2', data });
  const v3 = (data: Obj): CardRecord => normalizeImportedCard({ spec: 'chara_card_v3', data });

  it.each<[string, unknown, unknown]>([
    ['absent', undefined, '1.0'],
    ['null', null, '1.0'],
    ['false', false, '1.0'],
    ['zero', 0, '1.0'],
    ['the empty text', '', '1.0'],
    ['a text', '3', '3'],
    ['a number', 2, 2],
    ['true', true, true],
    ['a list', ['x'], ['x']],
  ])('character_version %s gives %j', (_label, value, expected) => {
    const data = value === undefined ? {} : { character_version: value };
    expect(v2(data).character_version).toEqual(expected);
  });

  it.each<[string, unknown, unknown]>([
    ['null', null, []],
    ['false', false, []],
    ['the empty text', '', []],
    ['an empty list', [], []],
    ['a text (no type check)', 'fantasy', 'fantasy'],
  ])('tags %s gives %j', (_label, value, expected) => {
    expect(v2({ tags: value }).tags).toEqual(expected);
  });

  it('takes an empty list or object as a value, not as a fallback', () => {
    const list: string[] = [];
    const object = {};
    const card = v3({ tags: list, extensions: object, creator_notes_multilingual: object });
    expect(card.tags).toBe(list);
    expect(card.extensions).toBe(object);
  });

  it('a V2 card whose data has a nickname gets an empty nickname', () => {
    const card = v2({ nickname: 'Nick', assets: [createAsset()], source: ['s'], group_only_greetings: ['g'], creation_date: 5, creator_notes_multilingual: { a: 'b' } });
    expect(card).toStrictEqual(createEmptyCard());
  });

  it('a V3 card takes the V3 members with fallback', () => {
    const card = v3({ nickname: 'Nick', assets: null, source: '', group_only_greetings: ['g'], creator_notes_multilingual: 0 });
    expect(card).toStrictEqual({ ...createEmptyCard(), nickname: 'Nick', group_only_greetings: ['g'] });
  });

  it.each<[string, unknown]>([
    ['null', null],
    ['zero', 0],
    ['a text', '2024-01-01'],
    ['a number', 1_700_000_000],
  ])('a V3 creation_date that is %s is taken as found', (_label, value) => {
    const card = v3({ creation_date: value, modification_date: value });
    expect(Object.prototype.hasOwnProperty.call(card, 'creation_date')).toBe(true);
    expect(card.creation_date).toBe(value);
    expect(card.modification_date).toBe(value);
  });

  it.each<[string, unknown]>([
    ['null', null],
    ['an object', { entries: [] }],
    ['a text', 'book'],
    ['false', false],
  ])('character_book %s is taken exactly as found', (_label, value) => {
    expect(v2({ character_book: value }).character_book).toBe(value);
    expect(v3({ character_book: value }).character_book).toBe(value);
  });

  it('an absent character_book stays absent', () => {
    expect('character_book' in v2({})).toBe(false);
    expect('creation_date' in v3({})).toBe(false);
  });

  it('a card without spec whose alternate_greetings is a text gets an empty list', () => {
    expect(normalizeImportedCard({ alternate_greetings: 'Hi' }).alternate_greetings).toEqual([]);
  });

  it('a card without spec takes alternate_greetings when it is a list, even an empty one or of other values', () => {
    expect(normalizeImportedCard({ alternate_greetings: [1, null] }).alternate_greetings).toEqual([1, null]);
  });

  it('a V2 card whose character_version is the empty text gets "1.0"', () => {
    expect(v2({ character_version: '' }).character_version).toBe('1.0');
  });

  it('an imported book keeps unknown members and entries without extensions, exactly as read', () => {
    const text =
      '{"spec":"chara_card_v2","spec_version":"2.0","data":{"name":"n","character_book":{"x-vendor":{"2":"b","1":"a"},"entries":[{"keys":[],"content":"c","id":1}],"extensions":{}}}}';
    const card = normalizeImportedCard(parseJson(text));
    expect(stringifyJson((toV2(card).data as Obj).character_book)).toBe(
      '{"x-vendor":{"2":"b","1":"a"},"entries":[{"keys":[],"content":"c","id":1}],"extensions":{}}',
    );
  });
});

describe('normalizeImportedCard: failures and non-objects', () => {
  it.each<[string, unknown]>([
    ['null', null],
    ['undefined', undefined],
    ['a text', '{"name":"x"}'],
    ['a number', 5],
    ['a boolean', true],
    ['a raw number', new RawNumber('12345678901234567890')],
    ['a V2 card without data', { spec: 'chara_card_v2', name: 'x' }],
    ['a V2 card with data null', { spec: 'chara_card_v2', data: null }],
    ['a V3 card without data', { spec: 'chara_card_v3' }],
    ['a V3 card with data null', { spec: 'chara_card_v3', data: null }],
  ])('fails on %s with an Error', (_label, value) => {
    expect(() => normalizeImportedCard(value)).toThrow(Error);
  });

  it.each<[string, unknown]>([
    ['a list', [{ name: 'x' }]],
    ['an empty list', []],
    ['V2 with data true', { spec: 'chara_card_v2', data: true }],
    ['V2 with data a number', { spec: 'chara_card_v2', data: 3 }],
    ['V3 with data a text', { spec: 'chara_card_v3', data: 'x' }],
    ['V3 with data a list', { spec: 'chara_card_v3', data: [{ name: 'x' }] }],
    ['an empty object', {}],
  ])('gives the empty record for %s', (_label, value) => {
    expect(normalizeImportedCard(value)).toStrictEqual(createEmptyCard());
  });

  it('returns a new record each time', () => {
    const a = normalizeImportedCard({});
    const b = normalizeImportedCard({});
    expect(a).not.toBe(b);
    expect(a.tags).not.toBe(b.tags);
  });

  it('does not change its input', () => {
    const input = deepFreeze(toV3(fullCard()));
    const before = stringifyJson(input);
    normalizeImportedCard(input);
    expect(stringifyJson(input)).toBe(before);
  });
});

describe('normalizeImportedCard: a data object detected as V2 or V3 without a matching spec (mended)', () => {
  it.each<[string, Obj, CardLayout, Partial<CardRecord>]>([
    [
      'no spec, data with creator_notes: read as V2',
      { name: 'top', data: { name: 'Ann', creator_notes: 'cn', tags: ['t'], nickname: 'not read by V2' } },
      'v2',
      { name: 'Ann', creator_notes: 'cn', tags: ['t'] },
    ],
    [
      'no spec, data with system_prompt and a book: read as V2',
      { data: { name: 'Ann', system_prompt: 'sp', character_book: { entries: [] } } },
      'v2',
      { name: 'Ann', system_prompt: 'sp', character_book: { entries: [] } },
    ],
    [
      'no spec, data with group_only_greetings: read as V3',
      { data: { name: 'Ann', group_only_greetings: ['g'], nickname: 'N', creation_date: 7 } },
      'v3',
      { name: 'Ann', group_only_greetings: ['g'], nickname: 'N', creation_date: 7 },
    ],
    [
      'no spec, data with assets null: read as V3',
      { name: 'top', data: { name: 'Ann', assets: null } },
      'v3',
      { name: 'Ann' },
    ],
    [
      'another spec, data with assets: read as V3',
      { spec: 'chara_card_v1', data: { name: 'Ann', assets: [{ type: 'icon', uri: 'u', name: 'n', ext: 'png' }] } },
      'v3',
      { name: 'Ann', assets: [{ type: 'icon', uri: 'u', name: 'n', ext: 'png' }] },
    ],
    [
      'spec null, data with creator_notes: read as V2',
      { spec: null, data: { description: 'd', creator_notes: 'c' } },
      'v2',
      { description: 'd', creator_notes: 'c' },
    ],
  ])('%s', (_label, input, layout, members) => {
    expect(detectCardVersion(input)).toBe(layout);
    expect(normalizeImportedCard(input)).toStrictEqual({ ...createEmptyCard(), ...members });
  });

  it('still reads the top level when data has none of the markers', () => {
    expect(normalizeImportedCard({ name: 'top', data: { name: 'inner' } }).name).toBe('top');
  });

  it('still gives the empty record for another spec when data has none of the markers', () => {
    expect(normalizeImportedCard({ spec: 'x', name: 'top', data: { name: 'inner' } })).toStrictEqual(createEmptyCard());
  });

  it('takes the data object rather than the V1 Exp members when both are there, as detection does', () => {
    const input = { name: 'top', alternate_greetings: ['top'], quorvel_v1_experimental: true, data: { creator_notes: 'c' } };
    expect(detectCardVersion(input)).toBe('v2');
    expect(normalizeImportedCard(input)).toStrictEqual({ ...createEmptyCard(), creator_notes: 'c' });
  });
});

describe('round trips through JSON text', () => {
  /** What each layout carries of a record, the rest at its default. */
  function carried(card: CardRecord, layout: CardLayout): CardRecord {
    const empty = createEmptyCard() as Obj;
    const src = card as Obj;
    const keep: Record<CardLayout, string[]> = {
      v1: V1_KEYS,
      v1x: [...V1_KEYS, 'alternate_greetings'],
      v2: [...V2_DATA_KEYS, 'character_book'],
      v3: [...V2_DATA_KEYS, 'character_book', 'assets', 'nickname', 'creator_notes_multilingual', 'source', 'group_only_greetings', 'creation_date', 'modification_date'],
    };
    const result: Obj = { ...empty };
    for (const key of keep[layout]) if (src[key] !== undefined) result[key] = src[key];
    return result as CardRecord;
  }

  const cards: [string, () => CardRecord][] = [
    ['the empty record', createEmptyCard],
    ['a full record', fullCard],
    [
      'a record with a new book and unusual text',
      () => ({
        ...createEmptyCard(),
        name: 'Zoë 😀 "q" \\ \u0001 \u2028',
        character_version: '1.0',
        character_book: { extensions: {}, entries: [createLorebookEntry(1), { ...createLorebookEntry(2), comment: 'c', secondary_keys: ['k'] }] },
      }),
    ],
  ];

  for (const [label, make] of cards) {
    it.each(CARD_LAYOUTS.flatMap((layout) => [0, 2].map((indent) => [layout, indent] as const)))(
      `${label}: written as %s (indent %s), read and normalised again gives the same record`,
      (layout, indent) => {
        const card = make();
        const text = stringifyJson(toLayout(card, layout), indent);
        const back = normalizeImportedCard(parseJson(text));
        const expected = carried(card, layout);
        expect(stringifyJson(back)).toBe(stringifyJson(expected));
        expect(back).toStrictEqual(parseJson(stringifyJson(expected)));
        // ... and written again gives the same text.
        expect(stringifyJson(toLayout(back, layout), indent)).toBe(text);
      },
    );
  }

  it('a well-typed V3 file comes back as the same text, less unnamed members and empty optional ones', () => {
    const file =
      '{"spec":"chara_card_v3","spec_version":"3.0","data":{"name":"Ann","description":"","personality":"","scenario":"","first_mes":"","mes_example":"","creator_notes":"","system_prompt":"","post_history_instructions":"","alternate_greetings":[],"tags":["x"],"creator":"","character_version":"1.0","extensions":{"b":1,"1":{"2":2,"x":3},"n":18446744073709551616},"character_book":{"1":"one","entries":[]},"group_only_greetings":[],"source":[],"nickname":"","unknown":true}}';
    const card = normalizeImportedCard(parseJson(file));
    expect(stringifyJson(toV3(card))).toBe(
      '{"spec":"chara_card_v3","spec_version":"3.0","data":{"name":"Ann","description":"","personality":"","scenario":"","first_mes":"","mes_example":"","creator_notes":"","system_prompt":"","post_history_instructions":"","alternate_greetings":[],"tags":["x"],"creator":"","character_version":"1.0","extensions":{"b":1,"1":{"2":2,"x":3},"n":18446744073709551616},"character_book":{"1":"one","entries":[]},"group_only_greetings":[]}}',
    );
  });

  it('keeps the order of a book through an edit made with object spread', () => {
    const card = normalizeImportedCard(parseJson('{"spec":"chara_card_v2","data":{"character_book":{"name":"B","7":"seven","entries":[]}}}'));
    const edited = { ...card, character_book: { ...(card.character_book as Obj), scan_depth: 4 } as JsonValue };
    expect(memberNames(edited.character_book as object)).toEqual(['name', '7', 'entries', 'scan_depth']);
    expect(stringifyJson((toV2(edited).data as Obj).character_book)).toBe('{"name":"B","7":"seven","entries":[],"scan_depth":4}');
  });
});

describe('foreign values never throw', () => {
  const raw = new RawNumber('123456789012345678901234567890');
  const odd: [string, unknown][] = [
    ['null', null],
    ['undefined', undefined],
    ['zero', 0],
    ['a text', 'card'],
    ['true', true],
    ['a list', [1, 'two', null]],
    ['a raw number', raw],
    ['an object without prototype', Object.assign(Object.create(null), { name: 'x', spec: 'chara_card_v2', data: Object.assign(Object.create(null), { name: 'y' }) })],
    ['a date', new Date(0)],
    ['spec a number', { spec: 5, data: 5 }],
    ['spec an object', { spec: { v: 3 }, data: { assets: 'x' } }],
    ['V2, data a text', { spec: 'chara_card_v2', data: 'x' }],
    ['V3, data a list', { spec: 'chara_card_v3', data: [1] }],
    [
      'V3 with every member of another type',
      {
        spec: 'chara_card_v3',
        data: {
          name: 5,
          description: ['d'],
          personality: { p: 1 },
          scenario: true,
          first_mes: raw,
          mes_example: -1,
          creator_notes: [],
          system_prompt: {},
          post_history_instructions: 1.5,
          alternate_greetings: 'hi',
          tags: 'a,b',
          creator: 7,
          character_version: 2,
          extensions: [1, 2],
          assets: 'asset',
          nickname: 12,
          creator_notes_multilingual: ['en'],
          source: { url: 'x' },
          group_only_greetings: 'g',
          character_book: 'book',
          creation_date: '2024',
          modification_date: null,
        },
      },
    ],
    [
      'V3 with lists of odd elements',
      { spec: 'chara_card_v3', data: { assets: [null, 1, 'x', { type: 5 }], tags: [null, {}], source: [[]], character_book: { entries: 'x', extensions: null } } },
    ],
    ['V1 with odd values', { name: {}, description: [], alternate_greetings: { 0: 'a' }, quorvel_v1_experimental: 'yes' }],
    ['V1 with __proto__ member', JSON.parse('{"__proto__":{"name":"evil"},"name":"ok"}')],
    ['data with __proto__ member', JSON.parse('{"data":{"__proto__":{"creator_notes":"x"}}}')],
    ['no spec, data odd', { data: { assets: 5, group_only_greetings: 'x', name: null } }],
  ];

  it.each(odd)('%s: detection, normalisation and every writer', (_label, value) => {
    expect(CARD_LAYOUTS).toContain(detectCardVersion(value));
    let card: CardRecord;
    try {
      card = normalizeImportedCard(value);
    } catch (error) {
      expect(error).toBeInstanceOf(Error);
      expect(error).not.toBeInstanceOf(TypeError);
      return;
    }
    for (const layout of [...CARD_LAYOUTS, 'other']) {
      const written = toLayout(card, layout);
      expect(() => stringifyJson(written, 2)).not.toThrow();
      const again = normalizeImportedCard(parseJson(stringifyJson(written)));
      expect(CARD_LAYOUTS).toContain(detectCardVersion(written));
      expect(() => stringifyJson(again)).not.toThrow();
    }
  });

  it('does not read a __proto__ member as data', () => {
    const card = normalizeImportedCard(JSON.parse('{"__proto__":{"name":"evil"},"name":"ok"}'));
    expect(card.name).toBe('ok');
    expect(detectCardVersion(JSON.parse('{"data":{"__proto__":{"creator_notes":"x"}}}'))).toBe('v1');
  });

  it('writes foreign values back as they were taken, V3 lists and dates by their conditions', () => {
    const card = normalizeImportedCard({
      spec: 'chara_card_v3',
      data: { name: 5, tags: 'a,b', assets: 'asset', nickname: 12, source: { url: 'x' }, creator_notes_multilingual: ['en'], creation_date: '2024', modification_date: null },
    });
    const data = toV3(card).data as Obj;
    expect(data.name).toBe(5);
    expect(data.tags).toBe('a,b');
    expect(data.assets).toBe('asset');
    expect(data.nickname).toBe(12);
    expect(data.source).toEqual({ url: 'x' });
    expect(data.creator_notes_multilingual).toEqual(['en']);
    expect(data.creation_date).toBe('2024');
    expect(data.modification_date).toBeNull();
    expect(Object.keys(data).slice(-6)).toEqual(['assets', 'nickname', 'creator_notes_multilingual', 'source', 'creation_date', 'modification_date']);
  });

  it('does not write V3 members that hold an empty list or object of another type', () => {
    const card = { ...createEmptyCard(), assets: {}, nickname: [], source: {}, creator_notes_multilingual: [] } as unknown as CardRecord;
    expect(Object.keys(toV3(card).data)).toEqual([...V2_DATA_KEYS, 'group_only_greetings']);
  });

  it.each<[string, unknown]>([
    ['null', null],
    ['undefined', undefined],
    ['an empty object', {}],
    ['a text', 'x'],
    ['a record missing members', { name: 'x', tags: undefined }],
  ])('writers take %s as a record without members', (_label, value) => {
    for (const layout of [...CARD_LAYOUTS, 'v9']) {
      const written = toLayout(value as CardRecord, layout);
      expect(() => stringifyJson(written)).not.toThrow();
    }
    expect(stringifyJson(toV1(value as CardRecord))).toBe(typeof value === 'object' && value !== null && 'name' in value ? '{"name":"x"}' : '{}');
  });
});
