// The "Saved Cards" drop-down of the header's button row: save the working card into the saved
// card it came from, save it under a new name, overwrite another saved card, load one, delete one.
// The menu owns the list; the root owns the working state and the loaded saved-card id.
//
// Every change is applied to the library as storage holds it at that moment, so that what another
// page (a second tab of the browser build) saved in the meantime stays; the list shown follows
// such writes as they happen. A write that storage refuses changes nothing: the list stays what
// storage holds, the loaded id stays, and the user is told that the save failed.

import React, { useEffect, useRef, useState } from 'react';
import type { CardLayout, CardRecord } from '../model/card';
import { confirmAction } from '../cardfiles/save';
import { isValidPortrait } from '../image/previewFit';
import {
  changeSavedCards,
  deleteQuestion,
  displayOrder,
  LIBRARY_MESSAGES,
  loadSavedCards,
  newRecord,
  recordMessage,
  SAVED_CARDS_STORAGE_KEY,
  saveAsName,
  saveInto,
  type LibraryState,
  type LibraryWrite,
  type SavedCardRecord,
} from './savedCards';

export interface SavedCardsMenuProps {
  readonly currentCardData: CardRecord;
  readonly currentVersion: CardLayout;
  readonly currentImageData: string | null;
  readonly loadedCardId: string | null;
  readonly onLoad: (record: SavedCardRecord) => void;
  readonly onLoadedCardIdChange: (id: string | null) => void;
  readonly onStatusChange: (text: string) => void;
  /** The yes/no question before a delete; the save bridge's confirmation unless a test replaces it. */
  readonly confirm?: (message: string) => Promise<boolean>;
}

type View = 'main' | 'save-as' | 'overwrite';

const BUTTON = 'rounded-lg px-3 py-2 text-sm font-medium transition-colors duration-150';
const ACCENT = `${BUTTON} bg-orange-600 text-white hover:bg-orange-500 disabled:cursor-not-allowed disabled:opacity-50`;
const PLAIN = `${BUTTON} bg-gray-700 text-[#e5e5e5] hover:bg-gray-600 disabled:cursor-not-allowed disabled:opacity-50`;

const dateFormat = new Intl.DateTimeFormat(undefined, {
  month: 'short',
  day: 'numeric',
  hour: '2-digit',
  minute: '2-digit',
});

/** A row of the top area's buttons, ending in "Cancel" (back to the main view, the panel stays). */
function ViewButtons({ children, onCancel }: { children: React.ReactNode; onCancel: () => void }): React.JSX.Element {
  return (
    <div className="flex gap-2">
      {children}
      <button type="button" data-testid="saved-cards-cancel" onClick={onCancel} className={PLAIN}>
        Cancel
      </button>
    </div>
  );
}

function Thumbnail({ imageData, className }: { imageData: string | null; className: string }): React.JSX.Element {
  if (isValidPortrait(imageData)) {
    return <img src={imageData} alt="" className={`${className} shrink-0 rounded object-cover`} />;
  }
  return (
    <div className={`${className} flex shrink-0 items-center justify-center rounded bg-gray-600 text-xs text-[#a3a3a3]`}>
      ?
    </div>
  );
}

