// What the user has typed into a text box since the page last emptied it by script, and which undo
// and redo steps stay within that typing.
//
// Both engines keep the typing of a box in their undo history after the page has set the box's
// value: an undo or redo there after the emptying replays that old typing into the box ("ab",
// Enter, Ctrl+Z, Ctrl+Shift+Z shows "abab"). A box that the page empties tells the user's own steps
// from those by the text they leave: an undo leads back to a text the box showed earlier since the
// emptying, a redo forward to one it showed later.

/** The texts the box has shown since it was emptied, oldest first (`''` first), and the one it shows. */
export interface TypedSince {
  readonly texts: readonly string[];
  readonly at: number;
}

/** A box just emptied by the page: nothing typed yet. */
export const EMPTIED: TypedSince = { texts: [''], at: 0 };

export type HistoryStep = 'historyUndo' | 'historyRedo';

/** The undo or redo step that an `input` or `beforeinput` event of this `inputType` is; null for an edit. */
export function historyStep(inputType: string): HistoryStep | null {
  return inputType === 'historyUndo' || inputType === 'historyRedo' ? inputType : null;
}

/** After an edit of the user's own that left `text`: what an undo had taken back can no longer be redone. */
export function edited(since: TypedSince, text: string): TypedSince {
  return { texts: [...since.texts.slice(0, since.at + 1), text], at: since.at + 1 };
}

/** Whether any of the user's typing since the emptying lies in the step's direction. */
export function canStep(since: TypedSince, step: HistoryStep): boolean {
  return step === 'historyUndo' ? since.at > 0 : since.at < since.texts.length - 1;
}

/**
 * After an undo or redo that left `text`: the box at the nearest text it showed in that direction,
 * or null when the text is none of those (the step was not the user's typing since the emptying).
 */
export function stepped(since: TypedSince, step: HistoryStep, text: string): TypedSince | null {
  const { texts, at } = since;
  if (step === 'historyUndo') {
    const back = texts.lastIndexOf(text, at - 1);
    return at > 0 && back >= 0 ? { texts, at: back } : null;
  }
  const ahead = texts.indexOf(text, at + 1);
  return ahead >= 0 ? { texts, at: ahead } : null;
}
