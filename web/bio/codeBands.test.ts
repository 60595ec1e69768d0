import { describe, expect, it } from 'vitest';
import {
  bandsFromLines,
  bandsFromRects,
  mirrorLines,
  mirrorPieces,
  paintWindow,
  sectionAtLine,
  type MirrorPiece,
} from './codeBands.ts';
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

describe('mirror lines', () => {
  const text = 'hi\n<p><a href="u\nv">x</a>\n</p> tail\n\n';
  const sections = scanBioSections(text);
  const [link] = scanBioLinks(text);
  const joined = (pieces: readonly MirrorPiece[]): string =>
    pieces.map((p) => (p.kind === 'text' ? p.text : p.before + (p.link ?? '') + p.after)).join('');

  it('splits the mirror text after each line feed, a section or link crossing lines into one piece per line', () => {
    expect(mirrorLines(text, sections, link).map((line) => line.pieces)).toEqual([
      [
        { kind: 'section', id: 0, before: 'hi', link: null, after: '' },
        { kind: 'text', text: '\n' },
      ],
      [{ kind: 'section', id: 1, before: '<p><a href="', link: 'u\n', after: '' }],
      [{ kind: 'section', id: 1, before: '', link: 'v', after: '">x</a>\n' }],
      [
        { kind: 'section', id: 1, before: '</p>', link: null, after: '' },
        { kind: 'text', text: ' ' },
        { kind: 'section', id: 2, before: 'tail', link: null, after: '' },
        { kind: 'text', text: '\n' },
      ],
      [{ kind: 'text', text: '\n' }],
    ]);
  });

  it.each([
    ['', 0],
    ['one', 1],
    ['one\n', 1],
    ['one\n\ntwo', 3],
    [text, 5],
  ])('gives back the whole text of %j in %i lines, with unique keys', (bio, count) => {
    for (const current of [null, ...scanBioLinks(bio)]) {
      const lines = mirrorLines(bio, scanBioSections(bio), current);
      expect(lines).toHaveLength(count);
      expect(lines.map((line) => joined(line.pieces)).join('')).toBe(bio);
      expect(new Set(lines.map((line) => line.key)).size).toBe(count);
    }
  });

  it('keys lines drawn alike alike, whatever their place and their sections\' numbers', () => {
    const lines = (bio: string) => mirrorLines(bio, scanBioSections(bio), null);
    const a = lines('<p>x</p>\n<p>y</p>');
    const b = lines('<p>new</p>\n<p>x</p>\n<p>y</p>');
    expect(b.slice(1).map((line) => [line.key, line.sectionIds])).toEqual(a.map((line) => [line.key, [line.sectionIds[0] + 1]]));
    expect(lines('<p>x</p>\n<p>z</p>')[1].key).not.toBe(a[1].key);
    expect(lines('<p>x</p> <p>y</p>')[0].key).not.toBe(lines('<p>x</p><p>y</p>')[0].key);
  });
});

describe('bands of the whole mirror from its lines', () => {
  const band = (sectionId: number, row: number, link = false) => ({
    key: 'k',
    top: 8 + row * 20,
    height: 20,
    sectionId,
    link,
  });

  it('moves rows down by the lines above and orders them as the marked elements: by section, links last', () => {
    // Bands name their section by its place in the line.
    const bands = bandsFromLines([
      { rows: 2, bands: [band(0, 0), band(0, 1)], sectionIds: [0] },
      { rows: 0, bands: [], sectionIds: [] },
      { rows: 3, bands: [band(0, 0), band(0, 1, true), band(0, 1), band(1, 2)], sectionIds: [0, 1] },
      { rows: 1, bands: [band(0, 0), band(0, 0, true)], sectionIds: [1] },
    ]);
    expect(bands.map((b) => `${b.key}@${b.top}`)).toEqual([
      's-0-0@8',
      's-0-1@28',
      's-0-2@48',
      's-0-3@68',
      'l-0-3@68',
      's-1-4@88',
      's-1-5@108',
      'l-1-5@108',
    ]);
  });

  it('keeps one band per key', () => {
    expect(bandsFromLines([{ rows: 1, bands: [band(0, 0), band(0, 0)], sectionIds: [2] }])).toHaveLength(1);
  });
});
