import { describe, expect, it } from 'vitest';
import { canStep, edited, EMPTIED, historyStep, stepped, type HistoryStep, type TypedSince } from './typedSince';

/** The box after the user's own edits, one text each, from an emptied box. */
const typing = (...texts: string[]): TypedSince => texts.reduce(edited, EMPTIED);
const U: HistoryStep = 'historyUndo';
const R: HistoryStep = 'historyRedo';

describe('typing since the box was emptied', () => {
  it('reads history steps from input types', () => {
    expect([historyStep('historyUndo'), historyStep('historyRedo'), historyStep('insertText'), historyStep('')]).toEqual([
      'historyUndo',
      'historyRedo',
      null,
      null,
    ]);
  });

  it.each<[string, TypedSince, HistoryStep, boolean]>([
    ['nothing to undo in a box just emptied', EMPTIED, U, false],
    ['nothing to redo in a box just emptied', EMPTIED, R, false],
    ['typing to undo', typing('c', 'cd'), U, true],
    ['nothing to redo after typing', typing('c', 'cd'), R, false],
    ['the typing to redo once undone', { texts: ['', 'c', 'cd'], at: 0 }, R, true],
    ['nothing left to undo once all is undone', { texts: ['', 'c', 'cd'], at: 0 }, U, false],
  ])('%s', (_name, since, step, can) => {
    expect(canStep(since, step)).toBe(can);
  });

  it('drops what can be redone when the user edits after an undo', () => {
    expect(edited({ texts: ['', 'c', 'cd'], at: 1 }, 'cx')).toEqual({ texts: ['', 'c', 'cx'], at: 2 });
  });

  it.each<[string, TypedSince, HistoryStep, string, TypedSince | null]>([
    ['an undo of the typing since', typing('c', 'cd'), U, '', { texts: ['', 'c', 'cd'], at: 0 }],
    ['an undo of part of it', typing('c', 'cd', 'cd ', 'cd e'), U, 'cd ', { texts: ['', 'c', 'cd', 'cd ', 'cd e'], at: 3 }],
    ['its redo', { texts: ['', 'c', 'cd'], at: 0 }, R, 'cd', { texts: ['', 'c', 'cd'], at: 2 }],
    ['an undo to the nearest earlier showing of a text', typing('a', '', 'b'), U, '', { texts: ['', 'a', '', 'b'], at: 2 }],
    ['a redo replaying the typing before the emptying', EMPTIED, R, 'abab', null],
    ['an undo in a box just emptied', EMPTIED, U, '', null],
    ['a redo past the typing since', { texts: ['', 'c', 'cd'], at: 0 }, R, 'ababcd', null],
    ['an undo to a text shown only after', { texts: ['', 'c', 'cd'], at: 1 }, U, 'cd', null],
    ['a redo to a text shown only before', { texts: ['', 'c', 'cd'], at: 1 }, R, '', null],
    ['a redo of a step undone before the user typed on', typing('x'), R, 'xcd', null],
  ])('%s', (_name, since, step, text, after) => {
    expect(stepped(since, step, text)).toEqual(after);
  });
});
