import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createEmptyCard, type CardRecord } from '../model/card';
import { LIBRARY_MESSAGES, type SavedCardRecord } from './savedCards';
import { SavedCardsMenu } from './SavedCardsMenu';

const KEY = 'character-card-editor-saved-cards';

const stored = (id: string, savedAt: number, name: string, version = 'v1'): SavedCardRecord =>
  ({ id, name, cardData: { ...createEmptyCard(), name }, version, imageData: null, savedAt }) as SavedCardRecord;

const storedList = (): SavedCardRecord[] => JSON.parse(localStorage.getItem(KEY) ?? '[]');

interface MenuOptions {
  readonly card?: CardRecord;
  readonly loadedCardId?: string | null;
  readonly answer?: boolean;
}

function renderMenu({ card = { ...createEmptyCard(), name: 'Mira' }, loadedCardId = null, answer = true }: MenuOptions = {}) {
  const onLoad = vi.fn();
  const onLoadedCardIdChange = vi.fn();
  const onStatusChange = vi.fn();
  const confirm = vi.fn(async () => answer);
  const props = { currentCardData: card, currentVersion: 'v2' as const, currentImageData: 'data:image/png;base64,AA', onLoad, onLoadedCardIdChange, onStatusChange, confirm };
  const view = render(
    <div>
      <p>outside</p>
      <SavedCardsMenu {...props} loadedCardId={loadedCardId} />
    </div>,
  );
  const rerender = (id: string | null) =>
    view.rerender(
      <div>
        <p>outside</p>
        <SavedCardsMenu {...props} loadedCardId={id} />
      </div>,
    );
  return { onLoad, onLoadedCardIdChange, onStatusChange, confirm, rerender };
}

const openMenu = () => fireEvent.click(screen.getByTestId('saved-cards-toggle'));
const rowNames = () => within(screen.getByTestId('saved-cards-list')).queryAllByRole('button', { name: /./ }).filter((row) => row.dataset.testid?.startsWith('saved-card-') && !row.dataset.testid.includes('delete')).map((row) => row.textContent);

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(1_000);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('an empty library', () => {
  it('shows 0, "No saved cards yet", a disabled Save and a disabled Overwrite...', () => {
    renderMenu();
    expect(screen.getByTestId('saved-cards-count')).toHaveTextContent('0');
    openMenu();
    expect(screen.getByText('No saved cards yet')).toBeInTheDocument();
    expect(screen.getByTestId('saved-cards-save')).toBeDisabled();
    expect(screen.getByTestId('saved-cards-save')).toHaveAttribute('title', 'No card loaded');
    fireEvent.click(screen.getByTestId('saved-cards-save-as'));
    expect(screen.getByTestId('saved-cards-name')).toHaveAttribute('placeholder', 'Mira');
    expect(screen.getByTestId('saved-cards-overwrite-view')).toBeDisabled();
  });
});

