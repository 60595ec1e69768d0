import { describe, expect, it } from 'vitest';
import { parseJson, stringifyJson } from '../model/json';
import { dateInputValue, readDateInput } from './dates';
import { getJanitorField, JANITOR_FIELD_MAP, savedAsHint } from './janitorFields';
import { asTextItems, leadingInteger, withMember, withoutMember } from './values';

describe('JanitorAI field map', () => {
  it('maps the six form keys in order', () => {
    expect(JANITOR_FIELD_MAP.map((f) => [f.ui, f.label, f.cardField])).toEqual([
      ['name', 'Name', 'name'],
      ['bio', 'Bio (HTML)', 'personality'],
      ['personality', 'Personality', 'description'],
      ['scenario', 'Scenario', 'scenario'],
      ['firstMessage', 'First Message', 'first_mes'],
      ['exampleMessages', 'Example Messages', 'mes_example'],
    ]);
    expect(getJanitorField('exampleMessages').placeholder).toBe('<START>\n{{user}}: Hello!\n{{char}}: Hi there!');
    expect(JANITOR_FIELD_MAP.filter((f) => f.placeholder.endsWith('...')).map((f) => f.ui)).toEqual(['bio', 'personality', 'scenario', 'firstMessage']);
  });

  it('finds a row by key and fails on any other key', () => {
    expect(getJanitorField('bio')).toMatchObject({ label: 'Bio (HTML)', cardField: 'personality' });
    expect(() => getJanitorField('nickname')).toThrow('Unknown JanitorAI field: nickname');
    expect(savedAsHint('first_mes')).toBe('(saved as card: first_mes)');
  });
});

describe('leadingInteger', () => {
  it.each([
    ['12', 12],
    ['12.9', 12],
    ['-3.7', -3],
    ['-3e2', -3],
    ['+4', 4],
    [' 7', 7],
    ['-0', 0],
    ['', undefined],
    ['-', undefined],
    ['e', undefined],
    ['.5', undefined],
  ])('%j gives %s', (text, value) => {
    expect(leadingInteger(text)).toBe(value);
  });
});

describe('asTextItems', () => {
  it.each([
    [['a', 'b'], ['a', 'b']],
    [['a', 5, true, null, { x: 1 }], ['a', '5', 'true', '', '{"x":1}']],
    ['solo', ['solo']],
    ['', []],
    [3, ['3']],
    [null, []],
    [undefined, []],
    [{ a: 'b' }, []],
  ])('%j shows as %j', (value, items) => {
    expect(asTextItems(value)).toEqual(items);
  });
});

describe('member order of edited records', () => {
  it('keeps present members in place and appends new ones, also for integer-like names', () => {
    const found = parseJson('{"z":1,"2":"two","entries":[]}') as object;
    const named = withMember(found, 'name', 'Book');
    const renamed = withMember(named, 'z', 9);
    expect(stringifyJson(renamed)).toBe('{"z":9,"2":"two","entries":[],"name":"Book"}');
    expect(stringifyJson(withoutMember(renamed, 'entries'))).toBe('{"z":9,"2":"two","name":"Book"}');
    expect(stringifyJson(found)).toBe('{"z":1,"2":"two","entries":[]}');
  });
});

describe('dates and the local date-time input', () => {
  const local = (y: number, mo: number, d: number, h: number, mi: number, s = 0): number =>
    Math.floor(new Date(y, mo - 1, d, h, mi, s).getTime() / 1000);

  it.each([
    [local(2024, 3, 9, 14, 5, 42), '2024-03-09T14:05'],
    [local(1999, 12, 31, 23, 59), '1999-12-31T23:59'],
    [0, ''],
    [undefined, ''],
    [Number.NaN, ''],
    [1e300, ''],
    ['1700000000', ''],
    [null, ''],
  ])('%s shows %j', (stored, text) => {
    expect(dateInputValue(stored)).toBe(text);
  });

  it('reads a shown value back to the same minute', () => {
    const stored = local(2031, 7, 1, 8, 30, 59);
    const edit = readDateInput(dateInputValue(stored));
    expect(edit).toEqual({ kind: 'set', seconds: local(2031, 7, 1, 8, 30) });
    expect(readDateInput('2031-07-01T08:31')).toEqual({ kind: 'set', seconds: local(2031, 7, 1, 8, 31) });
  });

  it.each([
    ['', { kind: 'clear' }],
    ['2024-12-31T23:59', { kind: 'set', seconds: local(2024, 12, 31, 23, 59) }],
    ['2024-01-31T23:00', { kind: 'set', seconds: local(2024, 1, 31, 23, 0) }],
    ['2024-12-01T00:00', { kind: 'set', seconds: local(2024, 12, 1, 0, 0) }],
    ['2024-12-32T00:00', { kind: 'ignore' }],
    ['2024-12-00T00:00', { kind: 'ignore' }],
    ['2024-00-10T00:00', { kind: 'ignore' }],
    ['2024-12-31T24:00', { kind: 'ignore' }],
    ['2024-12-31T23:60', { kind: 'ignore' }],
    ['20245-01-01T00:00', { kind: 'ignore' }],
    ['275760-09-13T00:00', { kind: 'ignore' }],
    ['0000-01-01T00:00', { kind: 'ignore' }],
    ['2024-13-01T00:00', { kind: 'ignore' }],
    ['garbage', { kind: 'ignore' }],
  ])('%j is %j', (text, edit) => {
    expect(readDateInput(text)).toEqual(edit);
  });

  it('reads years below 100 as written', () => {
    const edit = readDateInput('0042-01-02T03:04');
    expect(edit.kind).toBe('set');
    if (edit.kind === 'set') expect(new Date(edit.seconds * 1000).getFullYear()).toBe(42);
    expect(dateInputValue(edit.kind === 'set' ? edit.seconds : 0)).toBe('0042-01-02T03:04');
  });
});
