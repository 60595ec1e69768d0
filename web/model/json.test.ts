import { describe, expect, it } from 'vitest';
import {
  isJsonObject,
  isRawNumber,
  jsonNumber,
  MEMBER_ORDER,
  memberNames,
  parseJson,
  parseJsonExact,
  RawNumber,
  stringifyJson,
  type JsonValue,
} from './json.ts';

type Obj = Record<string, unknown>;
const parsers = [
  ['parseJson', parseJson],
  ['the exact parser', parseJsonExact],
] as const;

/** Ordinary JSON texts: both parsers must read them as JSON.parse does. */
const ORDINARY: string[] = [
  '{}',
  '[]',
  'null',
  'true',
  'false',
  '0',
  '-0',
  '1.5',
  '-12.5e-3',
  '1E+2',
  '9007199254740991',
  '-9007199254740991',
  '123456789012345.6789',
  '0.1000000000000000055511151231257827',
  '1e21',
  '"text"',
  '""',
  '  \t\n\r {"a" : [ 1 , 2 ] }  \n',
  '{"a":1,"b":{"c":[true,false,null,{"d":"e"}]},"f":[]}',
  '[[[]],[{}],[[1,[2,[3]]]]]',
  '"esc \\" \\\\ \\/ \\b \\f \\n \\r \\t \\u00e9 \\u0000 \\ud83d\\ude00 \\udc00 end"',
  '"ends with backslash \\\\"',
  '"\\\\\\""',
  '"non-ASCII é 😀 \u2028 \u2029 as itself"',
  '{"a":1,"b":2,"a":3}',
  '{"":"empty name","a b":"space"}',
  '{"-1":"negative","01":"leading zero","1.5":"fraction","4294967295":"too big for an index"}',
];

describe('parseJson reads ordinary JSON as JSON.parse does', () => {
  for (const [name, parse] of parsers) {
    it.each(ORDINARY)(`${name}: %s`, (text) => {
      const value = parse(text);
      expect(value).toStrictEqual(JSON.parse(text));
      if (typeof value === 'number') expect(Object.is(value, JSON.parse(text))).toBe(true);
    });
  }
});

describe('parseJson fails as JSON.parse does', () => {
  const BAD = [
    '',
    ' ',
    '{',
    '}',
    '[1,]',
    '{"a":1,}',
    '{"a" 1}',
    '{"1" 1}',
    '{a:1}',
    "{'a':1}",
    '[1 2]',
    '01',
    '1.',
    '.5',
    '-',
    '1e',
    '+1',
    'NaN',
    'Infinity',
    'tru',
    'nul',
    'True',
    '"abc',
    '"a\\"',
    '"\\x"',
    '"\\u12"',
    '"raw \u0001 control"',
    '"raw \n line break"',
    '{"1":1} x',
    '[1] [2]',
    '\uFEFF{}',
    '{"2":1,"a":[1,]}',
  ];
  for (const [name, parse] of parsers) {
    it.each(BAD)(`${name}: %j`, (text) => {
      expect(() => JSON.parse(text)).toThrow(SyntaxError);
      expect(() => parse(text)).toThrow(SyntaxError);
    });
  }
});