describe('Save As', () => {
  it('stores a new record, makes it the loaded one and closes; the same name twice gives two records', () => {
    const { onLoadedCardIdChange, onStatusChange } = renderMenu({ card: { ...createEmptyCard(), name: '  Mira  ' } });
    openMenu();
    fireEvent.click(screen.getByTestId('saved-cards-save-as'));
    fireEvent.click(screen.getByTestId('saved-cards-save-as-confirm'));
    expect(storedList()).toEqual([{ id: '1000', name: '  Mira  ', cardData: { ...createEmptyCard(), name: '  Mira  ' }, version: 'v2', imageData: 'data:image/png;base64,AA', savedAt: 1000 }]);
    expect(onLoadedCardIdChange).toHaveBeenLastCalledWith('1000');
    expect(onStatusChange).toHaveBeenLastCalledWith('Saved "  Mira  "');
    expect(screen.queryByTestId('saved-cards-panel')).toBeNull();

    vi.setSystemTime(2_000);
    openMenu();
    fireEvent.click(screen.getByTestId('saved-cards-save-as'));
    fireEvent.change(screen.getByTestId('saved-cards-name'), { target: { value: '  Mira  ' } });
    fireEvent.keyDown(screen.getByTestId('saved-cards-name'), { key: 'Enter' });
    expect(storedList().map((card) => [card.id, card.name])).toEqual([
      ['1000', '  Mira  '],
      ['2000', 'Mira'],
    ]);
    expect(onLoadedCardIdChange).toHaveBeenLastCalledWith('2000');
    openMenu();
    expect(screen.getByTestId('saved-cards-count')).toHaveTextContent('2');
    expect(rowNames()[0]).toMatch(/^Mira/);
  });

  it('keeps a typed name through a press outside; Cancel and Escape empty it', () => {
    renderMenu();
    openMenu();
    fireEvent.click(screen.getByTestId('saved-cards-save-as'));
    fireEvent.change(screen.getByTestId('saved-cards-name'), { target: { value: 'Draft' } });
    fireEvent.mouseDown(screen.getByText('outside'));
    expect(screen.queryByTestId('saved-cards-panel')).toBeNull();
    openMenu();
    expect(screen.getByTestId('saved-cards-save')).toBeInTheDocument(); // back to the main view
    fireEvent.click(screen.getByTestId('saved-cards-save-as'));
    expect(screen.getByTestId('saved-cards-name')).toHaveValue('Draft');
    fireEvent.keyDown(screen.getByTestId('saved-cards-name'), { key: 'Escape' });
    expect(screen.getByTestId('saved-cards-panel')).toBeInTheDocument();
    fireEvent.click(screen.getByTestId('saved-cards-save-as'));
    expect(screen.getByTestId('saved-cards-name')).toHaveValue('');
  });
});

describe('Save, Overwrite, Load and Delete', () => {
  beforeEach(() => {
    localStorage.setItem(KEY, JSON.stringify([stored('1', 100, 'Old name'), stored('2', 200, 'Other', 'v1x')]));
  });

  it('Save writes into the loaded record under its own name', () => {
    const { onStatusChange } = renderMenu({ loadedCardId: '1', card: { ...createEmptyCard(), name: 'New name' } });
    openMenu();
    expect(screen.getByTestId('saved-card-1')).toHaveTextContent('Old name(loaded)');
    expect(screen.getByTestId('saved-card-2')).toHaveTextContent('V1X');
    fireEvent.click(screen.getByTestId('saved-cards-save'));
    expect(storedList()[0]).toMatchObject({ id: '1', name: 'Old name', version: 'v2', savedAt: 1000, cardData: { name: 'New name' } });
    expect(onStatusChange).toHaveBeenLastCalledWith('Saved "Old name"');
    expect(screen.queryByTestId('saved-cards-panel')).toBeNull();
  });

  it('Overwrite writes into the picked record and makes it the loaded one', () => {
    const { onLoadedCardIdChange, onStatusChange } = renderMenu();
    openMenu();
    fireEvent.click(screen.getByTestId('saved-cards-save-as'));
    fireEvent.click(screen.getByTestId('saved-cards-overwrite-view'));
    expect(screen.getByTestId('saved-cards-overwrite-confirm')).toBeDisabled();
    fireEvent.click(screen.getByTestId('saved-cards-target-2'));
    fireEvent.click(screen.getByTestId('saved-cards-overwrite-confirm'));
    expect(storedList()[1]).toMatchObject({ id: '2', name: 'Other', version: 'v2', savedAt: 1000 });
    expect(onLoadedCardIdChange).toHaveBeenLastCalledWith('2');
    expect(onStatusChange).toHaveBeenLastCalledWith('Overwrote "Other"');
  });

  it('a click on a row loads it and closes the panel', () => {
    const { onLoad, onStatusChange } = renderMenu();
    openMenu();
    fireEvent.click(screen.getByTestId('saved-card-2'));
    expect(onLoad).toHaveBeenCalledWith(expect.objectContaining({ id: '2', name: 'Other' }));
    expect(onStatusChange).toHaveBeenLastCalledWith('Loaded "Other"');
    expect(screen.queryByTestId('saved-cards-panel')).toBeNull();
  });

  it.each([
    ['the loaded record', '1', [null]],
    ['another record', '2', []],
  ])('deleting %s asks first and keeps the panel open', async (_label, id, idChanges) => {
    const { confirm, onLoad, onLoadedCardIdChange, onStatusChange } = renderMenu({ loadedCardId: '1' });
    openMenu();
    const name = id === '1' ? 'Old name' : 'Other';
    await act(async () => fireEvent.click(screen.getByTestId(`saved-card-delete-${id}`)));
    expect(confirm).toHaveBeenCalledWith(`Delete "${name}"?`);
    expect(onLoad).not.toHaveBeenCalled();
    expect(storedList().map((card) => card.id)).toEqual(['1', '2'].filter((other) => other !== id));
    expect(onLoadedCardIdChange.mock.calls.map(([value]) => value)).toEqual(idChanges);
    expect(onStatusChange).toHaveBeenLastCalledWith(`Deleted "${name}"`);
    expect(screen.getByTestId('saved-cards-panel')).toBeInTheDocument();
  });

  it('a delete answered no changes nothing', async () => {
    const { onStatusChange } = renderMenu({ answer: false });
    openMenu();
    await act(async () => fireEvent.click(screen.getByTestId('saved-card-delete-1')));
    expect(storedList()).toHaveLength(2);
    expect(onStatusChange).not.toHaveBeenCalled();
  });
});

