import { describe, expect, it } from 'vitest';
import { markCaret, movedOffset, restoreCaret } from './caretMark.ts';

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
