import { afterEach, describe, expect, it, vi } from 'vitest';
import { createBuilderSection } from './builder';
import { BUILDER_STATE_KEY, DEFAULT_BUILDER_STATE, loadBuilderState, saveBuilderState } from './builderState';

afterEach(() => vi.restoreAllMocks());

function loadFrom(stored: string): ReturnType<typeof loadBuilderState> {
  localStorage.setItem(BUILDER_STATE_KEY, stored);
  return loadBuilderState();
}

describe('loadBuilderState', () => {
  it.each([
    ['nothing stored', null],
    ['an empty entry', ''],
    ['an object without sections', '{}'],
    ['a number', '5'],
    ['a list', '[1,2]'],
    ['sections not a list', '{"sections":{"id":"a","title":"b"},"themeId":7}'],
  ])('gives no sections and "midnight" for %s', (_name, stored) => {
    if (stored !== null) localStorage.setItem(BUILDER_STATE_KEY, stored);
    expect(loadBuilderState()).toEqual(DEFAULT_BUILDER_STATE);
  });

  it.each([
    ['text that is not JSON', '{"sections":'],
    ['null', 'null'],
  ])('logs and gives the default state for %s', (_name, stored) => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(loadFrom(stored)).toEqual(DEFAULT_BUILDER_STATE);
    expect(log).toHaveBeenCalledWith('Error loading builder state:', expect.anything());
  });

  it('logs and gives the default state when storage is unavailable', () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    expect(loadBuilderState()).toEqual(DEFAULT_BUILDER_STATE);
    expect(log).toHaveBeenCalledWith('Error loading builder state:', expect.any(DOMException));
  });

  it.each([
    ['dossier', 'dossier'],
    ['terminal', 'terminal'],
    ['neon', 'midnight'],
    [['dossier'], 'midnight'],
  ])('takes the stored theme %j as %j', (themeId, expected) => {
    expect(loadFrom(JSON.stringify({ sections: [], themeId })).themeId).toBe(expected);
  });

  it('keeps the entries with a text id and title, repairing images and divider, in order', () => {
    const state = loadFrom(
      JSON.stringify({
        sections: [
          null,
          false,
          'text',
          { id: 'no-title' },
          { id: 5, title: 'number id' },
          { title: 'A', id: 'a', images: 'x', divider: 'yes', reveal: 'blur', extra: { k: 1 } },
          { id: 'b', title: 'B', body: 'body', images: ['u', 3], divider: 0, riskyCss: 'color:red' },
        ],
        themeId: 'dossier',
      }),
    );
    expect(state.sections).toEqual([
      { id: 'a', title: 'A', body: '', images: [], divider: true, reveal: 'blur', extra: { k: 1 } },
      { id: 'b', title: 'B', body: 'body', images: ['u', 3], divider: false, riskyCss: 'color:red' },
    ]);
    expect(Object.keys(state.sections[0])).toEqual(['id', 'title', 'body', 'images', 'divider', 'reveal', 'extra']);
  });

  it.each([
    [true, true],
    [1, true],
    ['yes', true],
    [false, false],
    [0, false],
    ['', false],
    [null, false],
    [undefined, false],
  ])('reads a stored divider %j as %j', (divider, expected) => {
    expect(loadFrom(JSON.stringify({ sections: [{ id: 'a', title: 'A', divider }] })).sections[0].divider).toBe(expected);
  });

  it('gives a section whose id repeats an earlier one an id of its own', () => {
    const state = loadFrom(JSON.stringify({ sections: [{ id: 'a', title: '1' }, { id: 'a', title: '2' }] }));
    expect(state.sections.map((s) => s.title)).toEqual(['1', '2']);
    expect(state.sections[0].id).toBe('a');
    expect(state.sections[1].id).toMatch(/^section-\d+-\d+$/);
  });
});

describe('saveBuilderState', () => {
  it('writes compact JSON, each section in its member order, absent members left out', () => {
    const sections = [
      createBuilderSection({ id: 'a', title: 'A', riskyCss: 'color:red', reveal: 'details' }),
      createBuilderSection({ id: 'b', title: 'B' }),
    ];
    saveBuilderState({ sections, themeId: 'terminal' });
    expect(localStorage.getItem(BUILDER_STATE_KEY)).toBe(
      '{"sections":[{"id":"a","title":"A","body":"","images":[],"divider":false,"riskyCss":"color:red","reveal":"details"},' +
        '{"id":"b","title":"B","body":"","images":[],"divider":false}],"themeId":"terminal"}',
    );
    expect(loadBuilderState()).toEqual({ sections, themeId: 'terminal' });
  });

  it('logs a refused write and goes on', () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    expect(() => saveBuilderState(DEFAULT_BUILDER_STATE)).not.toThrow();
    expect(log).toHaveBeenCalledWith('Error saving builder state:', expect.any(DOMException));
  });
});