describe('another page writing the same library', () => {
  const written = (): string[] => storedList().map((card) => card.name);
  /** Another tab stores its own list over what this page read at start. */
  const otherPageStores = (...cards: SavedCardRecord[]) => localStorage.setItem(KEY, JSON.stringify(cards));

  beforeEach(() => {
    localStorage.setItem(KEY, JSON.stringify([stored('1', 100, 'Old'), stored('2', 200, 'Other')]));
  });

  it.each<[string, (menu: ReturnType<typeof renderMenu>) => Promise<void> | void, string[]]>([
    [
      'Save As adds its record to what is stored now',
      () => {
        fireEvent.click(screen.getByTestId('saved-cards-save-as'));
        fireEvent.click(screen.getByTestId('saved-cards-save-as-confirm'));
      },
      ['Old', 'Other', 'Alpha', 'Mira'],
    ],
    ['Save writes into its record only', () => fireEvent.click(screen.getByTestId('saved-cards-save')), ['Old', 'Other', 'Alpha']],
    [
      'Overwrite writes into its target only',
      () => {
        fireEvent.click(screen.getByTestId('saved-cards-save-as'));
        fireEvent.click(screen.getByTestId('saved-cards-overwrite-view'));
        fireEvent.click(screen.getByTestId('saved-cards-target-2'));
        fireEvent.click(screen.getByTestId('saved-cards-overwrite-confirm'));
      },
      ['Old', 'Other', 'Alpha'],
    ],
    [
      'Delete removes its record only',
      async () => {
        await act(async () => fireEvent.click(screen.getByTestId('saved-card-delete-2')));
      },
      ['Old', 'Alpha'],
    ],
  ])('%s, keeping what the other page saved', async (_label, act, names) => {
    const menu = renderMenu({ loadedCardId: '1' });
    openMenu();
    otherPageStores(stored('1', 100, 'Old'), stored('2', 200, 'Other'), stored('3', 300, 'Alpha'));
    await act(menu);
    expect(written()).toEqual(names);
    expect(menu.onStatusChange).not.toHaveBeenCalledWith(LIBRARY_MESSAGES.writeFailed);
    // The list shown is what storage holds.
    if (screen.queryByTestId('saved-cards-panel') === null) openMenu();
    expect(screen.getByTestId('saved-cards-count')).toHaveTextContent(String(names.length));
    expect(screen.getByTestId('saved-card-3')).toHaveTextContent('Alpha');
  });

  it.each<[string, string, () => void, (string | null)[], string]>([
    ['Save into the loaded record', '1', () => fireEvent.click(screen.getByTestId('saved-cards-save')), [null], 'saved-cards-save'],
    [
      'Overwrite of the loaded record',
      '1',
      () => {
        fireEvent.click(screen.getByTestId('saved-cards-save-as'));
        fireEvent.click(screen.getByTestId('saved-cards-overwrite-view'));
        fireEvent.click(screen.getByTestId('saved-cards-target-1'));
        fireEvent.click(screen.getByTestId('saved-cards-overwrite-confirm'));
      },
      [null],
      'saved-cards-overwrite-confirm',
    ],
    [
      'Overwrite of another record',
      '2',
      () => {
        fireEvent.click(screen.getByTestId('saved-cards-save-as'));
        fireEvent.click(screen.getByTestId('saved-cards-overwrite-view'));
        fireEvent.click(screen.getByTestId('saved-cards-target-1'));
        fireEvent.click(screen.getByTestId('saved-cards-overwrite-confirm'));
      },
      [],
      'saved-cards-overwrite-confirm',
    ],
  ])('%s after the other page deleted it writes nothing, says so and leaves the panel open', (_label, loaded, act, idChanges, button) => {
    const { onLoadedCardIdChange, onStatusChange, rerender } = renderMenu({ loadedCardId: loaded });
    openMenu();
    otherPageStores(stored('2', 200, 'Other'));
    act();
    const lastId = onLoadedCardIdChange.mock.lastCall;
    rerender(lastId === undefined ? loaded : lastId[0]); // as the root would
    expect(written()).toEqual(['Other']);
    expect(onStatusChange.mock.calls.map(([text]) => text)).toEqual([LIBRARY_MESSAGES.missing]);
    expect(LIBRARY_MESSAGES.missing).toBe('That saved card no longer exists');
    expect(onLoadedCardIdChange.mock.calls.map(([id]) => id)).toEqual(idChanges);
    expect(screen.getByTestId('saved-cards-panel')).toBeInTheDocument();
    // The gone record is out of the list, and there is nothing left to save into or overwrite.
    expect(screen.queryByTestId('saved-card-1') ?? screen.queryByTestId('saved-cards-target-1')).toBeNull();
    expect(screen.getByTestId(button)).toBeDisabled();
  });

  it('shows the other page\'s writes as they happen, and an emptied storage as an empty list', () => {
    renderMenu();
    openMenu();
    otherPageStores(stored('3', 300, 'Alpha'));
    act(() => {
      window.dispatchEvent(new StorageEvent('storage', { key: KEY, storageArea: localStorage }));
    });
    expect(rowNames()).toEqual([expect.stringContaining('Alpha')]);
    expect(screen.getByTestId('saved-cards-count')).toHaveTextContent('1');
    // Other keys are not the library's business.
    localStorage.setItem(KEY, JSON.stringify([]));
    act(() => {
      window.dispatchEvent(new StorageEvent('storage', { key: 'something-else', storageArea: localStorage }));
    });
    expect(rowNames()).toEqual([expect.stringContaining('Alpha')]);
    localStorage.clear();
    act(() => {
      window.dispatchEvent(new StorageEvent('storage', { key: null, storageArea: localStorage }));
    });
    expect(screen.getByText('No saved cards yet')).toBeInTheDocument();
  });
});