describe('the exact parser refuses and accepts exactly what JSON.parse does', () => {
  // Every text holds an integer-like member name, so parseJson reads it with the exact parser too.
  const verdict = (parse: (text: string) => unknown, text: string): string => {
    try {
      parse(text);
      return 'accepts';
    } catch (error) {
      return error instanceof SyntaxError ? 'refuses' : `throws ${String(error)}`;
    }
  };
  const same = (text: string): void => {
    const expected = verdict(JSON.parse, text);
    expect(verdict(parseJson, text), `parseJson ${JSON.stringify(text)}`).toBe(expected);
    expect(verdict(parseJsonExact, text), `parseJsonExact ${JSON.stringify(text)}`).toBe(expected);
    if (expected === 'accepts') expect(JSON.parse(stringifyJson(parseJson(text)))).toEqual(JSON.parse(text));
  };

  it.each([
    // objects: member name, colon, comma, end
    ['{"0":1 "a":2}', 'refuses'],
    ['{"0":1,"a":2,}', 'refuses'],
    ['{"0":1,,"a":2}', 'refuses'],
    ['{"0":1,a:2}', 'refuses'],
    ["{'0':1}", 'refuses'],
    ['{"0" 1}', 'refuses'],
    ['{"0"::1}', 'refuses'],
    ['{"0":1', 'refuses'],
    ['{"0":1]', 'refuses'],
    ['{,"0":1}', 'refuses'],
    ['{"0":}', 'refuses'],
    // lists
    ['{"0":[1 2]}', 'refuses'],
    ['{"0":[1,]}', 'refuses'],
    ['{"0":[,1]}', 'refuses'],
    ['{"0":[1}', 'refuses'],
    ['{"0":[}', 'refuses'],
    // texts
    ['{"0":"abc}', 'refuses'],
    ['{"0":"a\\tb"}', 'accepts'],
    ['{"0":"a\tb"}', 'refuses'],
    ['{"0":"a\\qb"}', 'refuses'],
    ['{"0":"a\\"}', 'refuses'],
    ['{"0":"\\u12g4"}', 'refuses'],
    ['{"0":"a\\\\"}', 'accepts'],
    ['{"0":"\\u0030"}', 'accepts'],
    // numbers
    ['{"0":-}', 'refuses'],
    ['{"0":01}', 'refuses'],
    ['{"0":1.}', 'refuses'],
    ['{"0":.5}', 'refuses'],
    ['{"0":1e}', 'refuses'],
    ['{"0":1e+}', 'refuses'],
    ['{"0":+1}', 'refuses'],
    ['{"0":-0.5e-7}', 'accepts'],
    ['{"0":12345678901234567890}', 'accepts'],
    ['{"0":0x10}', 'refuses'],
    // words
    ['{"0":tru}', 'refuses'],
    ['{"0":nul}', 'refuses'],
    ['{"0":fals}', 'refuses'],
    ['{"0":True}', 'refuses'],
    ['{"0":truex}', 'refuses'],
    ['{"0":undefined}', 'refuses'],
    // around the value
    ['{"0":1} x', 'refuses'],
    ['{"0":1}{}', 'refuses'],
    ['\u00a0{"0":1}', 'refuses'],
    ['\ufeff{"0":1}', 'refuses'],
    [' \t\r\n{ "0" : [ 1 , { "1" : null } ] , "a" : "" } \n', 'accepts'],
  ])('%j: JSON.parse %s it', (text, expected) => {
    expect(verdict(JSON.parse, text)).toBe(expected);
    same(text);
  });

  it('agrees on every one-character change of card-like texts (seeded)', () => {
    const bases = [
      '{"0":1,"name":"Zo\\u00eb","tags":["a","b"],"n":-1.5e3,"ok":true,"none":null,"2":{"10":[]}}',
      '[{"1":"x"},12345678901234567,{"a":{"0":false}},[],{}]',
    ];
    const alphabet = ' ,:{}[]"0129.-+eE\\tnulfasr\n';
    let seed = 7;
    const next = (n: number): number => {
      seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
      return (seed >>> 8) % n;
    };
    for (const base of bases) {
      same(base);
      for (let k = 0; k < 600; k++) {
        const at = next(base.length + 1);
        const c = alphabet[next(alphabet.length)];
        const change = next(3);
        const text =
          change === 0
            ? base.slice(0, at) + base.slice(at + 1) // delete
            : change === 1
              ? base.slice(0, at) + c + base.slice(at) // insert
              : base.slice(0, at) + c + base.slice(at + 1); // replace
        same(text);
      }
    }
  });
});

