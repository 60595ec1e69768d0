import { describe, expect, it } from 'vitest';
import { markCaret, movedOffset, restoreCaret, writeKeepingSelection } from './caretMark.ts';

describe('where a caret goes when the text around it changes', () => {
  it.each<[name: string, old: string, now: string, before: number, after: number]>([
    ['the same text', 'abc def', 'abc def', 3, 3],
    ['a change after it', 'code</xmp> rest', 'code rest', 2, 2],
    ['a change before it', 'code</xmp> rest', 'code rest', 12, 6],
    ['right after text that went', 'code</xmp> rest', 'code rest', 10, 4],
    ['inside text that went', 'code</xmp> rest', 'code rest', 7, 4],
  ])('%s', (_name, old, now, before, after) => {
    expect(movedOffset(old, now, before)).toBe(after);
  });
});

describe('a caret held by its character', () => {
  it('stays at its character when the text nodes around it are joined', () => {
    const doc = document;
    doc.body.replaceChildren();
    const p = doc.body.appendChild(doc.createElement('p'));
    const link = p.appendChild(doc.createElement('a'));
    link.append('link');
    const typed = p.appendChild(doc.createTextNode('ab'));
    p.append(' more');
    doc.getSelection()!.collapse(typed, 2);
    const mark = markCaret(doc.body)!;
    // What a whole parse makes of it: one text after the link.
    p.replaceChildren(link, doc.createTextNode('ab more'));
    restoreCaret(doc.body, mark);
    const selection = doc.getSelection()!;
    expect([selection.focusNode, selection.focusOffset]).toEqual([p.lastChild, 2]);
  });

  it('stays in the element it was in when that is still there', () => {
    const doc = document;
    doc.body.innerHTML = '<p>a</p><p><br></p>';
    const empty = doc.body.lastElementChild!;
    doc.getSelection()!.collapse(empty, 0);
    const mark = markCaret(doc.body)!;
    doc.body.firstElementChild!.replaceChildren('b');
    restoreCaret(doc.body, mark);
    expect(doc.getSelection()!.focusNode).toBe(empty);
  });
});

describe('a text area given a newer text', () => {
  const old = '<p>hello</p><p>tail</p>';
  const now = '<p>hello</p><p><br></p><p>tail</p>';
  const ai = old.indexOf('ail');

  it.each<[name: string, start: number, end: number, direction: 'forward' | 'backward', want: readonly [number, number]]>([
    ['a caret after the change', ai + 1, ai + 1, 'forward', [now.indexOf('ail') + 1, now.indexOf('ail') + 1]],
    ['a caret before the change', 5, 5, 'forward', [5, 5]],
    ['a selection after the change, made backwards', ai, ai + 2, 'backward', [now.indexOf('ail'), now.indexOf('ail') + 2]],
    ['a selection around the change', 5, ai + 2, 'forward', [5, now.indexOf('ail') + 2]],
  ])('keeps %s on its characters while it has the focus', (_name, start, end, direction, want) => {
    const box = document.body.appendChild(document.createElement('textarea'));
    box.value = old;
    box.focus();
    box.setSelectionRange(start, end, direction);
    writeKeepingSelection(box, now);
    expect([box.value, box.selectionStart, box.selectionEnd, box.selectionDirection]).toEqual([now, ...want, direction]);
    box.remove();
  });

  it('is given the text as a script would give it while it has not the focus', () => {
    const box = document.body.appendChild(document.createElement('textarea'));
    box.value = old;
    box.setSelectionRange(ai, ai);
    writeKeepingSelection(box, now);
    expect([box.value, box.selectionStart]).toEqual([now, now.length]);
    box.remove();
  });
});