describe('the panel\'s views', () => {
  beforeEach(() => {
    localStorage.setItem(KEY, JSON.stringify([stored('1', 100, 'Old name'), stored('2', 200, 'Other')]));
  });

  const steps = {
    toggle: () => openMenu(),
    'save-as': () => fireEvent.click(screen.getByTestId('saved-cards-save-as')),
    type: () => fireEvent.change(screen.getByTestId('saved-cards-name'), { target: { value: 'Draft' } }),
    'overwrite-view': () => fireEvent.click(screen.getByTestId('saved-cards-overwrite-view')),
    pick: () => fireEvent.click(screen.getByTestId('saved-cards-target-1')),
    back: () => fireEvent.click(screen.getByTestId('saved-cards-back')),
    cancel: () => fireEvent.click(screen.getByTestId('saved-cards-cancel')),
    outside: () => fireEvent.mouseDown(screen.getByText('outside')),
    load: () => fireEvent.click(screen.getByTestId('saved-card-2')),
  } as const;
  type Step = keyof typeof steps;
  /** Open in the overwrite view with a typed name and a picked target. */
  const picked: Step[] = ['toggle', 'save-as', 'type', 'overwrite-view', 'pick'];

  function shown(): { open: boolean; view?: string; typed?: string; target?: string | null } {
    if (!screen.queryByTestId('saved-cards-panel')) return { open: false };
    const name = screen.queryByTestId<HTMLInputElement>('saved-cards-name');
    if (name) return { open: true, view: 'save-as', typed: name.value };
    if (screen.queryByTestId('saved-cards-overwrite-confirm')) {
      const pressed = screen.queryAllByRole('button', { pressed: true }).map((row) => row.dataset.testid);
      return { open: true, view: 'overwrite', target: pressed[0]?.replace('saved-cards-target-', '') ?? null };
    }
    return { open: true, view: 'main' };
  }

  it.each<[string, Step[], ReturnType<typeof shown>]>([
    ['the toggle closes the panel', [...picked, 'toggle'], { open: false }],
    ['the toggle reopens it in the same view with the same target', [...picked, 'toggle', 'toggle'], { open: true, view: 'overwrite', target: '1' }],
    ['"Back" returns to save-as with the typed name', [...picked, 'back'], { open: true, view: 'save-as', typed: 'Draft' }],
    ['"Back" keeps the target', [...picked, 'back', 'overwrite-view'], { open: true, view: 'overwrite', target: '1' }],
    ['"Cancel" in the overwrite view returns to the main view, open', [...picked, 'cancel'], { open: true, view: 'main' }],
    ['"Cancel" empties the typed name', [...picked, 'cancel', 'save-as'], { open: true, view: 'save-as', typed: '' }],
    ['"Cancel" clears the target', [...picked, 'cancel', 'save-as', 'overwrite-view'], { open: true, view: 'overwrite', target: null }],
    ['a press outside closes the panel', [...picked, 'outside'], { open: false }],
    ['after a press outside the panel opens in the main view', [...picked, 'outside', 'toggle'], { open: true, view: 'main' }],
    ['a press outside keeps the typed name', [...picked, 'outside', 'toggle', 'save-as'], { open: true, view: 'save-as', typed: 'Draft' }],
    ['a press outside clears the target', [...picked, 'outside', 'toggle', 'save-as', 'overwrite-view'], { open: true, view: 'overwrite', target: null }],
    ['Load closes the panel', ['toggle', 'save-as', 'type', 'load'], { open: false }],
    ['Load keeps the view and the typed name', ['toggle', 'save-as', 'type', 'load', 'toggle'], { open: true, view: 'save-as', typed: 'Draft' }],
  ])('%s', (_label, path, expected) => {
    renderMenu();
    for (const step of path) steps[step]();
    expect(shown()).toEqual(expected);
  });
});