describe('member order with integer-like names', () => {
  it.each([
    ['{"b":1,"2":2,"a":3,"1":4}', ['b', '2', 'a', '1']],
    ['{"name":"x","0":"zero"}', ['name', '0']],
    ['{"10":1,"9":2}', ['10', '9']],
    ['{"a":1,"1":2,"a":3}', ['a', '1']],
    ['{"\\u0032":"escaped two","a":1,"1":0}', ['2', 'a', '1']],
  ])('%s keeps its order', (text, names) => {
    const value = parseJson(text) as Obj;
    expect(memberNames(value)).toEqual(names);
    expect(stringifyJson(value)).toBe(JSON.stringify(JSON.parse(text), names));
  });

  it('keeps the values JSON.parse gives', () => {
    const value = parseJson('{"b":1,"2":2,"a":3,"1":4,"a":5}') as Obj;
    expect(Object.fromEntries(Object.entries(value))).toEqual({ 1: 4, 2: 2, a: 5, b: 1 });
    expect(Object.keys(value)).toEqual(['1', '2', 'b', 'a']);
  });

  it('writes the text back unchanged, compact and indented, at any depth', () => {
    const compact = '{"z":[{"b":1,"3":{"y":1,"0":2}},{"k":{"2":[],"1":{}}}],"5":"five","a":"A"}';
    expect(stringifyJson(parseJson(compact))).toBe(compact);
    const indented = JSON.stringify(JSON.parse(compact), null, 2).replace(
      /[\s\S]*/,
      [
        '{',
        '  "z": [',
        '    {',
        '      "b": 1,',
        '      "3": {',
        '        "y": 1,',
        '        "0": 2',
        '      }',
        '    },',
        '    {',
        '      "k": {',
        '        "2": [],',
        '        "1": {}',
        '      }',
        '    }',
        '  ],',
        '  "5": "five",',
        '  "a": "A"',
        '}',
      ].join('\n'),
    );
    expect(stringifyJson(parseJson(indented), 2)).toBe(indented);
  });

  it('gives no order list to objects whose order JS keeps anyway', () => {
    const value = parseJson('{"1":1,"2":2,"a":3,"inner":{"0":0,"x":1}}') as Obj;
    expect(Object.getOwnPropertySymbols(value)).toEqual([]);
    expect(Object.getOwnPropertySymbols(value.inner)).toEqual([]);
    expect(value).toStrictEqual({ 1: 1, 2: 2, a: 3, inner: { 0: 0, x: 1 } });
  });

  it('hides the order list from keys, entries, for-in and JSON.stringify', () => {
    const value = parseJson('{"a":1,"1":2}') as Obj;
    expect(Object.keys(value)).toEqual(['1', 'a']);
    const seen: string[] = [];
    for (const key in value) seen.push(key);
    expect(seen).toEqual(['1', 'a']);
    expect(JSON.stringify(value)).toBe('{"1":2,"a":1}');
    expect(Object.isFrozen(value[MEMBER_ORDER as unknown as string])).toBe(true);
  });

  it('carries the order through object spread and rest; added members go last, removed ones are skipped', () => {
    const value = parseJson('{"b":1,"2":2,"a":3}') as Obj;
    expect(stringifyJson({ ...value })).toBe('{"b":1,"2":2,"a":3}');
    expect(stringifyJson({ ...value, a: 4, c: 5, 1: 6 })).toBe('{"b":1,"2":2,"a":4,"1":6,"c":5}');
    const { b: _dropped, ...rest } = value;
    expect(stringifyJson(rest)).toBe('{"2":2,"a":3}');
    expect(stringifyJson(Object.assign({}, value))).toBe('{"b":1,"2":2,"a":3}');
  });

  it('ignores an order list that is not a list of names', () => {
    const value = { a: 1, 1: 2, [MEMBER_ORDER]: 'nonsense' };
    expect(stringifyJson(value)).toBe('{"1":2,"a":1}');
    expect(memberNames({ a: 1, 1: 2, [MEMBER_ORDER]: ['a', 7, 'gone', 'a'] })).toEqual(['a', '1']);
  });
});

