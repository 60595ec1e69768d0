// The auto-save line of the format banner: the time of the last write that went through, or a
// warning while writes fail (storage full or refused), which stays until a write succeeds again.

import type React from 'react';

export const AUTOSAVE_FAILED_TEXT = 'Auto-save failed: local storage is full or unavailable';

export interface AutosaveStatusProps {
  /** Time of the last successful write (or of the restored record), ms since 1970; null: none. */
  readonly lastSavedAt: number | null;
  /** The latest write failed. */
  readonly failed: boolean;
}

function savedTime(at: number): string {
  return new Date(at).toLocaleTimeString();
}

export function AutosaveStatus({ lastSavedAt, failed }: AutosaveStatusProps): React.JSX.Element | null {
  if (failed) {
    return (
      <span
        data-testid="autosave-warning"
        role="status"
        className="text-xs font-medium text-amber-400"
        title="Changes are not being kept between runs. Remove a large portrait or saved cards to free space."
      >
        {AUTOSAVE_FAILED_TEXT}
        {lastSavedAt !== null && ` (last auto-saved ${savedTime(lastSavedAt)})`}
      </span>
    );
  }
  if (lastSavedAt === null) return null;
  return (
    <span data-testid="autosave-time" className="text-xs text-[#737373]">
      Auto-saved {savedTime(lastSavedAt)}
    </span>
  );
}
