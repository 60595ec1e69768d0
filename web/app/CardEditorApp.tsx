// The editor's root: the one owner of the working card, the editing layout, the portrait, the
// settings, the status message and the loaded saved-card id. Everything below it receives current
// values and reports changes through the callbacks handed down from here.

import React, { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { createEmptyCard, type CardLayout, type CardRecord } from '../model/card';
import { loadSettings, saveSettings, type Settings } from '../settings/settings';
import { STICKY_OFFSET_VAR, themeRootProps } from '../settings/themes';
import { AutoGrowProvider } from '../settings/useAutoGrow';
import { clearAutosave, flushWhenHidden, loadAutosave, writeAutosave } from './autosave';
import { createCardActions, type CardActionState } from './cardActions';
import {
  AUTOSAVE_DELAY_MS,
  RESTORED_STATUS,
  editorMode,
  effectiveLayout,
  initialEditingLayout,
  isMenuBarPinned,
  mergeCard,
  settingsForApply,
  stickyOffset,
} from './editorState';
import { MenuBar } from './MenuBar';
import { storedPortrait } from './pageFiles';
import type { SavedCardRecord } from './savedCards';
import { CardImagePanel } from '../image/CardImagePanel';
import { CardSections, LoadingBox, PageFooter } from './slots';
import { StatusMessage } from './StatusMessage';
import { completeStoredCard, readStoredState } from './storedCard';
import { useFileDropGuard } from './useFileDropGuard';
import { useStatusMessage } from './useStatusMessage';

export function CardEditorApp(): React.JSX.Element {
  // Settings are read once, before the first drawing, so it already has the right theme and layout.
  const [settings, setSettings] = useState<Settings>(loadSettings);
  const [card, setCard] = useState<CardRecord>(createEmptyCard);
  const [version, setVersion] = useState<CardLayout>(() => initialEditingLayout(settings));
  const [imageData, setImageData] = useState<string | null>(null);
  const [imageBlob, setImageBlob] = useState<Blob | null>(null);
  const [loadedCardId, setLoadedCardId] = useState<string | null>(null);
  const [status, showStatus] = useStatusMessage();
  const [lastSavedAt, setLastSavedAt] = useState<number | null>(null);
  const [autosaveFailed, setAutosaveFailed] = useState(false);
  const [restoring, setRestoring] = useState(true);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [menuBarHeight, setMenuBarHeight] = useState(0);

  // Handlers that run after awaits read the settings from here, never from a stale closure.
  const settingsRef = useRef(settings);
  const commitSettings = useCallback((next: Settings): void => {
    settingsRef.current = next;
    setSettings(next);
    saveSettings(next);
  }, []);

  const updateCard = useCallback((partial: Partial<CardRecord>): void => {
    setCard((current) => mergeCard(current, partial));
  }, []);

  // Both forms of the portrait are replaced together; none for either lets the panel draw the placeholder.
  const setCardImage = useCallback((dataUrl: string | null, blob: Blob | null): void => {
    setImageData(dataUrl);
    setImageBlob(blob);
  }, []);

  const setEditingVersion = useCallback(
    (layout: CardLayout): void => {
      const current = settingsRef.current;
      const effective = effectiveLayout(layout, current);
      setVersion(effective);
      if (current.formatVersion !== effective) commitSettings({ ...current, formatVersion: effective });
    },
    [commitSettings],
  );

  const selectFormat = useCallback(
    (layout: CardLayout): void => {
      const current = settingsRef.current;
      const effective = effectiveLayout(layout, current);
      setVersion(effective);
      commitSettings({ ...current, formatVersion: effective });
    },
    [commitSettings],
  );

  const applySettings = useCallback(
    (next: Settings): void => {
      const kept = settingsForApply(next);
      commitSettings(kept);
      if (!kept.allowOtherFormats) setVersion('v1');
    },
    [commitSettings],
  );

  const toggleSettings = useCallback((): void => setSettingsOpen((open) => !open), []);

  // Start-up restore: once, also under the development double run of effects.
  const restoreStarted = useRef(false);
  useEffect(() => {
    if (restoreStarted.current) return;
    restoreStarted.current = true;
    void (async () => {
      const restored = readStoredState(loadAutosave());
      if (restored) {
        setCard(restored.card);
        setImageData(restored.imageData);
        setLastSavedAt(restored.savedAt);
        if (restored.loadedCardId !== null) setLoadedCardId(restored.loadedCardId);
        if (restored.imageData !== null) {
          // A portrait that is not a PNG data URL, or does not decode, is dropped; the image panel
          // then supplies the placeholder.
          const portrait = await storedPortrait(restored.imageData);
          if (portrait) {
            setImageBlob(portrait.blob);
          } else {
            console.error('Error loading from localStorage:', new Error('The stored portrait is not a PNG image'));
            setImageData(null);
          }
        }
        showStatus(RESTORED_STATUS);
      }
      // Releasing the auto-save counts as a change: every start writes the working state once.
      setRestoring(false);
    })();
  }, [showStatus]);

  // Auto-save: 500 ms after the last change of a watched item; nothing while restoring. A write
  // still waiting is done at once when the page is hidden or closed.
  const pendingSave = useRef<(() => void) | null>(null);
  useEffect(() => {
    if (restoring) return;
    const save = (): void => {
      window.clearTimeout(timer);
      pendingSave.current = null;
      const saved = writeAutosave({ cardData: card, version, imageData, loadedCardId });
      if (saved) {
        setLastSavedAt(saved.savedAt);
        setAutosaveFailed(false);
      } else {
        setAutosaveFailed(true);
      }
    };
    const timer = window.setTimeout(save, AUTOSAVE_DELAY_MS);
    pendingSave.current = save;
    return () => {
      window.clearTimeout(timer);
      if (pendingSave.current === save) pendingSave.current = null;
    };
  }, [restoring, card, version, imageData, loadedCardId]);
  useEffect(() => flushWhenHidden(window, () => pendingSave.current?.()), []);

  // Pinned menu bar: measured at once and whenever its size changes, for the sticky image column.
  const pinned = isMenuBarPinned(settings, settingsOpen);
  const menuBarRef = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const bar = menuBarRef.current;
    if (!pinned || !bar) {
      setMenuBarHeight(0);
      return undefined;
    }
    const measure = (): void => setMenuBarHeight(bar.getBoundingClientRect().height);
    measure();
    if (typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(measure);
    observer.observe(bar);
    return () => observer.disconnect();
  }, [pinned, settings.allowOtherFormats, settings.janitorMode]);

  const mode = editorMode(settings);
  const marks = themeRootProps(settings);
  const rootStyle: React.CSSProperties = pinned
    ? ({ ...marks.style, [STICKY_OFFSET_VAR]: stickyOffset(menuBarHeight) } as React.CSSProperties)
    : marks.style;

  // The card file actions read the state as it stands when they run.
  const actionState = useRef<CardActionState>({ card, version, imageBlob, exportDirectory: settings.exportDirectory });
  actionState.current = { card, version, imageBlob, exportDirectory: settings.exportDirectory };
  const actions = useMemo(
    () =>
      createCardActions({
        current: () => actionState.current,
        replaceCard: setCard,
        setEditingVersion,
        setPortrait: setCardImage,
        showStatus,
        forgetStoredState: () => {
          clearAutosave();
          setLastSavedAt(null);
          setLoadedCardId(null);
        },
      }),
    [setCardImage, setEditingVersion, showStatus],
  );

  // A saved card replaces the working state. Its portrait is checked before anything changes, so
  // the card never stands in front of the previous portrait's bytes; a portrait that does not
  // decode is dropped and the image panel draws the placeholder.
  const loadRequest = useRef(0);
  const loadSavedCard = useCallback(
    (record: SavedCardRecord): void => {
      const request = ++loadRequest.current;
      void storedPortrait(record.imageData).then((portrait) => {
        if (request !== loadRequest.current) return; // a later load decides
        setCard(completeStoredCard(record.cardData));
        setEditingVersion(record.version);
        setCardImage(portrait?.dataUrl ?? null, portrait?.blob ?? null);
        setLoadedCardId(record.id);
      });
    },
    [setCardImage, setEditingVersion],
  );

  useFileDropGuard();

  return (
    <div data-testid="editor-root" {...marks.attributes} style={rootStyle} className="min-h-screen bg-gray-900">
      <AutoGrowProvider value={settings.autoGrow}>
        <StatusMessage text={status} />
        <div
          ref={menuBarRef}
          data-testid={pinned ? 'sticky-menu-bar' : undefined}
          className={pinned ? 'sticky top-0 z-40 bg-gray-900 shadow-lg shadow-black/25' : undefined}
        >
          <MenuBar
            settings={settings}
            mode={mode}
            version={version}
            lastSavedAt={lastSavedAt}
            autosaveFailed={autosaveFailed}
            settingsOpen={settingsOpen}
            onToggleSettings={toggleSettings}
            onApplySettings={applySettings}
            onSelectFormat={selectFormat}
            onNewCard={actions.newCard}
            onImportFile={actions.importFile}
            onExportJson={actions.exportJson}
            onExportPng={actions.exportPng}
            card={card}
            imageData={imageData}
            loadedCardId={loadedCardId}
            onLoadSavedCard={loadSavedCard}
            onLoadedCardIdChange={setLoadedCardId}
            onStatusChange={showStatus}
          />
        </div>
        <main className="mx-auto max-w-6xl px-4 py-4 md:p-6">
          <div className="flex flex-col items-center gap-6 lg:flex-row lg:items-start lg:gap-8">
            <div data-testid="image-column" className="portrait-sticky shrink-0 lg:self-start">
              {restoring ? (
                <LoadingBox />
              ) : (
                <CardImagePanel
                  imageData={imageData}
                  onImageChange={setCardImage}
                  onPngCardDetected={actions.importDetectedCard}
                />
              )}
            </div>
            <div data-testid="sections-column" className="flex w-full min-w-0 flex-1 flex-col gap-6">
              <CardSections
                card={card}
                version={version}
                mode={mode}
                theme={settings.theme}
                imageData={imageData}
                onChange={updateCard}
              />
            </div>
          </div>
        </main>
        <PageFooter />
      </AutoGrowProvider>
    </div>
  );
}
