// What the card sections receive from the editor root, and the rule that lets a section skip
// drawing when nothing it shows has changed.

import type { CardLayout, CardRecord } from '../model/card';

export type EditorMode = 'janitor' | 'standard';

export interface CardSectionProps {
  /** The working card; read only. */
  readonly data: CardRecord;
  readonly version: CardLayout;
  /** Called once per edit with a partial card holding only the changed member. */
  readonly onChange: (partial: Partial<CardRecord>) => void;
}

/**
 * A `memo` comparison for a section that reads the given card members: equal when those members,
 * and every prop other than `data`, are the same values as before. A keystroke in one section
 * then redraws that section only.
 */
export function sameSectionProps<P extends { readonly data: CardRecord }>(
  members: readonly (keyof CardRecord)[],
): (before: P, after: P) => boolean {
  return (before, after) => {
    for (const key of Object.keys(after) as (keyof P)[]) {
      if (key !== 'data' && !Object.is(before[key], after[key])) return false;
    }
    if (Object.keys(before).length !== Object.keys(after).length) return false;
    return members.every((member) => Object.is(before.data[member], after.data[member]));
  };
}