describe('big and unusual numbers', () => {
  it.each([
    ['9007199254740993', '9007199254740993'],
    ['-9007199254740993', '-9007199254740993'],
    ['9007199254740992', '9007199254740992'],
    ['12345678901234567890', '12345678901234567890'],
    ['100000000000000000000000000000', '100000000000000000000000000000'],
    ['1e400', '1e400'],
    ['-1E+999', '-1E+999'],
  ])('%s is kept as its literal', (literal, written) => {
    for (const text of [literal, `[${literal}]`, `{"n":${literal}}`, `{"a":{"b":[1, ${literal}]}}`]) {
      const value = parseJson(text);
      expect(stringifyJson(value)).toBe(text.replace(' ', ''));
    }
    const n = parseJson(`[${literal}]`) as JsonValue[];
    expect(isRawNumber(n[0])).toBe(true);
    expect((n[0] as RawNumber).raw).toBe(written);
    expect(jsonNumber(n[0])).toBe(Number(literal));
  });

  it.each([
    ['9007199254740991', 9007199254740991],
    ['1234567890123456.5', 1234567890123456.5],
    ['12345678901234567890.5', 12345678901234567000],
    ['1e300', 1e300],
    ['-0', -0],
  ])('%s is read by value', (literal, expected) => {
    const value = (parseJson(`{"n": ${literal}}`) as Obj).n;
    expect(typeof value).toBe('number');
    expect(Object.is(value, expected)).toBe(true);
  });

  it('writes 2^53 + 1 back with all its digits, through an edit', () => {
    const book = parseJson('{"entries":[{"id":9007199254740993,"name":"a"}]}') as Obj;
    const entries = book.entries as Obj[];
    const edited = { ...book, entries: [{ ...entries[0], name: 'b' }] };
    expect(stringifyJson(edited)).toBe('{"entries":[{"id":9007199254740993,"name":"b"}]}');
    expect(stringifyJson(edited, 2)).toContain('"id": 9007199254740993,');
  });

  it('RawNumber accepts only number literals', () => {
    expect(new RawNumber('-1.5e3').raw).toBe('-1.5e3');
    expect(Number(new RawNumber('42'))).toBe(42);
    expect(String(new RawNumber('42'))).toBe('42');
    expect(JSON.stringify({ n: new RawNumber('42') })).toBe('{"n":42}');
    for (const bad of ['', 'x', '01', '1.', ' 1', '1 ', 'NaN', '"1"']) expect(() => new RawNumber(bad)).toThrow(SyntaxError);
  });

  it('isJsonObject is false for raw numbers, lists and null', () => {
    expect(isJsonObject(new RawNumber('1'))).toBe(false);
    expect(isJsonObject([])).toBe(false);
    expect(isJsonObject(null)).toBe(false);
    expect(isJsonObject({})).toBe(true);
  });

  it.each([
    [1e21, '1000000000000000000000'],
    [-1e21, '-1000000000000000000000'],
    [1.5e300, '15' + '0'.repeat(299)],
    [2 ** 70, '1180591620717411300000'],
    [1.2345678901234569e23, '123456789012345690000000'],
  ])('writes the whole number %s in plain digits that read back to it', (n, digits) => {
    expect(stringifyJson(n)).toBe(digits);
    expect(stringifyJson({ a: [n] }, 2)).toBe(`{\n  "a": [\n    ${digits}\n  ]\n}`);
    expect(Number(digits)).toBe(n);
    expect(parseJson(`{"n":${n}}`)).toEqual({ n }); // "1e+21" is read by value
  });

  it('writes a bigint as its digits', () => {
    expect(stringifyJson({ n: 2n ** 64n })).toBe('{"n":18446744073709551616}');
  });
});

describe('__proto__ members', () => {
  it.each([
    '{"__proto__":{"x":1},"a":1}',
    '{"__proto__":{"x":1},"1":1,"a":2}',
    '{"a":2,"1":1,"__proto__":[1,2]}',
    '{"__proto__":null,"__proto__":{"y":2}}',
  ])('%s becomes an own data member, as with JSON.parse', (text) => {
    for (const [, parse] of parsers) {
      const value = parse(text) as Obj;
      expect(Object.getPrototypeOf(value)).toBe(Object.prototype);
      expect(Object.prototype.hasOwnProperty.call(value, '__proto__')).toBe(true);
      expect(value.__proto__).toStrictEqual((JSON.parse(text) as Obj).__proto__);
      expect((value as { x?: unknown }).x).toBeUndefined();
      expect(stringifyJson(value)).toBe(
        text.includes('"__proto__":null,"__proto__"') ? '{"__proto__":{"y":2}}' : text,
      );
    }
  });
});

