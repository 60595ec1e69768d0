import { afterEach, describe, expect, it, vi } from 'vitest';
import { loadBioTab, loadBioViewMode, saveBioTab, saveBioViewMode } from './bioViewState';

// The keys and the stored texts are named literally: they are what earlier runs left in storage.
const TAB_KEY = 'quorvel-bio-tab';
const VIEW_MODE_KEY = 'quorvel-bio-view-mode';

afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
});

describe('the stored tab and view mode', () => {
  it.each<[string | null, string]>([
    ['code', 'code'],
    ['builder', 'builder'],
    [null, 'code'],
    ['Builder', 'code'],
    ['"builder"', 'code'],
    [' builder', 'code'],
  ])('reads the tab %j as %j', (stored, tab) => {
    if (stored !== null) localStorage.setItem(TAB_KEY, stored);
    expect(loadBioTab()).toBe(tab);
  });

  it.each<[string | null, string]>([
    ['html', 'html'],
    ['preview', 'preview'],
    ['both', 'both'],
    [null, 'both'],
    ['', 'both'],
    ['HTML', 'both'],
    ['"preview"', 'both'],
  ])('reads the view mode %j as %j', (stored, viewMode) => {
    if (stored !== null) localStorage.setItem(VIEW_MODE_KEY, stored);
    expect(loadBioViewMode()).toBe(viewMode);
  });

  it('stores each choice as plain text under its own key', () => {
    saveBioTab('builder');
    saveBioViewMode('preview');
    expect({ ...localStorage }).toEqual({ [TAB_KEY]: 'builder', [VIEW_MODE_KEY]: 'preview' });
    expect([loadBioTab(), loadBioViewMode()]).toEqual(['builder', 'preview']);
  });

  it('falls back to the defaults when storage cannot be read, and ignores a refused write', () => {
    localStorage.setItem(TAB_KEY, 'builder');
    localStorage.setItem(VIEW_MODE_KEY, 'html');
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    expect(() => saveBioTab('code')).not.toThrow();
    expect(() => saveBioViewMode('both')).not.toThrow();
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    expect([loadBioTab(), loadBioViewMode()]).toEqual(['code', 'both']);
  });
});
