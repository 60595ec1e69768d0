import { describe, expect, it } from 'vitest';
import type { CharacterBook } from '../model/card';
import { parseJson, stringifyJson } from '../model/json';
import { addEntry, deleteEntry, EntryRecordKeys, entryKeys, entryTitle, nextEntryId, replaceEntry } from './lorebook';

describe('numbering of new entries', () => {
  it.each([
    [[], 1],
    [[{ id: 1 }, { id: 2 }, { id: 5 }], 6],
    [[{ id: 5 }, { id: 2 }], 6],
    [[{ name: 'no id' }], 1],
    [[{ id: 'x' }, { id: 3 }], 4],
    [[{ id: '9' }], 1],
    [[{ id: 2.5 }], 1],
    [[{ id: -4 }], 1],
    [[{ id: null }, 'not an entry', 7], 1],
    [[{ id: 1e300 }, { id: 2 }], 3],
  ])('%j gives %i', (entries, next) => {
    expect(nextEntryId(entries)).toBe(next);
  });
});

describe('entry keys for view state', () => {
  const shared = { name: 'listed twice' };
  it.each<[string, unknown[], string[]]>([
    ['unique ids', [{ id: 1 }, { id: 2 }], ['id:1', 'id:2']],
    ['a repeated id', [{ id: 1 }, { id: 1 }, { id: 2 }], ['rec:0', 'rec:1', 'id:2']],
    ['one entry without id', [{ id: 1 }, { name: 'x' }, { id: 3 }], ['id:1', 'rec:0', 'id:3']],
    ['ids that are no numbers', [{ id: 'a' }, { id: 'b' }], ['rec:0', 'rec:1']],
    ['elements that are no entries', ['text', 5, { id: 4 }], ['at:0', 'at:1', 'id:4']],
    ['one record listed twice', [shared, shared], ['rec:0', 'at:1']],
  ])('%s', (_name, entries, keys) => {
    expect(entryKeys(entries, new EntryRecordKeys())).toEqual(keys);
  });

  it('keeps the key of an entry without id through its edits and the removal of others', () => {
    const records = new EntryRecordKeys();
    const book = { entries: [{ id: 1 }, { name: 'a' }, { name: 'b' }] } as unknown as CharacterBook;
    const before = entryKeys(book.entries, records);
    const edited = { name: 'b2' };
    records.carry(book.entries[2], edited);
    const after = deleteEntry(replaceEntry(book, 2, edited), 0);
    expect(entryKeys(after.entries, records)).toEqual([before[1], before[2]]);
  });

  it.each([
    ['the first of two', [{ id: 7 }, { id: 7 }], 0],
    ['the second of two', [{ id: 7 }, { id: 7 }], 1],
    ['one of three', [{ id: 7 }, { id: 7 }, { id: 7 }], 1],
  ])('keeps the keys of entries whose id repeats when %s goes', (_name, entries, gone) => {
    const records = new EntryRecordKeys();
    const book = { entries } as unknown as CharacterBook;
    const before = entryKeys(book.entries, records);
    expect(entryKeys(deleteEntry(book, gone).entries, records)).toEqual(before.filter((_k, i) => i !== gone));
  });

  it('gives a record its own key where another one already holds the key of its id', () => {
    const records = new EntryRecordKeys();
    const first = { id: 3 };
    expect(entryKeys([first], records)).toEqual(['id:3']);
    expect(entryKeys([first, { id: 3 }], records)).toEqual(['id:3', 'rec:0']);
  });
});

describe('entry titles', () => {
  it.each([
    [{ name: 'Castle', id: 3 }, 'Castle'],
    [{ name: '', id: 3 }, 'Entry 3'],
    [{ id: 'abc' }, 'Entry abc'],
    [{}, 'Entry 2'],
    ['not an entry', 'Entry 2'],
    [{ name: 7 }, '7'],
  ])('%j is %j', (entry, title) => {
    expect(entryTitle(entry, 1)).toBe(title);
  });
});

describe('entry list edits', () => {
  const book = (text: string): CharacterBook => parseJson(text) as unknown as CharacterBook;

  it('adds after the largest id, appending `entries` to a book that lacks it', () => {
    const added = addEntry(book('{"name":"B","extensions":{}}'));
    expect(stringifyJson(added)).toBe(
      '{"name":"B","extensions":{},"entries":[{"keys":[],"content":"","extensions":{},"enabled":true,' +
        '"insertion_order":1,"id":1,"name":"","priority":10,"position":"before_char"}]}',
    );
    const next = addEntry(book('{"entries":[{"id":4}],"x":1}'));
    expect(stringifyJson(next)).toMatch(/^\{"entries":\[\{"id":4\},\{.*"id":5,.*\}\],"x":1\}$/);
  });

  it('replaces and deletes by position, even where ids repeat', () => {
    const twins = book('{"entries":[{"id":1,"content":"a"},{"id":1,"content":"b"},{"id":1,"content":"c"}]}');
    expect(stringifyJson(replaceEntry(twins, 1, { id: 1, content: 'B' }))).toBe(
      '{"entries":[{"id":1,"content":"a"},{"id":1,"content":"B"},{"id":1,"content":"c"}]}',
    );
    expect(stringifyJson(deleteEntry(twins, 0))).toBe('{"entries":[{"id":1,"content":"b"},{"id":1,"content":"c"}]}');
  });

  it('replaces an `entries` that is no list', () => {
    expect(stringifyJson(addEntry(book('{"entries":"none"}')))).toMatch(/^\{"entries":\[\{"keys":\[\].*"id":1,/);
  });
});
