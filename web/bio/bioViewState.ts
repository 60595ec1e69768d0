// The bio editor's two remembered choices: the open tab and the view mode, each stored as plain
// text under its own key. Reading falls back to the default for anything but an exact known value
// (or when storage is unavailable); a refused write is ignored and the choice lasts while the
// editor lives.

export type BioTab = 'code' | 'builder';
export type BioViewMode = 'html' | 'preview' | 'both';

export const BIO_TAB_KEY = 'quorvel-bio-tab';
export const BIO_VIEW_MODE_KEY = 'quorvel-bio-view-mode';

const TABS: readonly BioTab[] = ['code', 'builder'];
const VIEW_MODES: readonly BioViewMode[] = ['html', 'preview', 'both'];

function readChoice<T extends string>(key: string, choices: readonly T[], fallback: T): T {
  try {
    const stored: unknown = localStorage.getItem(key);
    return choices.find((choice) => choice === stored) ?? fallback;
  } catch {
    return fallback;
  }
}

function writeChoice(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // Storage full or unavailable: the choice holds for this session only.
  }
}

export function loadBioTab(): BioTab {
  return readChoice(BIO_TAB_KEY, TABS, 'code');
}

export function saveBioTab(tab: BioTab): void {
  writeChoice(BIO_TAB_KEY, tab);
}

export function loadBioViewMode(): BioViewMode {
  return readChoice(BIO_VIEW_MODE_KEY, VIEW_MODES, 'both');
}

export function saveBioViewMode(mode: BioViewMode): void {
  writeChoice(BIO_VIEW_MODE_KEY, mode);
}
