import { afterEach, describe, expect, it, vi } from 'vitest';
import { createEmptyCard } from '../model/card';
import { parseJson } from '../model/json';
import { AUTOSAVE_STORAGE_KEY, clearAutosave, flushWhenHidden, loadAutosave, writeAutosave } from './autosave';

afterEach(() => {
  vi.restoreAllMocks();
});

describe('writeAutosave', () => {
  it('stores compact JSON in member order with savedAt added last', () => {
    const card = { ...createEmptyCard(), name: 'Mira' };
    const saved = writeAutosave(
      { cardData: card, version: 'v2', imageData: 'data:image/png;base64,AAAA', loadedCardId: '17' },
      () => 1_700_000_000_123,
    );
    const text = localStorage.getItem(AUTOSAVE_STORAGE_KEY) ?? '';
    expect(text).not.toMatch(/\n| {2}/);
    expect(Object.keys(JSON.parse(text))).toEqual(['cardData', 'version', 'imageData', 'loadedCardId', 'savedAt']);
    expect(JSON.parse(text)).toEqual({
      cardData: card,
      version: 'v2',
      imageData: 'data:image/png;base64,AAAA',
      loadedCardId: '17',
      savedAt: 1_700_000_000_123,
    });
    expect(saved?.savedAt).toBe(1_700_000_000_123);
  });

  it('keeps members carried as found exactly, integer-like names and big numbers included', () => {
    const stored =
      '{"cardData":{"name":"A","extensions":{"b":1,"2":2,"big":12345678901234567890}},' +
      '"version":"v1","imageData":null,"loadedCardId":null,"savedAt":5}';
    localStorage.setItem(AUTOSAVE_STORAGE_KEY, stored);
    const loaded = loadAutosave() as { cardData: ReturnType<typeof createEmptyCard> };
    writeAutosave({ cardData: loaded.cardData, version: 'v1', imageData: null, loadedCardId: null }, () => 5);
    expect(localStorage.getItem(AUTOSAVE_STORAGE_KEY)).toBe(stored);
  });

  it('reports a refused write instead of a saved record, and logs it', () => {
    localStorage.setItem(AUTOSAVE_STORAGE_KEY, 'previous');
    const quota = new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw quota;
    });
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const saved = writeAutosave({ cardData: createEmptyCard(), version: 'v1', imageData: null, loadedCardId: null });
    expect(saved).toBeUndefined();
    expect(log).toHaveBeenCalledWith('Error saving to localStorage:', quota);
    vi.mocked(Storage.prototype.setItem).mockRestore();
    expect(localStorage.getItem(AUTOSAVE_STORAGE_KEY)).toBe('previous');
  });
});

describe('loadAutosave', () => {
  it.each([
    ['nothing stored', null],
    ['the empty text', ''],
  ])('gives none for %s', (_case, stored) => {
    if (stored !== null) localStorage.setItem(AUTOSAVE_STORAGE_KEY, stored);
    expect(loadAutosave()).toBeUndefined();
  });

  it('returns the parsed value unchecked', () => {
    localStorage.setItem(AUTOSAVE_STORAGE_KEY, '[1,"two",null]');
    expect(loadAutosave()).toEqual([1, 'two', null]);
  });

  it('logs malformed JSON and gives none', () => {
    localStorage.setItem(AUTOSAVE_STORAGE_KEY, '{"cardData":');
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(loadAutosave()).toBeUndefined();
    expect(log).toHaveBeenCalledWith('Error loading from localStorage:', expect.any(SyntaxError));
  });

  it('round-trips what writeAutosave stored', () => {
    const card = { ...createEmptyCard(), tags: ['a', 'b'], character_book: { extensions: {}, entries: [] } };
    writeAutosave({ cardData: card, version: 'v3', imageData: null, loadedCardId: null }, () => 9);
    expect(loadAutosave()).toEqual(parseJson(localStorage.getItem(AUTOSAVE_STORAGE_KEY) ?? ''));
    expect((loadAutosave() as { cardData: unknown }).cardData).toEqual(card);
  });
});

describe('clearAutosave', () => {
  it('removes the record and only that', () => {
    localStorage.setItem(AUTOSAVE_STORAGE_KEY, '{}');
    localStorage.setItem('quorvel-editor-settings', '{}');
    clearAutosave();
    expect(localStorage.getItem(AUTOSAVE_STORAGE_KEY)).toBeNull();
    expect(localStorage.getItem('quorvel-editor-settings')).toBe('{}');
  });

  it('logs a refused removal', () => {
    const refused = new Error('denied');
    vi.spyOn(Storage.prototype, 'removeItem').mockImplementation(() => {
      throw refused;
    });
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(() => clearAutosave()).not.toThrow();
    expect(log).toHaveBeenCalledWith('Error clearing localStorage:', refused);
  });
});

describe('flushWhenHidden', () => {
  const visibility = (state: DocumentVisibilityState): void => {
    vi.spyOn(document, 'visibilityState', 'get').mockReturnValue(state);
    document.dispatchEvent(new Event('visibilitychange'));
  };
  it.each([
    ['pagehide', () => window.dispatchEvent(new Event('pagehide')), 1],
    ['visibilitychange to hidden', () => visibility('hidden'), 1],
    ['visibilitychange to visible', () => visibility('visible'), 0],
    ['an unrelated event', () => window.dispatchEvent(new Event('blur')), 0],
  ])('%s flushes %i time(s), and nothing after it stops listening', (_name, fire, times) => {
    const flush = vi.fn();
    const stop = flushWhenHidden(window, flush);
    fire();
    expect(flush).toHaveBeenCalledTimes(times);
    stop();
    fire();
    expect(flush).toHaveBeenCalledTimes(times);
  });
});
