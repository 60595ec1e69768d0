// The menu bar: the header, then the format banner. This is the bar's first, small form: title,
// the "Settings" button with the settings panel, and the banner with the editing layout and the
// auto-save line. The format selector or lock, the card actions (New Card, Import Card, Export
// JSON, Export PNG), the saved-cards menu and the import picker join it here.

import type React from 'react';
import { formatLabel, type CardLayout } from '../model/card';
import { SettingsPanel } from '../settings/SettingsPanel';
import type { Settings } from '../settings/settings';
import { AutosaveStatus } from './AutosaveStatus';
import type { EditorMode } from './editorState';
import { staticFileUrl } from './pageFiles';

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
}

const BUTTON = 'rounded-lg px-4 py-2 text-sm font-medium transition-colors duration-150';

export function MenuBar(props: MenuBarProps): React.JSX.Element {
  const { settings, mode, version, lastSavedAt, autosaveFailed, settingsOpen } = props;
  return (
    <>
      <header className="border-b border-gray-700 bg-gray-800 p-4 md:px-6">
        <div className="mx-auto flex max-w-6xl flex-col gap-4">
          <div className="flex items-center justify-between gap-4">
            <h1 className="flex items-center gap-2 text-xl font-bold text-[#f5f5f5]">
              <img src={staticFileUrl('icon.svg')} alt="" className="size-8" />
              Character Card Editor
            </h1>
          </div>
          <div className="flex flex-col gap-2 sm:flex-row sm:flex-wrap sm:gap-3">
            <button
              type="button"
              onClick={props.onToggleSettings}
              aria-expanded={settingsOpen}
              className={
                settingsOpen
                  ? `${BUTTON} bg-orange-600 text-white`
                  : `${BUTTON} bg-gray-700 text-[#e5e5e5] hover:bg-gray-600`
              }
            >
              Settings
            </button>
          </div>
          {settingsOpen && <SettingsPanel settings={settings} onChange={props.onApplySettings} />}
        </div>
      </header>
      <div className="px-4 pt-4 md:px-6">
        <div className="mx-auto flex max-w-6xl flex-col gap-1 rounded-lg border border-gray-700 bg-gray-800 px-3 py-2 text-xs sm:flex-row sm:items-center sm:justify-between md:px-4 md:text-sm">
          <span>
            <span className="text-[#a3a3a3]">{mode === 'janitor' ? 'JanitorAI mode · importing as ' : 'Editing as '}</span>
            <span data-testid="editing-layout" className="font-medium text-orange-400">
              {formatLabel(version)}
            </span>
          </span>
          <AutosaveStatus lastSavedAt={lastSavedAt} failed={autosaveFailed} />
        </div>
      </div>
    </>
  );
}
