// The menu bar: the header (title, format selector or format lock, notes, the button row, the
// settings panel while it is open, the hidden import picker), then the format banner (editor mode,
// editing layout, what the layout carries, the last auto-save).

import React, { useRef } from 'react';
import { formatLabel, type CardLayout, type CardRecord } from '../model/card';
import { lazyView, ViewLoadFailed } from '../settings/lazyView';
import type { Settings } from '../settings/settings';
import { AutosaveStatus } from './AutosaveStatus';
import { IMPORT_ACCEPT } from './cardImport';
import type { EditorMode } from './editorState';
import { FormatSelector } from './FormatSelector';
import {
  bannerPrefix,
  JANITOR_FORMAT_WARNING,
  layoutNote,
  LOCK_BADGE_TOOLTIP,
  LOCK_NOTE,
  lockBadgeText,
} from './header';
import { staticFileUrl } from './pageFiles';
import { SavedCardsMenu } from './SavedCardsMenu';
import type { SavedCardRecord } from './savedCards';

export const SETTINGS_LOAD_FAILED = 'The settings panel could not be loaded. Close it and open it again to retry.';

// The settings panel is not on the first screen: its script loads apart from the page's.
const SettingsPanel = lazyView(
  () => import('../settings/SettingsPanel').then((m) => m.SettingsPanel),
  () => <ViewLoadFailed text={SETTINGS_LOAD_FAILED} />,
);

export interface MenuBarProps {
  readonly settings: Settings;
  readonly mode: EditorMode;
  readonly version: CardLayout;
  /** Time of the last successful auto-save or of the restored record; null: none yet. */
  readonly lastSavedAt: number | null;
  /** The latest auto-save failed; stays set until a write succeeds. */
  readonly autosaveFailed: boolean;
  readonly settingsOpen: boolean;
  readonly onToggleSettings: () => void;
  readonly onApplySettings: (next: Settings) => void;
  readonly onSelectFormat: (layout: CardLayout) => void;
  readonly onNewCard: () => void;
  readonly onImportFile: (file: File) => void;
  readonly onExportJson: () => void;
  readonly onExportPng: () => void;
  // The saved-cards menu.
  readonly card: CardRecord;
  readonly imageData: string | null;
  readonly loadedCardId: string | null;
  readonly onLoadSavedCard: (record: SavedCardRecord) => void;
  readonly onLoadedCardIdChange: (id: string | null) => void;
  readonly onStatusChange: (text: string) => void;
}

const BUTTON = 'rounded-lg px-4 py-2 text-sm font-medium transition-colors duration-150';
const PLAIN = `${BUTTON} bg-gray-700 text-[#e5e5e5] hover:bg-gray-600`;
const ACCENT = `${BUTTON} bg-orange-600 text-white hover:bg-orange-500`;
const EXPORT_PNG = `${BUTTON} bg-[oklch(62.7%_.194_149.214)] text-white hover:bg-[oklch(72.3%_.219_149.579)]`;

function FormatCaption({ children }: { children: React.ReactNode }): React.JSX.Element {
  return (
    <div className="flex items-center gap-2">
      <span className="text-sm text-[#a3a3a3]">Format:</span>
      {children}
    </div>
  );
}

/** The format selector with its caption: in the title row from 768 px (wide), in a row of its own below. */
function FormatChoice(props: {
  readonly wide: boolean;
  readonly version: CardLayout;
  readonly onSelect: (layout: CardLayout) => void;
}): React.JSX.Element {
  return (
    <div
      data-testid={props.wide ? 'format-selector-wide' : 'format-selector-narrow'}
      className={props.wide ? 'hidden md:block' : 'md:hidden'}
    >
      <FormatCaption>
        <FormatSelector version={props.version} onSelect={props.onSelect} />
      </FormatCaption>
    </div>
  );
}

