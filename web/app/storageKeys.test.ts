// The local-storage keys are part of every user's stored data: renaming one would silently lose
// what users have saved. Each owner's load and save go through exactly these names.
import { afterEach, describe, expect, it } from 'vitest';
import { createEmptyCard } from '../model/card';
import { loadAutosave, writeAutosave } from './autosave';
import { DEFAULT_SETTINGS, loadSettings, saveSettings } from '../settings/settings';

afterEach(() => localStorage.clear());

describe('local-storage keys', () => {
  it.each([
    [
      'character-card-editor-state',
      () => writeAutosave({ cardData: { ...createEmptyCard(), name: 'Kept' }, version: 'v2', imageData: null, loadedCardId: null }),
      () => (loadAutosave() as { cardData: { name: string } } | undefined)?.cardData.name,
      'Kept',
    ],
    [
      'quorvel-editor-settings',
      () => saveSettings({ ...DEFAULT_SETTINGS, theme: 'christmas' }),
      () => loadSettings().theme,
      'christmas',
    ],
  ])('%s holds what its owner saves and is where its owner loads from', (key, save, load, expected) => {
    save();
    expect(Object.keys(localStorage)).toEqual([key]);
    const stored = localStorage.getItem(key)!;
    localStorage.clear();
    expect(load()).not.toBe(expected);
    localStorage.setItem(key, stored);
    expect(load()).toBe(expected);
  });
});
