import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { QUIET_MS, useQuietValue } from './useQuietValue';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

/**
 * A step and what the view shows after it: a change (`late` as the caller decides it when the
 * change comes), a render that changes nothing else, a render that holds the view or ends the
 * hold, time passing, or a call of `showNow`.
 */
type Step =
  | readonly ['change', value: string, late: boolean, shows: string]
  | readonly ['render', late: boolean, waits: boolean, shows: string]
  | readonly ['hold', held: boolean, shows: string]
  | readonly ['wait', ms: number, shows: string]
  | readonly ['showNow', shows: string];

describe('useQuietValue', () => {
  it.each<[name: string, steps: readonly Step[]]>([
    [
      'late changes show once none has come for the quiet time',
      [
        ['change', 'a', true, 's'],
        ['wait', QUIET_MS - 1, 's'],
        ['change', 'ab', true, 's'],
        ['wait', QUIET_MS - 1, 's'],
        ['wait', 1, 'ab'],
      ],
    ],
    [
      'a change made here shows at once, and the late ones before it with it',
      [
        ['change', 'a', true, 's'],
        ['change', 'ax', false, 'ax'],
        ['wait', QUIET_MS, 'ax'],
      ],
    ],
    [
      // Typed x, then Backspace back to the text the late change brought: never x again.
      'a change back to a text that came late shows at once when it is not late itself',
      [
        ['change', 'a', true, 's'],
        ['wait', QUIET_MS, 'a'],
        ['change', 'ax', false, 'ax'],
        ['change', 'a', false, 'a'],
        ['wait', QUIET_MS, 'a'],
      ],
    ],
    [
      'the decision is taken once per change: a later render of the same value keeps it',
      [
        ['change', 'ax', false, 'ax'],
        ['render', true, true, 'ax'],
        ['change', 'axy', true, 'ax'],
        ['render', false, true, 'ax'],
        ['wait', QUIET_MS, 'axy'],
      ],
    ],
    [
      'a late change back to an older text waits without showing anything older',
      [
        ['change', 'a', false, 'a'],
        ['change', 's', true, 'a'],
        ['wait', QUIET_MS, 's'],
      ],
    ],
    [
      'showNow shows the newest value at once and ends the wait',
      [
        ['change', 'a', true, 's'],
        ['change', 'ab', true, 's'],
        ['showNow', 'ab'],
        ['wait', QUIET_MS, 'ab'],
      ],
    ],
    [
      'a held view shows what waits only when told to',
      [
        ['change', 'a', true, 's'],
        ['hold', true, 's'],
        ['wait', QUIET_MS * 4, 's'],
        ['showNow', 'a'],
        ['hold', false, 'a'],
      ],
    ],
    [
      'the quiet time counts again from the end of a hold',
      [
        ['change', 'a', true, 's'],
        ['wait', QUIET_MS - 1, 's'],
        ['hold', true, 's'],
        ['wait', QUIET_MS, 's'],
        ['hold', false, 's'],
        ['wait', QUIET_MS - 1, 's'],
        ['wait', 1, 'a'],
      ],
    ],
    [
      'a hidden view shows the newest value, and nothing waits',
      [
        ['change', 'a', true, 's'],
        ['render', false, false, 'a'],
        ['render', true, true, 'a'],
        ['wait', QUIET_MS, 'a'],
      ],
    ],
  ])('%s', (_name, steps) => {
    let props = { value: 's', late: false, waits: true, held: false };
    const { result, rerender } = renderHook((p: typeof props) => useQuietValue(p.value, p.late, p.waits, p.held), {
      initialProps: props,
    });
    expect(result.current[0]).toBe('s');
    steps.forEach((step, i) => {
      if (step[0] === 'change') {
        props = { ...props, value: step[1], late: step[2] };
        rerender(props);
      } else if (step[0] === 'render') {
        props = { ...props, late: step[1], waits: step[2] };
        rerender(props);
      } else if (step[0] === 'hold') {
        props = { ...props, held: step[1] };
        rerender(props);
      } else if (step[0] === 'wait') {
        act(() => vi.advanceTimersByTime(step[1]));
      } else {
        act(() => result.current[1]());
      }
      expect(result.current[0], `step ${i}`).toBe(step.at(-1));
    });
  });
});