describe('stringifyJson escaping equals JSON.stringify', () => {
  const every: string[] = [];
  for (let c = 0; c < 0x10000; c++) every.push(String.fromCharCode(c));
  const allUnits = every.join('');

  it('for every UTF-16 code unit, lone surrogates included, as a value and as a name', () => {
    expect(stringifyJson(allUnits)).toBe(JSON.stringify(allUnits));
    const obj: Obj = {};
    for (let c = 0; c < 0x800; c++) obj[String.fromCharCode(c) + 'k'] = String.fromCharCode(c);
    expect(stringifyJson(obj)).toBe(JSON.stringify(obj));
    expect(stringifyJson(obj, 2)).toBe(JSON.stringify(obj, null, 2));
  });

  it('control characters are lower-case \\u00xx, the short escapes where JSON has them', () => {
    expect(stringifyJson('\u0001\u001f\b\f\n\r\t"\\/é😀\u2028')).toBe('"\\u0001\\u001f\\b\\f\\n\\r\\t\\"\\\\/é😀\u2028"');
  });

  it('reads back every code unit through the exact parser', () => {
    const text = stringifyJson({ 1: allUnits, a: 'x' });
    expect((parseJsonExact(text) as Obj)[1]).toBe(allUnits);
  });
});

describe('stringifyJson layout equals JSON.stringify for ordinary values', () => {
  const values: [string, unknown][] = [
    ['null', null],
    ['a text', 'a'],
    ['numbers', [0, -0, 1, -1.5, 1e20, 9.99e20, 1e-7, 1.5e-300, 123456789.123, Number.MAX_SAFE_INTEGER, NaN, Infinity, -Infinity]],
    ['booleans', [true, false]],
    ['empty containers', { a: {}, b: [], c: [[]], d: [{}] }],
    ['nested', { a: 1, b: { c: [1, { d: [true, null, 'x'] }], e: {} }, f: [[1, 2], [3]] }],
    ['a card-like value', { spec: 'chara_card_v2', spec_version: '2.0', data: { name: 'Ann', tags: ['a', 'b'], extensions: { x: { y: [] } } } }],
    ['integer keys created in code', { b: 1, 2: 2, a: 3 }],
    ['undefined, functions and symbols', { a: undefined, b: () => 1, c: Symbol('s'), d: [undefined, () => 1, Symbol('t')], e: 1 }],
    ['only skipped members', { a: undefined }],
    ['toJSON and dates', { d: new Date(0), t: { toJSON: (key: string) => `key:${key}` }, l: [{ toJSON: () => undefined }] }],
    ['boxed primitives', [Object(1), Object('s'), Object(false)]],
    ['a sparse list', [1, , 3]],
    ['a deep list', JSON.parse('['.repeat(200) + ']'.repeat(200))],
  ];

  it.each(values)('%s, compact', (_label, value) => {
    expect(stringifyJson(value)).toBe(JSON.stringify(value));
  });

  it.each(values)('%s, indent 2', (_label, value) => {
    expect(stringifyJson(value, 2)).toBe(JSON.stringify(value, null, 2));
  });

  it.each(values)('%s, indent 4', (_label, value) => {
    expect(stringifyJson(value, 4)).toBe(JSON.stringify(value, null, 4));
  });

  it('matches JSON.stringify layout around special parts at any depth', () => {
    const shape = (n: unknown): unknown => ({ a: [1, { b: n, c: { d: [{}, []], e: 'x' } }, []], f: {}, g: { h: { i: n } } });
    const value = shape(new RawNumber('12345678901234567890'));
    for (const indent of [0, 2, 3]) {
      expect(stringifyJson(value, indent)).toBe(JSON.stringify(shape(7), null, indent).replace(/\b7\b/g, '12345678901234567890'));
    }
  });

  it('treats a missing, zero or negative indent as compact', () => {
    const value = { a: [1, { b: 2 }] };
    for (const indent of [undefined, 0, -2, 0.5]) expect(stringifyJson(value, indent)).toBe('{"a":[1,{"b":2}]}');
  });

  it('writes "null" for a top-level value JSON.stringify does not write', () => {
    expect(stringifyJson(undefined)).toBe('null');
    expect(stringifyJson(() => 1)).toBe('null');
  });

  it('throws a TypeError on a cycle, in plain and special parts', () => {
    const a: Obj = { x: 1 };
    a.self = a;
    expect(() => stringifyJson(a)).toThrow(TypeError);
    const b: Obj = { n: new RawNumber('12345678901234567890'), list: [] };
    (b.list as unknown[]).push({ back: b });
    expect(() => stringifyJson(b)).toThrow(TypeError);
    const c = parseJson('{"a":1,"1":{}}') as Obj;
    const d = { ...c, 1: { c } };
    (d as Obj).loop = d;
    expect(() => stringifyJson(d, 2)).toThrow(TypeError);
  });

  it('writes a shared (not cyclic) part twice', () => {
    const shared = { n: new RawNumber('12345678901234567890') };
    expect(stringifyJson([shared, shared])).toBe('[{"n":12345678901234567890},{"n":12345678901234567890}]');
  });
});

