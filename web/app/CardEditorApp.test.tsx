import { act, fireEvent, render, screen } from '@testing-library/react';
import { StrictMode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createEmptyCard } from '../model/card';
import { DEFAULT_SETTINGS, SETTINGS_STORAGE_KEY, type Settings } from '../settings/settings';
import { AUTOSAVE_STORAGE_KEY } from './autosave';
import { CardEditorApp } from './CardEditorApp';
import type { CardSectionsProps } from './slots';

// Until the card sections are wired in, a one-field stand-in gives the tests something to type in.
vi.mock('./slots', async (importOriginal) => ({
  ...(await importOriginal<typeof import('./slots')>()),
  CardSections: ({ card, onChange }: CardSectionsProps) => (
    <input data-testid="name-input" value={card.name} onChange={(event) => onChange({ name: event.target.value })} />
  ),
}));

// jsdom has no canvas: the portrait panel's placeholder stays pending, as where a browser gives no
// drawing surface.
vi.mock('../cardfiles/images', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../cardfiles/images')>()),
  createPlaceholderImage: () => new Promise<Blob>(() => undefined),
}));

const originalSetItem = Storage.prototype.setItem;

function storeSettings(patch: Partial<Settings>): void {
  localStorage.setItem(SETTINGS_STORAGE_KEY, JSON.stringify({ ...DEFAULT_SETTINGS, ...patch }));
}

function autosaveWrites(): string[] {
  return vi
    .mocked(Storage.prototype.setItem)
    .mock.calls.filter(([key]) => key === AUTOSAVE_STORAGE_KEY)
    .map(([, value]) => value);
}

async function startEditor(): Promise<void> {
  vi.mocked(Storage.prototype.setItem).mockClear(); // count the editor's writes only
  render(
    <StrictMode>
      <CardEditorApp />
    </StrictMode>,
  );
  // The restore runs right after the first drawing; let its awaited steps finish.
  await act(async () => {
    await Promise.resolve();
  });
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(Storage.prototype, 'setItem');
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('start-up', () => {
  it('restores once under StrictMode and writes the restored state once, 500 ms later', async () => {
    const card = { ...createEmptyCard(), name: 'Mira', tags: ['elf'] };
    localStorage.setItem(
      AUTOSAVE_STORAGE_KEY,
      JSON.stringify({ cardData: card, version: 'v3', imageData: null, loadedCardId: '42', savedAt: 1000 }),
    );
    await startEditor();
    expect(screen.getByTestId('name-input')).toHaveValue('Mira');
    expect(screen.getAllByText('Restored from auto-save')).toHaveLength(1);

    act(() => vi.advanceTimersByTime(499));
    expect(autosaveWrites()).toEqual([]);
    act(() => vi.advanceTimersByTime(1));
    expect(autosaveWrites()).toHaveLength(1);
    const written = JSON.parse(autosaveWrites()[0]);
    // The record's own layout never decides: other formats are locked by default.
    expect(written).toMatchObject({ cardData: card, version: 'v1', imageData: null, loadedCardId: '42' });

    act(() => vi.advanceTimersByTime(2499));
    expect(screen.getByText('Restored from auto-save')).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.queryByText('Restored from auto-save')).toBeNull();
    expect(autosaveWrites()).toHaveLength(1);
  });

  it('writes an empty start once, without a restored message', async () => {
    await startEditor();
    act(() => vi.advanceTimersByTime(500));
    expect(autosaveWrites()).toHaveLength(1);
    expect(JSON.parse(autosaveWrites()[0]).cardData).toEqual(createEmptyCard());
    expect(screen.queryByTestId('status-message')).toBeNull();
  });
});

describe('auto-save', () => {
  it('writes a burst of typing once, 500 ms after the last change, with the last state', async () => {
    await startEditor();
    act(() => vi.advanceTimersByTime(500));
    const before = autosaveWrites().length;

    const input = screen.getByTestId('name-input');
    for (const [i, text] of ['M', 'Mi', 'Mir', 'Mira', 'Mira ', 'Mira L', 'Mira Lu', 'Mira Lun', 'Mira Luna', 'Mira Lunae'].entries()) {
      if (i > 0) act(() => vi.advanceTimersByTime(100));
      fireEvent.change(input, { target: { value: text } });
    }
    act(() => vi.advanceTimersByTime(499));
    expect(autosaveWrites()).toHaveLength(before);
    act(() => vi.advanceTimersByTime(1));
    expect(autosaveWrites()).toHaveLength(before + 1);
    expect(JSON.parse(autosaveWrites().at(-1) ?? '').cardData.name).toBe('Mira Lunae');
  });
});

