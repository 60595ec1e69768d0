import { describe, expect, it } from 'vitest';
import { changeBetween, chordStep, continuesChange, installUndoHistory, PlaceHistory, STEP_LIMIT, type EditInfo, type HistoryStep } from './undoHistory';

/** Types `text` letter by letter at the caret `at` of `history`'s text, as a text box reports it. */
function typeAt(history: PlaceHistory, at: number, text: string, moves = 0): number {
  for (const letter of text) {
    const now = history.text;
    history.edit(now.slice(0, at) + letter + now.slice(at), { typing: true, before: { start: at, end: at }, after: { start: at + 1, end: at + 1 }, moves });
    at += 1;
  }
  return at;
}

/** The texts `presses` lead to, one per press (null where a press changes nothing). */
function walk(history: PlaceHistory, presses: readonly HistoryStep[]): (string | null)[] {
  return presses.map((kind) => history.step(kind)?.text ?? null);
}

describe('changeBetween', () => {
  it.each([
    ['abc', 'abc', null],
    ['abc', 'abXc', { start: 2, removed: '', inserted: 'X' }],
    ['abc', 'ac', { start: 1, removed: 'b', inserted: '' }],
    ['<p>a</p>', '<p>a</p><p><br></p>', { start: 8, removed: '', inserted: '<p><br></p>' }],
    ['aaa', 'aaaa', { start: 3, removed: '', inserted: 'a' }],
  ])('%j to %j', (before, after, change) => {
    expect(changeBetween(before, after)).toEqual(change);
  });
});

describe('a place history', () => {
  it('makes a run of typing one step, ended where the caret moves, and walks back to the start and forward to the end', () => {
    const history = new PlaceHistory('Ann');
    typeAt(history, 3, 'Mira', 0);
    typeAt(history, 7, 'Vale', 1);
    expect(walk(history, ['undo', 'undo', 'undo', 'redo', 'redo', 'redo'])).toEqual(['AnnMira', 'Ann', null, 'AnnMira', 'AnnMiraVale', null]);
  });

  it('starts a step where the caret does not stand where the last edit left it, or a selection is replaced', () => {
    const history = new PlaceHistory('');
    typeAt(history, 0, 'ab');
    typeAt(history, 0, 'X'); // before "ab": the caret moved
    history.edit('Xc', { typing: true, before: { start: 1, end: 3 }, after: { start: 2, end: 2 } }); // "ab" selected, "c" typed
    expect(walk(history, ['undo', 'undo', 'undo', 'undo'])).toEqual(['Xab', 'ab', '', null]);
  });

  it('passes over a step that comes to nothing, so a press changes the text when it can', () => {
    const history = new PlaceHistory('Ann');
    typeAt(history, 3, 'Mira', 0);
    // A letter typed and deleted after a caret move: one step that changes nothing.
    typeAt(history, 7, 'x', 1);
    history.edit('AnnMira', { typing: true, before: { start: 8, end: 8 }, after: { start: 7, end: 7 }, moves: 1 });
    expect(walk(history, ['undo', 'redo', 'redo', 'undo'])).toEqual(['Ann', 'AnnMira', null, 'Ann']);
  });

  it('ends redo at an edit, and forgets every step where the page wrote the place', () => {
    const history = new PlaceHistory('');
    typeAt(history, 0, 'Mira', 0);
    typeAt(history, 4, 'Vale', 1);
    expect(history.step('undo')?.text).toBe('Mira');
    typeAt(history, 4, 'X', 2);
    expect(walk(history, ['redo', 'undo', 'undo', 'redo', 'redo', 'redo'])).toEqual([null, 'Mira', '', 'Mira', 'MiraX', null]);
    history.follow('MiraX');
    expect(history.canStep('undo')).toBe(true);
    history.follow('Bob');
    expect(history.text).toBe('Bob');
    expect([history.canStep('undo'), history.canStep('redo')]).toEqual([false, false]);
    expect(walk(history, ['undo', 'redo'])).toEqual([null, null]);
  });

  it('gives back the selection before a step on undo and after it on redo', () => {
    const history = new PlaceHistory('abc');
    history.edit('aXc', { typing: false, before: { start: 1, end: 2, backward: true }, after: { start: 2, end: 2 } });
    expect(history.step('undo')).toEqual({ text: 'abc', selection: { start: 1, end: 2, backward: true } });
    expect(history.step('redo')).toEqual({ text: 'aXc', selection: { start: 2, end: 2 } });
  });

  it('keeps a paste, a cut or any edit not typed as a step of its own', () => {
    const history = new PlaceHistory('');
    typeAt(history, 0, 'ab');
    history.edit('abPASTED', { typing: false, before: { start: 2, end: 2 }, after: { start: 8, end: 8 } });
    typeAt(history, 8, 'cd');
    expect(walk(history, ['undo', 'undo', 'undo'])).toEqual(['abPASTED', 'ab', '']);
  });

  it(`keeps the last ${STEP_LIMIT} steps`, () => {
    const history = new PlaceHistory('');
    for (let i = 0; i < STEP_LIMIT + 5; i++) typeAt(history, i, 'x', i);
    let presses = 0;
    while (history.step('undo')) presses++;
    expect([presses, history.text]).toEqual([STEP_LIMIT, 'x'.repeat(5)]);
  });

  describe('where the place knows no selection (the bio preview)', () => {
    const edit = (history: PlaceHistory, text: string, info: EditInfo = {}): void => history.edit(text, info);

    it('groups edits that follow on where the last ended, and parts one made elsewhere or too big for typing', () => {
      const tail = `<p>${'far '.repeat(20)}end</p>`;
      const history = new PlaceHistory(`<p>ab</p>${tail}`);
      edit(history, `<p>abc</p>${tail}`);
      edit(history, `<p>abc</p><p><br></p>${tail}`); // Enter
      const typed = `<p>abc</p><p>d</p>${tail}`;
      edit(history, typed);
      const elsewhere = typed.replace('end', 'enZd');
      edit(history, elsewhere);
      edit(history, elsewhere.replace('enZd', `enZ${'long paste '.repeat(5)}d`));
      expect(walk(history, ['undo', 'undo', 'undo', 'undo'])).toEqual([elsewhere, typed, `<p>ab</p>${tail}`, null]);
    });

    it('parts typing where the caret was moved, as the page was told', () => {
      const history = new PlaceHistory('<p>a</p>');
      edit(history, '<p>ab</p>', { moves: 4 });
      edit(history, '<p>abc</p>', { moves: 5 });
      expect(walk(history, ['undo', 'undo'])).toEqual(['<p>ab</p>', '<p>a</p>']);
    });

    it.each([
      [{ start: 10, removed: '', inserted: 'x' }, { start: 11, removed: '', inserted: 'y' }, true],
      [{ start: 10, removed: '', inserted: 'x' }, { start: 10, removed: 'x', inserted: '' }, true],
      [{ start: 10, removed: '', inserted: 'x' }, { start: 200, removed: '', inserted: 'y' }, false],
      [{ start: 100, removed: '', inserted: 'x' }, { start: 10, removed: '', inserted: 'y' }, false],
    ])('%j then %j continues: %s', (last, next, continues) => {
      expect(continuesChange(last, next)).toBe(continues);
    });
  });
});

