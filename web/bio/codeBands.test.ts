import { describe, expect, it } from 'vitest';
import { bandsFromRects, mirrorPieces, paintWindow, sectionAtLine } from './codeBands.ts';
import { scanBioLinks, scanBioSections } from './scan.ts';

describe('mirror text', () => {
  const text = 'hi\n<p><a href="u">x</a></p> tail';
  const sections = scanBioSections(text);
  const [link] = scanBioLinks(text);

  it('splits the text at section bounds and marks the current link inside its section', () => {
    expect(mirrorPieces(text, sections, link)).toEqual([
      { kind: 'section', id: 0, before: 'hi', link: null, after: '' },
      { kind: 'text', text: '\n' },
      { kind: 'section', id: 1, before: '<p><a href="', link: 'u', after: '">x</a></p>' },
      { kind: 'text', text: ' ' },
      { kind: 'section', id: 2, before: 'tail', link: null, after: '' },
    ]);
  });

  it('gives back the whole text, with or without a link', () => {
    for (const current of [null, link]) {
      const joined = mirrorPieces(text, sections, current)
        .map((p) => (p.kind === 'text' ? p.text : p.before + (p.link ?? '') + p.after))
        .join('');
      expect(joined).toBe(text);
    }
  });

  it.each([
    [1, 'hi'],
    [2, 'x'],
    [3, null],
  ])('line %i lies in section %j', (line, label) => {
    expect(sectionAtLine(sections, line)?.label ?? null).toBe(label);
  });
});

describe('band rows', () => {
  it('keeps one band per row and kind, rounding line boxes to the row grid (a half goes up)', () => {
    const rect = (sectionId: number, top: number, link = false, width = 10) => ({ sectionId, link, top, width, height: 17 });
    expect(
      bandsFromRects(
        [rect(0, 101.5), rect(0, 101.5), rect(0, 121.4), rect(1, 121.6), rect(1, 131, false, 0), rect(1, 121.5, true), rect(2, 118)],
        100,
      ).map((b) => [b.key, b.top]),
    ).toEqual([
      ['s-0-0', 8],
      ['s-0-1', 28],
      ['s-1-1', 28],
      ['l-1-1', 28],
      ['s-2-1', 28],
    ]);
  });

  it.each([
    ['a box at the top of the window', 0, 384, 0, 1000, { from: -800, to: 1200 }],
    ['a scrolled box', 0, 384, 1000, 1000, { from: 0, to: 2400 }],
    ['a box scrolled half out of the window', -200, 384, 0, 1000, { from: -800, to: 1200 }],
    ['a box below the window', 1200, 384, 0, 1000, { from: -800, to: 800 }],
  ])('paint window of %s', (_name, layerTop, layerHeight, scrollTop, windowHeight, expected) => {
    expect(paintWindow(layerTop, layerHeight, scrollTop, windowHeight)).toEqual(expected);
  });
});
