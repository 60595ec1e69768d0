import { describe, expect, it } from 'vitest';
import { createEmptyCard, type CardRecord } from '../model/card';
import { completeStoredCard, readStoredState } from './storedCard';

const empty = createEmptyCard();

describe('completeStoredCard', () => {
  it('gives back a well-formed stored card unchanged, member order included', () => {
    const stored: CardRecord = {
      ...createEmptyCard(),
      name: 'Mira',
      tags: ['elf'],
      assets: [{ type: 'background', uri: 'https://x/y.png', name: 'bg', ext: 'png' }],
      character_book: { extensions: {}, entries: [] },
      creation_date: 1_700_000_000,
    };
    const card = completeStoredCard(stored);
    expect(card).toEqual(stored);
    expect(Object.keys(card)).toEqual(Object.keys(stored));
  });

  it.each([null, 7, 'card', true, [1, 2], undefined])('makes an empty record from %j', (stored) => {
    expect(completeStoredCard(stored)).toEqual(empty);
  });

  it('completes missing members from the empty record and keeps what it has', () => {
    const card = completeStoredCard({ name: 'Old', first_mes: 'Hi', talkativeness: '0.5' });
    expect(card).toEqual({ ...empty, name: 'Old', first_mes: 'Hi', talkativeness: '0.5' });
    // Named members first in record order, then the stored extras.
    expect(Object.keys(card)).toEqual([...Object.keys(empty), 'talkativeness']);
  });

  // Present members stay as stored until the user edits them: a reload must not change the export.
  it.each<[string, Record<string, unknown>]>([
    ['null members', { name: null, tags: null, extensions: null, assets: null }],
    ['numbers and booleans where text belongs', { name: 42, creator: false }],
    ['a list or object where text belongs', { description: ['x'], scenario: { a: 1 } }],
    ['a text where a list belongs', { alternate_greetings: 'one', tags: 'fantasy', source: '' }],
    ['lists holding other values than text', { tags: ['x', 3, null, { a: 1 }], group_only_greetings: [[1]] }],
    ['an object member given as a list or text', { extensions: [1], creator_notes_multilingual: 'x' }],
    ['assets that are no records or hold other values', { assets: ['x', { type: 'emotion', uri: 7, extra: true }] }],
  ])('keeps %s as stored and fills in the missing members', (_case, stored) => {
    const card = completeStoredCard(stored);
    expect(card).toEqual({ ...empty, ...stored });
    for (const member of Object.keys(stored)) expect(card[member as keyof CardRecord]).toBe(stored[member]);
  });

  it('carries the lorebook, the dates and unknown members as found', () => {
    const book = { name: 'Lore', entries: 'not a list', quirk: 1 };
    const card = completeStoredCard({ character_book: book, creation_date: 'yesterday', modification_date: null });
    expect(card.character_book).toBe(book);
    expect(card).toMatchObject({ creation_date: 'yesterday', modification_date: null });
  });

  it('never shares lists of the defaults between two completed cards', () => {
    const a = completeStoredCard({});
    const b = completeStoredCard({});
    expect(a.tags).not.toBe(b.tags);
  });
});

describe('readStoredState', () => {
  it('reads card, portrait, loaded id and time, and ignores the stored layout', () => {
    const state = readStoredState({
      cardData: { ...empty, name: 'Mira' },
      version: 'v3',
      imageData: 'data:image/png;base64,AAAA',
      loadedCardId: '1700000000000',
      savedAt: 1_700_000_000_500,
    });
    expect(state).toEqual({
      card: { ...empty, name: 'Mira' },
      imageData: 'data:image/png;base64,AAAA',
      loadedCardId: '1700000000000',
      savedAt: 1_700_000_000_500,
    });
  });

  it.each([null, 'text', 3, [1]])('counts %j as no record', (stored) => {
    expect(readStoredState(stored)).toBeUndefined();
  });

  it.each<[string, Record<string, unknown>]>([
    ['empty members', { imageData: '', loadedCardId: '', savedAt: undefined }],
    ['null members', { cardData: null, imageData: null, loadedCardId: null, savedAt: null }],
    ['members of other shapes', { cardData: 'x', imageData: 5, loadedCardId: 12, savedAt: '2024' }],
  ])('treats %s as none', (_case, stored) => {
    expect(readStoredState(stored)).toEqual({ card: empty, imageData: null, loadedCardId: null, savedAt: null });
  });
});
