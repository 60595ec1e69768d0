// The settings form shown under the header. It keeps no settings of its own: every control builds a
// whole new record from the one it was given, with one member changed, and hands it to onChange.
import { useId, useRef, useState, type ReactNode } from 'react';
import { chooseExportFolder, isDesktop } from '../cardfiles/save';
import {
  AUTO_GROW_FIELDS,
  AUTO_GROW_LABELS,
  DEFAULT_SETTINGS,
  type AutoGrowKey,
  type Settings,
  type ThemeId,
} from './settings';

export interface ThemeOption {
  readonly value: ThemeId;
  readonly label: string;
  readonly description: string;
  readonly swatch: string;
}

/** The fixed themes; the panel appends Custom, whose swatch is the current accent. */
export const THEME_OPTIONS: readonly ThemeOption[] = [
  {
    value: 'default',
    label: 'Classic',
    description: 'Gray backgrounds with orange accents',
    swatch: '#F97316',
  },
  {
    value: 'janitor',
    label: 'JanitorAI',
    description: 'Dark purple accents matching JanitorAI',
    swatch: '#8B5CF6',
  },
  {
    value: 'christmas',
    label: 'Christmas',
    description: 'Pine green with red and gold accents',
    swatch: '#DC2626',
  },
];

const CUSTOM_THEME_LABEL = 'Custom';
const CUSTOM_THEME_DESCRIPTION = 'Pick your own accent and background';

export interface SettingsPanelProps {
  readonly settings: Settings;
  readonly onChange: (settings: Settings) => void;
}

const SECTION = 'border-t border-gray-700 pt-3';
const CAPTION = 'text-sm font-medium text-gray-200';
const SMALL_BUTTON =
  'shrink-0 rounded-md bg-gray-700 px-3 py-1 text-xs text-gray-100 transition-colors duration-150 hover:bg-gray-600 disabled:cursor-not-allowed disabled:opacity-50';

interface CheckboxRowProps {
  readonly title: string;
  readonly description: string;
  readonly checked: boolean;
  readonly testId: string;
  readonly onToggle: (checked: boolean) => void;
}

function CheckboxRow({ title, description, checked, testId, onToggle }: CheckboxRowProps): ReactNode {
  return (
    <label className="flex cursor-pointer items-start gap-3">
      <input
        type="checkbox"
        className="mt-1 shrink-0"
        checked={checked}
        data-testid={testId}
        onChange={(event) => onToggle(event.target.checked)}
      />
      <span className="min-w-0">
        <span className="block text-sm font-medium text-gray-200">{title}</span>
        <span className="block text-xs text-gray-400">{description}</span>
      </span>
    </label>
  );
}

interface ThemeButtonProps {
  readonly option: ThemeOption;
  readonly selected: boolean;
  readonly onSelect: () => void;
}

function ThemeButton({ option, selected, onSelect }: ThemeButtonProps): ReactNode {
  const look = selected
    ? 'border-gray-500 bg-gray-700 text-gray-100'
    : 'border-gray-700 bg-gray-900 text-gray-400 hover:border-gray-600 hover:text-gray-200';
  return (
    <button
      type="button"
      role="radio"
      aria-checked={selected}
      data-testid={`theme-${option.value}`}
      onClick={onSelect}
      className={`flex items-center gap-2 rounded-md border px-3 py-2 text-left transition-colors duration-150 ${look}`}
    >
      <span
        aria-hidden="true"
        className="h-4 w-4 shrink-0 rounded-full border border-gray-600"
        style={{ backgroundColor: option.swatch }}
      />
      <span className="min-w-0">
        <span className="block text-sm font-medium">{option.label}</span>
        <span className="block text-xs text-gray-500">{option.description}</span>
      </span>
    </button>
  );
}

interface ColorInputProps {
  readonly label: string;
  readonly value: string;
  readonly testId: string;
  readonly onPick: (color: string) => void;
}

function ColorInput({ label, value, testId, onPick }: ColorInputProps): ReactNode {
  return (
    <label className="flex items-center gap-2 text-xs text-gray-400">
      {label}
      <input
        type="color"
        value={value}
        data-testid={testId}
        onChange={(event) => onPick(event.target.value)}
        className="h-7 w-10 cursor-pointer rounded border border-gray-600 bg-transparent"
      />
    </label>
  );
}

