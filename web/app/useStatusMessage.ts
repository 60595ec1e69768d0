// The status message and its 3-second rule.

import { useCallback, useState } from 'react';
import { STATUS_DURATION_MS } from './editorState';

/**
 * The current status text (empty: none) and the function that shows one. Every message is cleared
 * 3 s after it was set, whatever the status then shows: timers are never cancelled or restarted,
 * so a message set less than 3 s after another goes when the earlier one's time runs out.
 */
export function useStatusMessage(): readonly [string, (text: string) => void] {
  const [status, setStatus] = useState('');
  const showStatus = useCallback((text: string): void => {
    setStatus(text);
    window.setTimeout(() => setStatus(''), STATUS_DURATION_MS);
  }, []);
  return [status, showStatus] as const;
}