describe('closing or hiding the page', () => {
  const hide: Record<string, () => void> = {
    pagehide: () => window.dispatchEvent(new Event('pagehide')),
    'visibilitychange to hidden': () => {
      vi.spyOn(document, 'visibilityState', 'get').mockReturnValue('hidden');
      document.dispatchEvent(new Event('visibilitychange'));
    },
  };
  it.each(Object.keys(hide))('writes a waiting change at once on %s, and only once', async (event) => {
    await startEditor();
    act(() => vi.advanceTimersByTime(500));
    const before = autosaveWrites().length;

    fireEvent.change(screen.getByTestId('name-input'), { target: { value: 'Mira' } });
    act(() => vi.advanceTimersByTime(100));
    act(() => hide[event]?.());
    expect(autosaveWrites()).toHaveLength(before + 1);
    expect(JSON.parse(autosaveWrites().at(-1) ?? '').cardData.name).toBe('Mira');

    // Nothing waits any more: neither the delay nor a second hide writes again.
    act(() => vi.advanceTimersByTime(1000));
    act(() => hide[event]?.());
    expect(autosaveWrites()).toHaveLength(before + 1);
  });
});

describe('root element', () => {
  it('carries the custom theme marks and drops them for the classic theme', async () => {
    storeSettings({ theme: 'custom', customAccent: '#112233', customBackground: '#000000' });
    await startEditor();
    const root = screen.getByTestId('editor-root');
    expect(root).toHaveAttribute('data-custom-theme', '');
    expect(root.style.getPropertyValue('--custom-accent')).toBe('#112233');
    expect(root.style.getPropertyValue('--custom-bg')).toBe('#000000');

    fireEvent.click(screen.getByRole('button', { name: 'Settings' }));
    fireEvent.click(screen.getByTestId('theme-default'));
    for (const mark of ['data-janitor-theme', 'data-christmas-theme', 'data-custom-theme']) {
      expect(root).not.toHaveAttribute(mark);
    }
    expect(root.style.getPropertyValue('--custom-accent')).toBe('');
    expect(root.style.getPropertyValue('--custom-bg')).toBe('');
  });

  it('pins the menu bar with a sticky offset until the settings panel opens', async () => {
    storeSettings({ stickyMenuBar: true });
    await startEditor();
    const root = screen.getByTestId('editor-root');
    expect(screen.getByTestId('sticky-menu-bar')).toBeInTheDocument();
    expect(root.style.getPropertyValue('--sticky-offset')).toBe('16px'); // jsdom lays nothing out: height 0

    fireEvent.click(screen.getByRole('button', { name: 'Settings' }));
    expect(screen.queryByTestId('sticky-menu-bar')).toBeNull();
    expect(root.style.getPropertyValue('--sticky-offset')).toBe('');
  });
});

describe('settings changes', () => {
  it('locking other formats while editing V3 edits and stores V1, keeping every card member', async () => {
    storeSettings({ allowOtherFormats: true, formatVersion: 'v3' });
    const card = { ...createEmptyCard(), nickname: 'M', source: ['https://example.org'] };
    localStorage.setItem(
      AUTOSAVE_STORAGE_KEY,
      JSON.stringify({ cardData: card, version: 'v3', imageData: null, loadedCardId: null, savedAt: 1 }),
    );
    await startEditor();
    expect(screen.getByTestId('editing-layout')).toHaveTextContent('V3');

    fireEvent.click(screen.getByRole('button', { name: 'Settings' }));
    fireEvent.click(screen.getByTestId('advanced-toggle'));
    fireEvent.click(screen.getByTestId('toggle-allow-other-formats'));
    expect(screen.getByTestId('editing-layout')).toHaveTextContent('V1');
    expect(JSON.parse(localStorage.getItem(SETTINGS_STORAGE_KEY) ?? '')).toMatchObject({
      allowOtherFormats: false,
      formatVersion: 'v1',
    });

    // Unlocking again leaves the layout at V1 until a format is chosen.
    fireEvent.click(screen.getByTestId('toggle-allow-other-formats'));
    expect(screen.getByTestId('editing-layout')).toHaveTextContent('V1');

    act(() => vi.advanceTimersByTime(500));
    expect(JSON.parse(autosaveWrites().at(-1) ?? '')).toMatchObject({ cardData: card, version: 'v1' });
  });
});