describe('round trips of card-sized texts', () => {
  function bigCard(withExactParts: boolean): string {
    const entries = Array.from({ length: 400 }, (_, i) => ({
      keys: [`key ${i}`, 'ä "quoted"'],
      content: 'Line one\nLine two\t\u0001 😀 '.repeat(10),
      extensions: withExactParts ? { vendor: 'v', [String(i % 7)]: i } : { vendor: 'v' },
      enabled: i % 2 === 0,
      insertion_order: i,
      id: i,
      priority: 10,
    }));
    const base64 = Buffer.from(Array.from({ length: 200_000 }, (_, i) => (i * 31) & 255)).toString('base64');
    let text = JSON.stringify(
      { spec: 'chara_card_v3', spec_version: '3.0', data: { name: 'Big', assets: [{ type: 'icon', uri: `data:image/png;base64,${base64}`, name: 'main', ext: 'png' }], character_book: { entries } } },
      null,
      2,
    );
    if (withExactParts) text = text.replace('"priority": 10', '"priority": 123456789012345678901234567890');
    return text;
  }

  it.each([false, true])('exact parts %s: indented text comes back unchanged, and compact', (exact) => {
    const text = bigCard(exact);
    const value = parseJson(text);
    expect(stringifyJson(value, 2)).toBe(text);
    const compact = stringifyJson(value);
    expect(stringifyJson(parseJson(compact))).toBe(compact);
    expect(compact.length).toBeLessThan(text.length);
    if (!exact) expect(compact).toBe(JSON.stringify(JSON.parse(text)));
  });
});

describe('seeded random texts come back unchanged', () => {
  // A small deterministic generator (mulberry32), so a failure can be replayed.
  function random(seed: number): () => number {
    let a = seed;
    return () => {
      a = (a + 0x6d2b79f5) | 0;
      let t = Math.imul(a ^ (a >>> 15), 1 | a);
      t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
      return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
  }
  const NAMES = ['a', 'b', 'name', '0', '1', '2', '10', '4294967294', '4294967295', '01', '-1', '1.5', '', 'x y', '__proto__', 'é', '😀'];
  const TEXTS = ['', 'plain', 'q"uote', 'back\\slash', 'line\nbreak', '\u0007', 'é😀', '\ud800', '1', '{"a":1}'];
  const NUMBERS = ['0', '7', '-12', '1.5', '-0.001', '1e-7', '9007199254740991', '9007199254740993', '-123456789012345678901234567890', '-1.25e-7', '1.5e-300'];

  function text(next: () => number, depth: number): string {
    const pick = <T,>(list: readonly T[]): T => list[Math.floor(next() * list.length)];
    const kind = depth > 3 ? Math.floor(next() * 4) : Math.floor(next() * 6);
    switch (kind) {
      case 0:
        return JSON.stringify(pick(TEXTS));
      case 1:
        return pick(NUMBERS);
      case 2:
        return pick(['true', 'false', 'null']);
      case 3:
        return JSON.stringify(pick(TEXTS) + pick(TEXTS));
      case 4: {
        const n = Math.floor(next() * 4);
        return `[${Array.from({ length: n }, () => text(next, depth + 1)).join(',')}]`;
      }
      default: {
        const names = [...NAMES].sort(() => next() - 0.5).slice(0, Math.floor(next() * 6));
        return `{${names.map((name) => `${JSON.stringify(name)}:${text(next, depth + 1)}`).join(',')}}`;
      }
    }
  }

  it.each(Array.from({ length: 40 }, (_, i) => i + 1))('seed %s', (seed) => {
    const next = random(seed);
    for (let k = 0; k < 25; k++) {
      const compact = text(next, 0);
      const value = parseJson(compact);
      expect(stringifyJson(value)).toBe(compact);
      expect(stringifyJson(parseJsonExact(compact))).toBe(compact);
      const indented = stringifyJson(value, 2);
      expect(stringifyJson(parseJson(indented), 2)).toBe(indented);
      expect(stringifyJson(parseJson(indented))).toBe(compact);
    }
  });
});