export function SavedCardsMenu(props: SavedCardsMenuProps): React.JSX.Element {
  const { loadedCardId, onStatusChange } = props;
  const confirm = props.confirm ?? confirmAction;
  // Read when the menu is created at page start, again after each write of another page.
  const [library, setLibrary] = useState<LibraryState>(loadSavedCards);
  const [open, setOpen] = useState(false);
  const [view, setView] = useState<View>('main');
  const [typedName, setTypedName] = useState('');
  const [target, setTarget] = useState<string | null>(null);
  const rootRef = useRef<HTMLDivElement>(null);
  const cards = library.cards;
  const ordered = displayOrder(cards);

  // Tell the user once about a stored library that could not be read.
  const problemShown = useRef(false);
  useEffect(() => {
    if (library.problem === null || problemShown.current) return;
    problemShown.current = true;
    onStatusChange(library.problem);
  }, [library.problem, onStatusChange]);

  // A press anywhere outside the toggle and the panel closes the panel.
  useEffect(() => {
    const onPointerDown = (event: MouseEvent): void => {
      if (rootRef.current?.contains(event.target as Node)) return;
      setOpen(false);
      setView('main');
      setTarget(null);
    };
    document.addEventListener('mousedown', onPointerDown);
    return () => document.removeEventListener('mousedown', onPointerDown);
  }, []);

  // Another page of this browser wrote the library (or cleared the storage): show what it holds.
  // A library that could not be read stays closed to writes until the next start.
  useEffect(() => {
    const onStorage = (event: StorageEvent): void => {
      if (event.key !== null && event.key !== SAVED_CARDS_STORAGE_KEY) return;
      const stored = loadSavedCards();
      setLibrary((held) => (held.writable ? stored : { ...stored, writable: false, problem: held.problem }));
    };
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  }, []);

  /**
   * Applies one change to the stored library and tells what became of it. The list then shows what
   * storage holds; on refusal the user is told.
   */
  const commit = (change: (stored: readonly SavedCardRecord[]) => readonly SavedCardRecord[] | undefined): LibraryWrite['result'] => {
    if (!library.writable) {
      onStatusChange(LIBRARY_MESSAGES.locked);
      return 'locked';
    }
    const { result, library: stored } = changeSavedCards(change);
    setLibrary(stored);
    if (result === 'locked') onStatusChange(LIBRARY_MESSAGES.locked);
    else if (result === 'failed') onStatusChange(LIBRARY_MESSAGES.writeFailed);
    return result;
  };

  const copy = {
    cardData: props.currentCardData,
    version: props.currentVersion,
    imageData: props.currentImageData,
  };

  /**
   * Save and Overwrite: the record `id` takes the working copy. A record that another page deleted
   * meanwhile is not made again: the user is told, the panel stays open for "Save As...", and the
   * working card no longer belongs to it.
   */
  const saveIntoRecord = (id: string, word: 'Saved' | 'Overwrote'): LibraryWrite['result'] => {
    let name = '';
    const result = commit((stored) => {
      name = stored.find((card) => card.id === id)?.name ?? '';
      return saveInto(stored, id, copy, Date.now());
    });
    if (result === 'unchanged') {
      onStatusChange(LIBRARY_MESSAGES.missing);
      if (id === loadedCardId) props.onLoadedCardIdChange(null);
    }
    if (result !== 'written') return result;
    setOpen(false);
    onStatusChange(recordMessage(word, name));
    return result;
  };

  const save = (): void => {
    if (loadedCardId !== null) saveIntoRecord(loadedCardId, 'Saved');
  };

  const saveAs = (): void => {
    const name = saveAsName(typedName, props.currentCardData.name);
    const record = newRecord(name, copy, Date.now());
    if (commit((stored) => [...stored, record]) !== 'written') return;
    setView('main');
    setTypedName('');
    setOpen(false);
    props.onLoadedCardIdChange(record.id);
    onStatusChange(recordMessage('Saved', name));
  };

  const overwrite = (): void => {
    const id = target;
    if (id === null) return;
    const result = saveIntoRecord(id, 'Overwrote');
    // A target that is gone is no target any more; a refused write keeps it for another try.
    if (result === 'unchanged') setTarget(null);
    if (result !== 'written') return;
    setView('main');
    setTarget(null);
    props.onLoadedCardIdChange(id);
  };

  const load = (record: SavedCardRecord): void => {
    props.onLoad(record);
    setOpen(false);
    onStatusChange(recordMessage('Loaded', record.name));
  };

  const remove = async (record: SavedCardRecord): Promise<void> => {
    let yes = false;
    try {
      yes = await confirm(deleteQuestion(record.name));
    } catch {
      yes = false;
    }
    if (!yes) return;
    if (commit((stored) => stored.filter((card) => card.id !== record.id)) !== 'written') return;
    if (record.id === loadedCardId) props.onLoadedCardIdChange(null);
    onStatusChange(recordMessage('Deleted', record.name));
  };

  const cancel = (): void => {
    setView('main');
    setTypedName('');
    setTarget(null);
  };

  const placeholder = typeof props.currentCardData.name === 'string' && props.currentCardData.name !== ''
    ? props.currentCardData.name
    : 'Card name...';

  return (
    <div ref={rootRef} className="relative w-full sm:w-auto">
      <button
        type="button"
        data-testid="saved-cards-toggle"
        aria-expanded={open}
        onClick={() => setOpen((isOpen) => !isOpen)}
        className="flex w-full items-center justify-center gap-2 rounded-lg bg-orange-600 px-4 py-2 text-sm font-medium text-white transition-colors duration-150 hover:bg-orange-500 sm:w-auto"
      >
        Saved Cards
        <span data-testid="saved-cards-count" className="rounded-full bg-[#9a3412] px-2 text-xs">
          {cards.length}
        </span>
      </button>
      {open && (
        <div
          data-testid="saved-cards-panel"
          className="absolute right-0 left-0 z-30 mt-2 flex max-h-[70vh] flex-col rounded-lg border border-gray-700 bg-gray-800 shadow-xl sm:left-auto sm:w-80"
        >
          <div className="flex flex-col gap-2 border-b border-gray-700 p-3">
            {library.problem !== null && (
              <p data-testid="saved-cards-problem" className="text-xs text-amber-400">
                {library.problem}
              </p>
            )}
            {view === 'main' && (
              <div className="flex gap-2">
                <button
                  type="button"
                  data-testid="saved-cards-save"
                  disabled={loadedCardId === null}
                  title={loadedCardId === null ? 'No card loaded' : 'Save to current card'}
                  onClick={save}
                  className={`${PLAIN} flex-1`}
                >
                  Save
                </button>
                <button type="button" data-testid="saved-cards-save-as" onClick={() => setView('save-as')} className={`${PLAIN} flex-1`}>
                  Save As...
                </button>
              </div>
            )}
            {view === 'save-as' && (
              <>
                <span className="text-xs text-[#a3a3a3]">Save as new card</span>
                <input
                  type="text"
                  data-testid="saved-cards-name"
                  autoFocus
                  value={typedName}
                  placeholder={placeholder}
                  onChange={(event) => setTypedName(event.target.value)}
                  onKeyDown={(event) => {
                    if (event.key === 'Enter') saveAs();
                    else if (event.key === 'Escape') cancel();
                  }}
                  className="rounded-lg border border-gray-600 bg-gray-900 px-3 py-2 text-sm text-[#e5e5e5] outline-none focus:border-orange-500"
                />
                <ViewButtons onCancel={cancel}>
                  <button type="button" data-testid="saved-cards-save-as-confirm" onClick={saveAs} className={`${ACCENT} flex-1`}>
                    Save
                  </button>
                  <button
                    type="button"
                    data-testid="saved-cards-overwrite-view"
                    disabled={cards.length === 0}
                    onClick={() => setView('overwrite')}
                    className={`${PLAIN} flex-1`}
                  >
                    Overwrite...
                  </button>
                </ViewButtons>
              </>
            )}
            {view === 'overwrite' && (
              <>
                <span className="text-xs text-[#a3a3a3]">Select card to overwrite</span>
                <div className="max-h-40 overflow-y-auto">
                  {ordered.map((card) => (
                    <button
                      type="button"
                      key={card.id}
                      data-testid={`saved-cards-target-${card.id}`}
                      aria-pressed={card.id === target}
                      onClick={() => setTarget(card.id)}
                      className={`flex w-full items-center gap-2 rounded px-2 py-1 text-left text-sm text-[#e5e5e5] ${
                        card.id === target ? 'bg-[#f97316]/30' : 'hover:bg-gray-600'
                      }`}
                    >
                      <Thumbnail imageData={card.imageData} className="h-8 w-6" />
                      <span className="truncate">{card.name}</span>
                    </button>
                  ))}
                </div>
                <ViewButtons onCancel={cancel}>
                  <button
                    type="button"
                    data-testid="saved-cards-overwrite-confirm"
                    disabled={target === null}
                    onClick={overwrite}
                    className={`${ACCENT} flex-1`}
                  >
                    Overwrite
                  </button>
                  <button type="button" data-testid="saved-cards-back" onClick={() => setView('save-as')} className={PLAIN}>
                    Back
                  </button>
                </ViewButtons>
              </>
            )}
          </div>
          {view !== 'overwrite' && (
            <div data-testid="saved-cards-list" className="min-h-0 flex-1 overflow-y-auto overscroll-contain">
              {ordered.length === 0 ? (
                <p className="p-4 text-center text-sm text-[#737373]">No saved cards yet</p>
              ) : (
                ordered.map((card) => {
                  const loaded = card.id === loadedCardId;
                  return (
                    <div
                      key={card.id}
                      role="button"
                      tabIndex={0}
                      data-testid={`saved-card-${card.id}`}
                      onClick={() => load(card)}
                      onKeyDown={(event) => {
                        if (event.key === 'Enter') load(card);
                      }}
                      className={`group flex cursor-pointer items-center gap-3 px-3 py-2 hover:bg-gray-700 ${
                        loaded ? 'bg-[#c2410c]/20' : ''
                      }`}
                    >
                      <Thumbnail
                        imageData={card.imageData}
                        className={`h-14 w-10 ${loaded ? 'ring-2 ring-[#f97316]' : ''}`}
                      />
                      <div className="min-w-0 flex-1">
                        <div className="truncate text-sm text-[#e5e5e5]">
                          {card.name}
                          {loaded && <span className="ml-1 text-orange-400">(loaded)</span>}
                        </div>
                        <div className="text-xs text-[#737373]">
                          {String(card.version).toUpperCase()} • {dateFormat.format(card.savedAt)}
                        </div>
                      </div>
                      {/* Hidden until the row is under the pointer only where there is a pointer that hovers. */}
                      <button
                        type="button"
                        data-testid={`saved-card-delete-${card.id}`}
                        title="Delete"
                        aria-label="Delete"
                        onClick={(event) => {
                          event.stopPropagation();
                          void remove(card);
                        }}
                        onKeyDown={(event) => event.stopPropagation()}
                        className="shrink-0 text-[#a3a3a3] transition-opacity hover:text-red-500 sm:[@media(hover:hover)]:opacity-0 sm:group-hover:opacity-100 sm:focus:opacity-100"
                      >
                        <svg aria-hidden="true" width="20" height="20" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round">
                          <path d="M18 6 6 18M6 6l12 12" />
                        </svg>
                      </button>
                    </div>
                  );
                })
              )}
            </div>
          )}
        </div>
      )}
    </div>
  );
}