describe('the undo and redo chords', () => {
  const key = (key: string, mods: { ctrl?: boolean; shift?: boolean; alt?: boolean; meta?: boolean } = {}, code = '') => ({
    key,
    code,
    ctrlKey: mods.ctrl ?? true,
    shiftKey: mods.shift ?? false,
    altKey: mods.alt ?? false,
    metaKey: mods.meta ?? false,
  });
  it.each([
    [key('z'), 'undo'],
    [key('Z'), 'undo'], // Caps Lock
    [key('Z', { shift: true }), 'redo'],
    [key('y'), 'redo'],
    [key('Y', { shift: true }), null],
    [key('z', { ctrl: false }), null],
    [key('z', { alt: true }), null],
    [key('z', { meta: true }), null],
    [key('я', {}, 'KeyZ'), 'undo'], // another layout's letter on the Z key
    [key('x'), null],
  ])('%j is %s', (event, step) => {
    expect(chordStep(event)).toBe(step);
  });
});

describe('the page wiring, in a text area', () => {
  installUndoHistory(window);
  /** Types `text` as an engine does: a `beforeinput`, the change, an `input`. */
  function type(area: HTMLTextAreaElement, text: string, inputType = 'insertText'): void {
    for (const letter of inputType === 'insertText' ? [...text] : [text]) {
      area.dispatchEvent(new InputEvent('beforeinput', { bubbles: true, cancelable: true, inputType, data: letter }));
      const at = area.selectionStart;
      area.setRangeText(letter, at, area.selectionEnd, 'end');
      area.dispatchEvent(new InputEvent('input', { bubbles: true, inputType, data: letter }));
    }
  }
  const press = (key: string, shift = false): boolean =>
    document.activeElement!.dispatchEvent(new KeyboardEvent('keydown', { key, ctrlKey: true, shiftKey: shift, bubbles: true, cancelable: true }));

  it('takes its own steps for the keys, tells the page of each as an input, and starts afresh where the page wrote the box', () => {
    const area = document.body.appendChild(document.createElement('textarea'));
    area.value = 'Desc';
    area.focus();
    area.setSelectionRange(4, 4);
    const seen: string[] = [];
    area.addEventListener('input', (e) => seen.push(`${(e as InputEvent).inputType}:${area.value}`));
    type(area, 'Vale');
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowLeft', bubbles: true }));
    type(area, 'Paste it', 'insertFromPaste');
    seen.length = 0;
    expect(press('z')).toBe(false); // cancelled: the engine takes no step of its own
    expect([area.value, area.selectionStart]).toEqual(['DescVale', 8]);
    press('z');
    expect([area.value, area.selectionStart]).toEqual(['Desc', 4]);
    press('z');
    press('y');
    expect(area.value).toBe('DescVale');
    expect(seen).toEqual(['historyUndo:DescVale', 'historyUndo:Desc', 'historyRedo:DescVale']);
    // The page writes the box: no step reaches what it held before.
    area.value = 'Bob';
    press('z');
    press('z', true);
    expect(area.value).toBe('Bob');
    // A script's command takes the page's step as well.
    type(area, '!');
    document.execCommand('undo');
    expect(area.value).toBe('Bob');
    area.remove();
  });
});
