import { describe, expect, it } from 'vitest';
import { cycleFocusIndex } from './focusTrap';

describe('cycleFocusIndex', () => {
  it.each([
    // count, current, backwards, next
    [6, 0, false, 1],
    [6, 5, false, 0], // Tab on the last control goes round to the first
    [6, 0, true, 5], // Shift+Tab on the first goes round to the last
    [6, 3, true, 2],
    [6, -1, false, 0], // from outside the controls (the box itself, the page's body)
    [6, -1, true, 5],
    [1, 0, false, 0],
    [1, 0, true, 0],
    [0, -1, false, -1], // nothing to focus
  ])('of %i controls, from %i (backwards: %s) goes to %i', (count, current, backwards, next) => {
    expect(cycleFocusIndex(count, current, backwards)).toBe(next);
  });
});