describe('a failing auto-save', () => {
  it('warns until a write goes through and never shows a failed write as saved', async () => {
    let full = false;
    vi.mocked(Storage.prototype.setItem).mockImplementation(function (this: Storage, key: string, value: string) {
      if (full && key === AUTOSAVE_STORAGE_KEY) throw new DOMException('full', 'QuotaExceededError');
      originalSetItem.call(this, key, value);
    });
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    vi.setSystemTime(new Date(2030, 0, 1, 10, 0, 0));
    await startEditor();
    act(() => vi.advanceTimersByTime(500));
    const firstSave = new Date(2030, 0, 1, 10, 0, 0, 500).toLocaleTimeString();
    expect(screen.getByTestId('autosave-time')).toHaveTextContent(`Auto-saved ${firstSave}`);

    full = true;
    act(() => vi.advanceTimersByTime(60_000));
    fireEvent.change(screen.getByTestId('name-input'), { target: { value: 'Mira' } });
    act(() => vi.advanceTimersByTime(500));
    expect(screen.queryByTestId('autosave-time')).toBeNull();
    expect(screen.getByTestId('autosave-warning')).toHaveTextContent(`last auto-saved ${firstSave}`);
    expect(screen.queryByTestId('status-message')).toBeNull();

    full = false;
    fireEvent.change(screen.getByTestId('name-input'), { target: { value: 'Mira L' } });
    act(() => vi.advanceTimersByTime(500));
    expect(screen.queryByTestId('autosave-warning')).toBeNull();
    expect(screen.getByTestId('autosave-time')).toHaveTextContent(
      `Auto-saved ${new Date(2030, 0, 1, 10, 1, 1, 500).toLocaleTimeString()}`,
    );
    expect(JSON.parse(localStorage.getItem(AUTOSAVE_STORAGE_KEY) ?? '').cardData.name).toBe('Mira L');
  });
});

describe('loading a saved card', () => {
  const PNG_1X1 =
    'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

  it.each([
    ['not base64', 'data:image/png;base64,@@@'],
    ['another image type', 'data:image/jpeg;base64,/9j/4AAQ'],
    ['bytes that are no PNG', 'data:image/png;base64,AAAA'],
    ['no portrait', null],
  ])('with a portrait that is %s never keeps the previous portrait behind the loaded card', async (_label, imageData) => {
    storeSettings({ allowOtherFormats: false });
    localStorage.setItem(
      AUTOSAVE_STORAGE_KEY,
      JSON.stringify({ cardData: { ...createEmptyCard(), name: 'Before' }, version: 'v1', imageData: PNG_1X1, loadedCardId: null, savedAt: 1 }),
    );
    localStorage.setItem(
      'character-card-editor-saved-cards',
      JSON.stringify([{ id: '7', name: 'Stored', cardData: { ...createEmptyCard(), name: 'Loaded' }, version: 'v3', imageData, savedAt: 5 }]),
    );
    await startEditor();
    expect(screen.getByAltText('Character card')).toHaveAttribute('src', PNG_1X1);

    fireEvent.click(screen.getByTestId('saved-cards-toggle'));
    fireEvent.click(screen.getByTestId('saved-card-7'));
    await act(async () => {
      await vi.runOnlyPendingTimersAsync();
    });
    expect(screen.getByTestId('name-input')).toHaveValue('Loaded');
    expect(screen.getByTestId('editing-layout')).toHaveTextContent('V1'); // other formats are locked
    expect(screen.queryByAltText('Character card')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Export PNG' }));
    expect(screen.getByTestId('status-message')).toHaveTextContent('Please add an image first');
    act(() => vi.advanceTimersByTime(500));
    expect(JSON.parse(autosaveWrites().at(-1) ?? '')).toMatchObject({ imageData: null, loadedCardId: '7' });
  });
});

describe('files dropped on the page', () => {
  it.each([
    ['a file outside any drop zone', ['Files'], false],
    ['text dragged into a text box', ['text/plain'], true],
  ])('%s: default handling %s', async (_label, types, allowed) => {
    await startEditor();
    const target = screen.getByTestId('sections-column');
    const dataTransfer = { types, dropEffect: 'copy' };
    expect(fireEvent.dragOver(target, { dataTransfer })).toBe(allowed);
    expect(fireEvent.drop(target, { dataTransfer })).toBe(allowed);
    if (!allowed) expect(dataTransfer.dropEffect).toBe('none');
  });
});

describe('restoring a portrait that is no PNG', () => {
  it.each([
    ['not base64', 'data:image/png;base64,@@@'],
    ['another image type', 'data:image/jpeg;base64,/9j/4AAQ'],
    ['bytes that are no PNG', 'data:image/png;base64,AAAA'],
  ])('drops a portrait that is %s, so no export embeds the card into it', async (_label, imageData) => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    localStorage.setItem(
      AUTOSAVE_STORAGE_KEY,
      JSON.stringify({ cardData: createEmptyCard(), version: 'v1', imageData, loadedCardId: null, savedAt: 1 }),
    );
    await startEditor();
    await act(async () => {
      await vi.runOnlyPendingTimersAsync();
    });
    expect(screen.queryByText('Invalid image data')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Export PNG' }));
    expect(screen.getByTestId('status-message')).toHaveTextContent('Please add an image first');
    act(() => vi.advanceTimersByTime(500));
    expect(JSON.parse(autosaveWrites().at(-1) ?? '').imageData).toBeNull();
  });
});