export function SettingsPanel({ settings, onChange }: SettingsPanelProps): ReactNode {
  const [advancedOpen, setAdvancedOpen] = useState(false);
  const [picking, setPicking] = useState(false);
  const themeCaptionId = useId();

  // The folder pick is awaited; when it ends, build on the record as it is then, not as it was.
  const latest = useRef(settings);
  latest.current = settings;

  const change = (patch: Partial<Settings>): void => onChange({ ...settings, ...patch });

  const themeOptions: readonly ThemeOption[] = [
    ...THEME_OPTIONS,
    {
      value: 'custom',
      label: CUSTOM_THEME_LABEL,
      description: CUSTOM_THEME_DESCRIPTION,
      swatch: settings.customAccent,
    },
  ];

  const toggleAutoGrow = (key: AutoGrowKey, on: boolean): void =>
    change({ autoGrow: { ...settings.autoGrow, [key]: on } });

  const pickFolder = async (): Promise<void> => {
    setPicking(true);
    try {
      const folder = await chooseExportFolder();
      if (folder) onChange({ ...latest.current, exportDirectory: folder });
    } catch (error) {
      console.error('Error picking export folder:', error);
    } finally {
      setPicking(false);
    }
  };

  return (
    <div className="space-y-4 rounded-lg border border-gray-700 bg-gray-800 p-4">
      <h2 className="text-sm font-semibold text-gray-100">Settings</h2>

      <CheckboxRow
        title="JanitorAI mode"
        description="JanitorAI's field names (Bio, Personality, ...) with the card locked to V1, matching how JanitorAI's PNG import maps fields. Default on."
        checked={settings.janitorMode}
        testId="toggle-janitor-mode"
        onToggle={(on) => change({ janitorMode: on })}
      />

      <div className={SECTION}>
        <CheckboxRow
          title="Pin the menu bar"
          description="Keeps the header buttons and the format banner at the top of the window while the card scrolls. Pinning pauses while Settings is open so the panel can scroll normally."
          checked={settings.stickyMenuBar}
          testId="toggle-sticky-menu-bar"
          onToggle={(on) => change({ stickyMenuBar: on })}
        />
      </div>

      <div className={SECTION}>
        <div id={themeCaptionId} className={`mb-2 ${CAPTION}`}>
          Theme
        </div>
        <div role="radiogroup" aria-labelledby={themeCaptionId} className="flex flex-wrap gap-2">
          {themeOptions.map((option) => (
            <ThemeButton
              key={option.value}
              option={option}
              selected={settings.theme === option.value}
              onSelect={() => change({ theme: option.value })}
            />
          ))}
        </div>
        {settings.theme === 'custom' && (
          <div
            data-testid="custom-theme-controls"
            className="mt-3 flex flex-wrap items-center gap-4 rounded-md border border-gray-700 bg-gray-900 p-3"
          >
            <ColorInput
              label="Accent"
              value={settings.customAccent}
              testId="custom-accent"
              onPick={(color) => change({ customAccent: color })}
            />
            <ColorInput
              label="Background"
              value={settings.customBackground}
              testId="custom-background"
              onPick={(color) => change({ customBackground: color })}
            />
            <button
              type="button"
              data-testid="custom-theme-reset"
              onClick={() =>
                change({
                  customAccent: DEFAULT_SETTINGS.customAccent,
                  customBackground: DEFAULT_SETTINGS.customBackground,
                })
              }
              className="ml-auto text-xs text-gray-400 underline transition-colors duration-150 hover:text-gray-200"
            >
              Reset colors
            </button>
          </div>
        )}
      </div>

      <div className={SECTION} data-testid="auto-grow-section">
        <div className={CAPTION}>Auto-growing fields</div>
        <p className="mt-1 text-xs text-gray-400">
          Tick a field and its box grows taller as you type instead of scrolling inside a fixed
          height. All off by default.
        </p>
        <div className="mt-2 grid grid-cols-1 gap-1 sm:grid-cols-2">
          {AUTO_GROW_FIELDS.map((key) => (
            <label key={key} className="flex cursor-pointer items-center gap-2 text-sm text-gray-300">
              <input
                type="checkbox"
                checked={settings.autoGrow[key]}
                data-testid={`auto-grow-${key}`}
                onChange={(event) => toggleAutoGrow(key, event.target.checked)}
              />
              {AUTO_GROW_LABELS[key]}
            </label>
          ))}
        </div>
        {settings.autoGrow.bio && (
          <p
            data-testid="auto-grow-bio-warning"
            className="mt-2 rounded border border-amber-500/40 bg-amber-500/10 px-2 py-1.5 text-xs text-amber-300"
          >
            The Bio editor grows with its HTML, so it will no longer line up with the preview beside
            it. The preview keeps its normal height.
          </p>
        )}
      </div>

      {isDesktop() && (
        <div className={SECTION} data-testid="export-folder-section">
          <div className={CAPTION}>Export folder</div>
          <p className="mt-1 text-xs text-gray-400">
            PNG and JSON exports go straight into this folder. Leave it empty to pick a location
            each time.
          </p>
          <div className="mt-2 flex items-center gap-2">
            {settings.exportDirectory ? (
              <>
                <div
                  data-testid="export-folder-path"
                  title={settings.exportDirectory}
                  className="min-w-0 flex-1 truncate rounded border border-gray-700 bg-gray-900 px-2 py-1 font-mono text-xs text-gray-300"
                >
                  {settings.exportDirectory}
                </div>
                <button
                  type="button"
                  data-testid="export-folder-change"
                  disabled={picking}
                  onClick={() => void pickFolder()}
                  className={SMALL_BUTTON}
                >
                  Change…
                </button>
                <button
                  type="button"
                  data-testid="export-folder-clear"
                  onClick={() => change({ exportDirectory: null })}
                  className={SMALL_BUTTON}
                >
                  Clear
                </button>
              </>
            ) : (
              <button
                type="button"
                data-testid="export-folder-choose"
                disabled={picking}
                onClick={() => void pickFolder()}
                className={SMALL_BUTTON}
              >
                Choose folder…
              </button>
            )}
          </div>
        </div>
      )}

      <div className={SECTION}>
        <button
          type="button"
          data-testid="advanced-toggle"
          aria-expanded={advancedOpen}
          onClick={() => setAdvancedOpen((open) => !open)}
          className="flex items-center gap-1.5 text-sm font-medium text-gray-300 transition-colors duration-150 hover:text-gray-100"
        >
          <span
            aria-hidden="true"
            className={`inline-block transition-transform duration-150 ${advancedOpen ? 'rotate-90' : ''}`}
          >
            ›
          </span>
          Advanced
        </button>
        {advancedOpen && (
          <div data-testid="advanced-settings" className="mt-3">
            <CheckboxRow
              title="Allow V2/V3 formats"
              description="Unlocks the V2, V3 and V1 Experimental formats. JanitorAI import is only verified with plain V1 cards, so leave this off unless you know you need it."
              checked={settings.allowOtherFormats}
              testId="toggle-allow-other-formats"
              onToggle={(on) => change({ allowOtherFormats: on })}
            />
          </div>
        )}
      </div>
    </div>
  );
}
