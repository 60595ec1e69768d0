import { describe, expect, it } from 'vitest';
import { createEmptyCard, type CardLayout } from '../model/card';
import { DEFAULT_SETTINGS, type Settings } from '../settings/settings';
import {
  editorMode,
  effectiveLayout,
  initialEditingLayout,
  isMenuBarPinned,
  mergeCard,
  settingsForApply,
  stickyOffset,
} from './editorState';

const settings = (patch: Partial<Settings>): Settings => ({ ...DEFAULT_SETTINGS, ...patch });

describe('editing layout under the format lock', () => {
  it.each<[boolean, CardLayout, CardLayout]>([
    [false, 'v3', 'v1'],
    [false, 'v1', 'v1'],
    [true, 'v2', 'v2'],
    [true, 'v1x', 'v1x'],
  ])('allowOtherFormats %s, stored %s: starts as %s', (allow, stored, expected) => {
    expect(initialEditingLayout(settings({ allowOtherFormats: allow, formatVersion: stored }))).toBe(expected);
  });

  it.each<[boolean, CardLayout, CardLayout]>([
    [false, 'v3', 'v1'],
    [false, 'v1x', 'v1'],
    [false, 'v1', 'v1'],
    [true, 'v3', 'v3'],
  ])('allowOtherFormats %s, requested %s: edits %s', (allow, requested, expected) => {
    expect(effectiveLayout(requested, settings({ allowOtherFormats: allow }))).toBe(expected);
  });

  it('stores V1 whenever other formats are locked, and leaves unlocked settings alone', () => {
    const locked = settings({ allowOtherFormats: false, formatVersion: 'v3', theme: 'custom' });
    expect(settingsForApply(locked)).toEqual({ ...locked, formatVersion: 'v1' });
    const unlocked = settings({ allowOtherFormats: true, formatVersion: 'v3' });
    expect(settingsForApply(unlocked)).toBe(unlocked);
  });
});

describe('derived view state', () => {
  it.each([
    [true, 'janitor'],
    [false, 'standard'],
  ])('janitorMode %s gives the editor mode %s', (janitorMode, mode) => {
    expect(editorMode({ janitorMode })).toBe(mode);
  });

  it.each([
    [true, false, true],
    [true, true, false],
    [false, false, false],
  ])('stickyMenuBar %s with the settings panel open %s: pinned %s', (sticky, open, pinned) => {
    expect(isMenuBarPinned({ stickyMenuBar: sticky }, open)).toBe(pinned);
  });

  it('keeps the image column 16 px below the pinned bar', () => {
    expect(stickyOffset(120.5)).toBe('136.5px');
  });
});

describe('mergeCard', () => {
  it('lays the partial over the card without touching the original', () => {
    const card = createEmptyCard();
    const next = mergeCard(card, { name: 'Mira', tags: ['elf'] });
    expect(next).toEqual({ ...card, name: 'Mira', tags: ['elf'] });
    expect(card.name).toBe('');
  });

  it('removes a member handed over as absent', () => {
    const card = { ...createEmptyCard(), character_book: { extensions: {}, entries: [] } };
    const next = mergeCard(card, { character_book: undefined });
    expect('character_book' in next).toBe(false);
    expect(Object.keys(next)).toEqual(Object.keys(createEmptyCard()));
  });
});