export function MenuBar(props: MenuBarProps): React.JSX.Element {
  const { settings, mode, version, lastSavedAt, autosaveFailed, settingsOpen } = props;
  const unlocked = settings.allowOtherFormats;
  const picker = useRef<HTMLInputElement>(null);

  const onPick = (event: React.ChangeEvent<HTMLInputElement>): void => {
    const file = event.target.files?.[0];
    // Cleared after every pick, so that picking the same file again starts a new import.
    event.target.value = '';
    if (file) props.onImportFile(file);
  };

  return (
    <>
      <header className="border-b border-gray-700 bg-gray-800 p-4 md:px-6">
        <div className="mx-auto flex max-w-6xl flex-col gap-4">
          <div className="flex items-center justify-between gap-4">
            <h1 className="flex items-center gap-2 text-xl font-bold text-[#f5f5f5]">
              <img src={staticFileUrl('icon.svg')} alt="" className="size-8" />
              Character Card Editor
            </h1>
            {unlocked ? (
              <FormatChoice wide version={version} onSelect={props.onSelectFormat} />
            ) : (
              <div className="flex flex-col items-end gap-0.5">
                <FormatCaption>
                  <span
                    data-testid="format-locked-badge"
                    title={LOCK_BADGE_TOOLTIP}
                    className="rounded-lg border border-gray-600 bg-gray-700 px-3 py-1.5 text-sm font-medium text-[#d4d4d4]"
                  >
                    {lockBadgeText(mode)}
                  </span>
                </FormatCaption>
                <span className="text-xs text-[#525252] italic">{LOCK_NOTE}</span>
              </div>
            )}
          </div>
          {settings.janitorMode && unlocked && (
            <p data-testid="janitor-format-warning" className="text-xs text-amber-400">
              {JANITOR_FORMAT_WARNING}
            </p>
          )}
          {unlocked && (
            <FormatChoice wide={false} version={version} onSelect={props.onSelectFormat} />
          )}
          <div className="flex flex-col gap-2 sm:flex-row sm:flex-wrap sm:gap-3">
            <button type="button" onClick={props.onNewCard} className={PLAIN}>
              New Card
            </button>
            <button type="button" onClick={() => picker.current?.click()} className={PLAIN}>
              Import Card
            </button>
            <SavedCardsMenu
              currentCardData={props.card}
              currentVersion={version}
              currentImageData={props.imageData}
              loadedCardId={props.loadedCardId}
              onLoad={props.onLoadSavedCard}
              onLoadedCardIdChange={props.onLoadedCardIdChange}
              onStatusChange={props.onStatusChange}
            />
            <button type="button" onClick={props.onExportJson} className={ACCENT}>
              Export JSON
            </button>
            <button
              type="button"
              onClick={props.onToggleSettings}
              aria-expanded={settingsOpen}
              className={settingsOpen ? `${BUTTON} bg-orange-600 text-white` : PLAIN}
            >
              Settings
            </button>
            <button type="button" onClick={props.onExportPng} className={EXPORT_PNG}>
              Export PNG
            </button>
          </div>
          {settingsOpen && <SettingsPanel settings={settings} onChange={props.onApplySettings} />}
        </div>
        <input
          ref={picker}
          type="file"
          accept={IMPORT_ACCEPT}
          data-testid="import-file-input"
          className="hidden"
          onChange={onPick}
        />
      </header>
      <div className="px-4 pt-4 md:px-6">
        <div className="mx-auto flex max-w-6xl flex-col gap-1 rounded-lg border border-gray-700 bg-gray-800 px-3 py-2 text-xs sm:flex-row sm:items-center sm:justify-between md:px-4 md:text-sm">
          <span>
            <span className="text-[#a3a3a3]">{bannerPrefix(mode)}</span>
            <span data-testid="editing-layout" className="font-medium text-orange-400">
              {formatLabel(version)}
            </span>
            <span data-testid="layout-note" className="ml-2 hidden text-[#737373] md:inline">
              {layoutNote(mode, version)}
            </span>
          </span>
          <AutosaveStatus lastSavedAt={lastSavedAt} failed={autosaveFailed} />
        </div>
      </div>
    </>
  );
}