describe('a library that storage refuses to write', () => {
  it('never reports a save, a delete or a new loaded card, and lists what storage holds', async () => {
    localStorage.setItem(KEY, JSON.stringify([stored('1', 100, 'Kept')]));
    const { onLoadedCardIdChange, onStatusChange } = renderMenu({ loadedCardId: '1' });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    openMenu();
    fireEvent.click(screen.getByTestId('saved-cards-save'));
    fireEvent.click(screen.getByTestId('saved-cards-save-as'));
    fireEvent.click(screen.getByTestId('saved-cards-save-as-confirm'));
    await act(async () => fireEvent.click(screen.getByTestId('saved-card-delete-1')));
    expect(onStatusChange.mock.calls.map(([text]) => text)).toEqual([
      LIBRARY_MESSAGES.writeFailed,
      LIBRARY_MESSAGES.writeFailed,
      LIBRARY_MESSAGES.writeFailed,
    ]);
    expect(onLoadedCardIdChange).not.toHaveBeenCalled();
    expect(screen.getByTestId('saved-cards-count')).toHaveTextContent('1');
    expect(storedList().map((card) => card.name)).toEqual(['Kept']);
  });

  it('an unreadable library that could not be kept aside is never written over', () => {
    localStorage.setItem(KEY, '[{"id":"1"');
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    const { onStatusChange } = renderMenu();
    expect(onStatusChange).toHaveBeenCalledWith(LIBRARY_MESSAGES.locked);
    setItem.mockRestore(); // storage takes writes again, but this library still refuses them
    openMenu();
    expect(screen.getByTestId('saved-cards-problem')).toHaveTextContent(LIBRARY_MESSAGES.locked);
    fireEvent.click(screen.getByTestId('saved-cards-save-as'));
    fireEvent.click(screen.getByTestId('saved-cards-save-as-confirm'));
    expect(localStorage.getItem(KEY)).toBe('[{"id":"1"');
    expect(onStatusChange).toHaveBeenLastCalledWith(LIBRARY_MESSAGES.locked);
  });
});
