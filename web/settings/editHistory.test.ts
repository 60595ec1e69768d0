import { describe, expect, it } from 'vitest';
import { EditJournal, historyStepOf, installEditHistory, textPrint, type HistoryStep } from './editHistory';

describe('textPrint', () => {
  it.each([
    ['', 'a'],
    ['ab', 'ba'],
    ['abab', 'ab'],
    ['<p>AnnBio</p>', '<p>AnnBio</p> '],
  ])('tells %j from %j', (a, b) => {
    expect(textPrint(a)).not.toBe(textPrint(b));
    expect(textPrint(a)).toBe(textPrint(`${a}`));
  });
});

describe('EditJournal', () => {
  /** A journal of the texts typed one after the other from `start`. */
  function typed(start: string, ...texts: string[]): EditJournal {
    const journal = new EditJournal(start);
    for (const text of texts) journal.typed(text);
    return journal;
  }

  it.each<[string, EditJournal, [HistoryStep, string, boolean][]]>([
    [
      'undo walks back through the typed texts and redo forward',
      typed('', 'M', 'Mi', 'Mira'),
      [
        ['undo', '', true],
        ['redo', 'Mira', true],
        ['undo', 'Mi', true],
        ['redo', 'Mira', true],
      ],
    ],
    [
      'a step that changes nothing is refused: the text it named is gone',
      typed('a', 'ab'),
      [
        ['undo', 'ab', false],
        ['redo', 'ab', false],
        ['undo', 'a', true],
      ],
    ],
    [
      'undo never goes forward, nor redo back',
      typed('a', 'ab', 'abc'),
      [
        ['undo', 'ab', true],
        ['undo', 'abc', false],
        ['redo', 'a', false],
        ['redo', 'abc', true],
      ],
    ],
    [
      'a text never typed is refused either way',
      typed('', 'a', 'ab'),
      [
        ['redo', 'abab', false],
        ['undo', 'b', false],
      ],
    ],
  ])('%s', (_name, journal, steps) => {
    for (const [kind, text, kept] of steps) expect(journal.step(kind, text), `${kind} to ${text}`).toBe(kept);
  });

  it.each<[string, EditJournal, HistoryStep, boolean]>([
    ['nothing to undo in a box just emptied', typed(''), 'undo', false],
    ['nothing to redo in a box just emptied', typed(''), 'redo', false],
    ['typing to undo', typed('', 'c', 'cd'), 'undo', true],
    ['nothing to redo after typing', typed('', 'c', 'cd'), 'redo', false],
  ])('%s', (_name, journal, kind, can) => {
    expect(journal.canStep(kind)).toBe(can);
  });

  it('reads undo and redo steps from input types', () => {
    expect(['historyUndo', 'historyRedo', 'insertText', ''].map(historyStepOf)).toEqual(['undo', 'redo', null, null]);
  });

  it('typing after an undo ends redo', () => {
    const journal = typed('Ann', 'AnnMira', 'AnnMiraVale');
    expect(journal.step('undo', 'AnnMira')).toBe(true);
    journal.typed('AnnMiraX');
    expect(journal.step('redo', 'AnnMiraValeX')).toBe(false);
    expect(journal.step('redo', 'AnnMiraVale')).toBe(false);
    expect(journal.step('undo', 'AnnMira')).toBe(true);
    expect(journal.step('redo', 'AnnMiraX')).toBe(true);
  });

  it('an edit elsewhere in the page ends redo here too', () => {
    const journal = new EditJournal('');
    journal.typed('a', 1);
    journal.typed('ab', 2);
    expect(journal.step('undo', 'a', 2)).toBe(true);
    expect(journal.step('redo', 'ab', 2)).toBe(true);
    expect(journal.step('undo', 'a', 2)).toBe(true);
    // The third edit of the page, in another field.
    expect(journal.step('redo', 'ab', 3)).toBe(false);
    expect(journal.step('undo', '', 3)).toBe(true);
  });

  it('after the page wrote the field no earlier step reaches it', () => {
    const journal = typed('<p>AnnBio</p>', '<p>AnnBioPp</p>');
    expect(journal.step('undo', '<p>AnnBio</p>')).toBe(true);
    journal.reset('<p>BobBio</p>');
    expect(journal.step('redo', '<p>BobBioPp</p>')).toBe(false);
    expect(journal.step('undo', '<p>AnnBio</p>')).toBe(false);
    journal.typed('<p>BobBioQ</p>');
    expect(journal.step('undo', '<p>BobBio</p>')).toBe(true);
  });
});

describe('installEditHistory', () => {
  const seen: string[] = [];
  installEditHistory(window);
  document.addEventListener('input', (event) => seen.push((event.target as HTMLInputElement).value));

  /** An edit as the engine makes it: the announcement, the change, then the input event. */
  function edit(field: HTMLInputElement, inputType: string, value: string): void {
    field.dispatchEvent(new InputEvent('beforeinput', { inputType, bubbles: true, cancelable: true }));
    field.value = value;
    field.dispatchEvent(new InputEvent('input', { inputType, bubbles: true }));
  }

  it('passes typing and steps to typed texts on, and takes back a step to a text the field no longer holds', () => {
    const field = document.body.appendChild(document.createElement('input'));
    edit(field, 'insertText', 'a');
    edit(field, 'insertText', 'ab');
    edit(field, 'historyUndo', 'a');
    edit(field, 'historyRedo', 'ab');
    expect(seen.splice(0)).toEqual(['a', 'ab', 'a', 'ab']);
    // The page empties the field (a tag committed): the engine's replay of the typing is refused.
    field.value = '';
    edit(field, 'historyRedo', 'abab');
    expect(field.value).toBe('');
    edit(field, 'historyUndo', 'a');
    expect(field.value).toBe('');
    expect(seen.splice(0)).toEqual([]);
    edit(field, 'insertText', 'c');
    edit(field, 'historyUndo', '');
    expect(seen.splice(0)).toEqual(['c', '']);
  });
});
