import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createEmptyCard } from '../model/card';
import {
  displayOrder,
  LIBRARY_MESSAGES,
  loadSavedCards,
  saveAsName,
  saveInto,
  storeSavedCards,
  type SavedCardRecord,
} from './savedCards';

// The keys are named literally: renaming one would silently lose every user's library.
const KEY = 'character-card-editor-saved-cards';
const UNREADABLE_KEY = 'character-card-editor-saved-cards-unreadable';

const record = (id: string, savedAt: number, name = `Card ${id}`): SavedCardRecord => ({
  id,
  name,
  cardData: { ...createEmptyCard(), name },
  version: 'v1',
  imageData: null,
  savedAt,
});

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => {
  vi.restoreAllMocks();
});

describe('reading the library', () => {
  it('reads a well-formed library as stored, portraits included, with nothing to report', () => {
    const cards = [record('1', 10), { ...record('2', 20), imageData: 'data:image/png;base64,iVBORw0KGgo=' }];
    localStorage.setItem(KEY, JSON.stringify(cards));
    expect(loadSavedCards()).toEqual({ cards, writable: true, problem: null });
    expect(localStorage.getItem(UNREADABLE_KEY)).toBeNull();
  });

  it.each([null, ''])('takes %j as an empty library', (stored) => {
    if (stored !== null) localStorage.setItem(KEY, stored);
    expect(loadSavedCards()).toEqual({ cards: [], writable: true, problem: null });
  });

  it('repairs records of other shapes, keeping what they hold', () => {
    localStorage.setItem(
      KEY,
      JSON.stringify([
        { id: 5, name: 7, cardData: { name: 'Mira', tags: 'elf' }, version: 'v9', imageData: 3, savedAt: 'today', extra: true },
        { id: 5, cardData: {} },
        { cardData: { name: 'Nameless' } },
      ]),
    );
    const { cards, writable, problem } = loadSavedCards();
    expect({ writable, problem }).toEqual({ writable: true, problem: null });
    expect(cards.map(({ id, name, version, imageData, savedAt }) => ({ id, name, version, imageData, savedAt }))).toEqual([
      { id: '5', name: '7', version: 'v1', imageData: null, savedAt: 0 },
      { id: 'restored-1', name: 'Unnamed Card', version: 'v1', imageData: null, savedAt: 0 },
      { id: 'restored-2', name: 'Unnamed Card', version: 'v1', imageData: null, savedAt: 0 },
    ]);
    // The card keeps what it holds as stored; only missing members are filled in.
    expect(cards[0].cardData).toMatchObject({ name: 'Mira', tags: 'elf', alternate_greetings: [] });
    expect((cards[0] as unknown as { extra: boolean }).extra).toBe(true);
  });

  it.each([
    ['bad JSON', '[{"id":"1",', []],
    ['an object', '{"cards":[]}', []],
    ['a number', '42', []],
    ['entries that are no records', '[null,"x",{"id":"1","name":"A","cardData":{},"version":"v1","imageData":null,"savedAt":1}]', ['A']],
    ['a record whose card is no object', '[{"id":"1","name":"A","cardData":"lost?","version":"v1","imageData":null,"savedAt":1}]', ['A']],
  ])('keeps the text of %s under a second key before anything is written', (_label, text, names) => {
    localStorage.setItem(KEY, text);
    const library = loadSavedCards();
    expect(library.cards.map((card) => card.name)).toEqual(names);
    expect(library).toMatchObject({ writable: true, problem: LIBRARY_MESSAGES.kept });
    expect(localStorage.getItem(UNREADABLE_KEY)).toBe(text);
    // A second start finds the same text already kept, keeps no second copy and may still write.
    expect(loadSavedCards()).toMatchObject({ writable: true, problem: LIBRARY_MESSAGES.kept });
    expect(Object.keys(localStorage).filter((key) => key.startsWith(UNREADABLE_KEY))).toEqual([UNREADABLE_KEY]);
  });

  it('keeps a different unreadable text beside an earlier one', () => {
    localStorage.setItem(UNREADABLE_KEY, 'older');
    localStorage.setItem(KEY, 'newer');
    loadSavedCards();
    const kept = Object.keys(localStorage).filter((key) => key.startsWith(`${UNREADABLE_KEY}-`));
    expect(kept.map((key) => localStorage.getItem(key))).toEqual(['newer']);
    expect(localStorage.getItem(UNREADABLE_KEY)).toBe('older');
  });

  it('refuses writes when the unreadable text cannot be kept aside or storage cannot be read', () => {
    localStorage.setItem(KEY, 'not json');
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    expect(loadSavedCards()).toEqual({ cards: [], writable: false, problem: LIBRARY_MESSAGES.locked });
    setItem.mockRestore();

    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    expect(loadSavedCards()).toEqual({ cards: [], writable: false, problem: LIBRARY_MESSAGES.locked });
    expect(console.error).toHaveBeenCalledWith('Error loading saved cards:', expect.any(DOMException));
  });
});

describe('writing the library', () => {
  it('writes compact JSON and says whether storage took it', () => {
    expect(storeSavedCards([record('1', 10)])).toBe(true);
    expect(localStorage.getItem(KEY)).toBe(JSON.stringify([record('1', 10)]));

    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    expect(storeSavedCards([])).toBe(false);
    expect(console.error).toHaveBeenCalledWith('Error saving cards:', expect.any(DOMException));
    expect(localStorage.getItem(KEY)).toBe(JSON.stringify([record('1', 10)]));
  });
});

describe('list rules', () => {
  it('lists newest first, ties in list order', () => {
    const cards = [record('a', 5), record('b', 9), record('c', 5), record('d', 1)];
    expect(displayOrder(cards).map((card) => card.id)).toEqual(['b', 'a', 'c', 'd']);
  });

  it.each([
    ['  Mira  ', 'Card', 'Mira'],
    ['   ', '  Card  ', '  Card  '],
    ['', '', 'Unnamed Card'],
    ['', 42, 'Unnamed Card'],
  ])('names a new record from %j and the card name %j: %j', (typed, cardName, expected) => {
    expect(saveAsName(typed, cardName)).toBe(expected);
  });

  it('saves into a record keeping its id, name and member order; an unknown id changes nothing', () => {
    const cards = [record('1', 10, 'First'), record('2', 20)];
    const copy = { cardData: { ...createEmptyCard(), name: 'Renamed' }, version: 'v3' as const, imageData: 'data:image/png;base64,AA' };
    const next = saveInto(cards, '1', copy, 99);
    expect(next?.[0]).toEqual({ id: '1', name: 'First', ...copy, savedAt: 99 });
    expect(Object.keys(next?.[0] ?? {})).toEqual(['id', 'name', 'cardData', 'version', 'imageData', 'savedAt']);
    expect(next?.[1]).toBe(cards[1]);
    expect(saveInto(cards, 'gone', copy, 99)).toBeUndefined();
  });
});
