import { describe, expect, it } from 'vitest';
import { parseJson } from '../model/json';
import { exportFileName, importedCard, importKind, isCardJson, NotACardError } from './cardImport';

describe('which JSON values are cards', () => {
  it.each([
    ['the editor bio export', '{"format":"quorvel-bio","version":1,"exportedAt":"2030-01-01T00:00:00Z","bio":"<p>x</p>"}', false],
    ['a list', '[{"name":"Mira"}]', false],
    ['a number', '42', false],
    ['a text', '"Mira"', false],
    ['null', 'null', false],
    ['an empty object', '{}', false],
    ['an object of other members', '{"title":"Mira","tags":["elf"]}', false],
    ['a V1 card', '{"name":"Mira"}', true],
    ['a card with only a first message', '{"first_mes":"Hi"}', true],
    ['a V2 card', '{"spec":"chara_card_v2","spec_version":"2.0","data":{"name":"Mira"}}', true],
    ['a data object alone', '{"data":{"system_prompt":"x"}}', true],
    ['an empty name', '{"name":""}', true],
  ])('%s: %s', (_label, text, expected) => {
    expect(isCardJson(parseJson(text))).toBe(expected);
  });

  it('refuses what is no card and reads a card as the model normalises it', () => {
    expect(() => importedCard(parseJson('{"format":"quorvel-bio","bio":"x"}'))).toThrow(NotACardError);
    expect(() => importedCard(parseJson('[]'))).toThrow(NotACardError);
    expect(importedCard(parseJson('{"name":"Mira","description":"d"}'))).toMatchObject({ name: 'Mira', description: 'd' });
    // A V2 card without its data object still fails as normalisation fails.
    expect(() => importedCard(parseJson('{"spec":"chara_card_v2"}'))).toThrow(/no data object/);
  });
});

describe('how a picked file is taken', () => {
  it.each([
    ['card.json', 'application/json', 'json'],
    ['card.json', '', 'json'],
    ['portrait.png.json', 'image/png', 'json'],
    ['card.JSON', 'application/json', 'unsupported'],
    ['portrait.png', 'image/png', 'image'],
    ['photo.jpg', 'image/jpeg', 'image'],
    ['notes.txt', 'text/plain', 'unsupported'],
  ])('%s declared %j is %s', (name, type, kind) => {
    expect(importKind({ name, type })).toBe(kind);
  });
});

describe('export file names', () => {
  it.each([
    ['Mira', '.png', 'Mira.png'],
    ['', '.json', 'character.json'],
    ['  a/b:c?  ', '.json', 'abc.json'],
    ['???', '.png', 'character.png'],
    [42, '.png', '42.png'],
    [Number.NaN, '.json', 'character.json'],
    [['Mira'], '.json', 'character.json'],
    [{ first: 'Mira' }, '.png', 'character.png'],
    [null, '.png', 'character.png'],
    [undefined, '.json', 'character.json'],
  ] as const)('a name %j gives %s', (name, extension, expected) => {
    expect(exportFileName(name, extension)).toBe(expected);
  });
});
