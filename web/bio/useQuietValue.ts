// A value that a view may show late while it changes in a burst: the bio code box follows edits
// typed into the preview once they pause, so that rewriting and laying out the whole text of a
// long bio is not paid on every keystroke of someone typing elsewhere.
import { useCallback, useEffect, useState } from 'react';

/** How long a burst of changes must pause before the late value follows. */
export const QUIET_MS = 250;

/**
 * `value`, except that while `inBurst` is true a new value is shown only once no other has come
 * for `QUIET_MS`; any other change shows at once. The returned function shows the latest value
 * now (before the user acts on what is shown).
 */
export function useQuietValue<T>(value: T, inBurst: boolean): readonly [T, () => void] {
  const [shown, setShown] = useState(value);
  useEffect(() => {
    if (Object.is(shown, value)) return undefined;
    if (!inBurst) {
      setShown(() => value);
      return undefined;
    }
    const timer = setTimeout(() => setShown(() => value), QUIET_MS);
    return () => clearTimeout(timer);
  }, [value, inBurst, shown]);
  const showNow = useCallback(() => setShown(() => value), [value]);
  return [inBurst ? shown : value, showNow];
}
