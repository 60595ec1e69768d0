// A value that a view may show late while it changes in a burst elsewhere: the bio code box follows
// edits typed into the preview once they pause, so that rewriting and laying out the whole text of
// a long bio is not paid on every keystroke of someone typing elsewhere.
import { useCallback, useEffect, useState } from 'react';
import { flushSync } from 'react-dom';

/** How long a burst of changes must pause before the late value follows. */
export const QUIET_MS = 250;

interface Shown<T> {
  /** The newest value, as of the last render. */
  readonly seen: T;
  /** What the view shows: `seen`, or a value that was the newest when it was shown. */
  readonly shown: T;
}

/**
 * What a view shows of `value`. Whether a change may be shown late is decided once, as it comes:
 * a change for which `late` is true then is shown once no other has come for `QUIET_MS`; any other
 * change is shown at once, and with it every change before it. The view only ever moves to the
 * newest value, so it never shows a text older than one it has shown. While `waits` is false (the
 * view is hidden) it shows `value` and nothing waits. While `held` is true the quiet time shows
 * nothing: what waits is shown by the returned function, or once `QUIET_MS` have passed after the
 * hold. The returned function shows the newest value now (before the user acts on what is shown).
 * When the quiet time ends the view shows the value in that same task: an event that comes after
 * it (a click into the view) finds the value shown, never decided on but not yet drawn.
 */
export function useQuietValue<T>(value: T, late: boolean, waits = true, held = false): readonly [T, () => void] {
  const [state, setState] = useState<Shown<T>>({ seen: value, shown: value });
  let now = state;
  if (!Object.is(now.seen, value)) now = { seen: value, shown: late && waits ? now.shown : value };
  else if (!waits && !Object.is(now.shown, value)) now = { seen: value, shown: value };
  // Taken during the render that brought the change: the decision belongs to this change alone.
  if (now !== state) setState(now);

  const { seen, shown } = now;
  useEffect(() => {
    if (held || Object.is(seen, shown)) return undefined;
    const timer = setTimeout(() => flushSync(() => setState(caughtUp)), QUIET_MS);
    return () => clearTimeout(timer);
  }, [seen, shown, held]);
  const showNow = useCallback(() => setState(caughtUp), []);
  return [shown, showNow];
}

function caughtUp<T>(state: Shown<T>): Shown<T> {
  return Object.is(state.seen, state.shown) ? state : { seen: state.seen, shown: state.seen };
}
