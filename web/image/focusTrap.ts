// Keeping keyboard focus inside a modal box while it is open: Tab and Shift+Tab go round its own
// controls, from wherever focus was, and focus goes back where it came from when the box closes.

import { useEffect, type RefObject } from 'react';

/** What Tab can stop on inside the box. */
const FOCUSABLE =
  'button:not(:disabled), a[href], input:not(:disabled), select:not(:disabled), textarea:not(:disabled), [tabindex]:not([tabindex="-1"])';

/**
 * Where Tab (or Shift+Tab, `backwards`) goes among `count` controls in a ring, from the one at
 * `current`; from none of them (-1) it goes to the first (or the last). -1 when there are none.
 */
export function cycleFocusIndex(count: number, current: number, backwards: boolean): number {
  if (count === 0) return -1;
  if (current < 0 || current >= count) return backwards ? count - 1 : 0;
  return (current + (backwards ? count - 1 : 1)) % count;
}

/**
 * While mounted, focus starts on the box (which needs tabIndex -1) and Tab never leaves it, even
 * when focus had fallen out (a click on the dimmed layer leaves it on the page's body). On unmount
 * focus returns to the element that had it before, if that is still there.
 */
export function useFocusTrap(boxRef: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    const box = boxRef.current;
    if (!box) return undefined;
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    box.focus();
    const onKeyDown = (event: KeyboardEvent): void => {
      if (event.key !== 'Tab' || event.ctrlKey || event.altKey || event.metaKey) return;
      event.preventDefault();
      const controls = [...box.querySelectorAll<HTMLElement>(FOCUSABLE)];
      const active = document.activeElement instanceof HTMLElement ? controls.indexOf(document.activeElement) : -1;
      (controls[cycleFocusIndex(controls.length, active, event.shiftKey)] ?? box).focus();
    };
    document.addEventListener('keydown', onKeyDown, true);
    return () => {
      document.removeEventListener('keydown', onKeyDown, true);
      if (before?.isConnected) before.focus();
    };
  }, [boxRef]);
}
