import { describe, expect, it } from 'vitest';
import { APPROVED_MEDIA_PREFIX } from './lint.ts';
import {
  classifyLink,
  commentLabel,
  cycleIndex,
  decodeBasicEntities,
  lineIndexAt,
  lineNumberAt,
  lineStarts,
  linkProblems,
  scanBioLinks,
  scanBioSections,
  visibleTextLabel,
} from './scan.ts';

describe('line arithmetic', () => {
  it('starts lines after LF only', () => {
    expect(lineStarts('a\r\nb\rc\n')).toEqual([0, 3, 7]);
  });

  it.each([
    [-5, 0],
    [0, 0],
    [2, 0],
    [3, 1],
    [6, 1],
    [7, 2],
    [100, 2],
  ])('position %i lies on line index %i', (position, index) => {
    expect(lineIndexAt([0, 3, 7], position)).toBe(index);
  });

  it.each([
    [-1, 1],
    [1, 1],
    [2, 2],
    [4, 3],
    [99, 3],
  ])('caret %i is on line %i', (caret, line) => {
    expect(lineNumberAt('a\nb\n', caret)).toBe(line);
  });
});

describe('labels', () => {
  it.each([
    ['&amp;lt;b&amp;gt;', '<b>'],
    ['&NBSP;&Quot;&#039;&#x0027;&#X27;', ` "'''`],
    ['&apos;&#40;', '&apos;&#40;'],
  ])('decodes %j', (text, decoded) => {
    expect(decodeBasicEntities(text)).toBe(decoded);
  });

  it.each([
    ['<p>&amp;lt;b&amp;gt; &nbsp; hi</p>', '<b> hi'],
    ['<p>' + 'a'.repeat(50) + '</p>', 'a'.repeat(39) + '\u2026'],
    ['<p>' + 'a'.repeat(40) + '</p>', 'a'.repeat(40)],
    ['<p>' + 'a'.repeat(38) + ' bbbb</p>', 'a'.repeat(38) + '\u2026'],
    ['<p><!-- hidden --></p>', null],
    ['<img alt="a>b">', 'b">'],
    ['a<b', 'a<b'],
    ['<p>x</p><p>y</p>', 'x y'],
    ['<p title="<!-- x -->">shown</p>', 'shown'],
    ['<!-- a > b -->text', 'text'],
  ])('labels %j', (html, label) => {
    expect(visibleTextLabel(html)).toBe(label);
  });

  it.each([
    ['<!-- Header -->', 'Header'],
    ['<!--\n  First line \nsecond -->', 'First line'],
    ['<!---->', ''],
  ])('comment %j', (comment, label) => {
    expect(commentLabel(comment)).toBe(label);
  });
});

type SectionRow = [tag: string, label: string, startLine: number, endLine: number];

describe('scanBioSections', () => {
  it.each<[string, string, SectionRow[]]>([
    ['only white space', ' \n\t\u3000', []],
    ['a comment-labelled element', '<!-- Header -->\n<div>\n<p>Hello world</p>\n</div>', [['div', 'Header', 2, 4]]],
    ['text before an element', '<!-- A -->\ntext run\n<div>x</div>', [['#text', 'text run', 2, 2], ['div', 'A', 3, 3]]],
    ['trailing text takes the label', 'trailing\n<!-- Tail -->\nlast words', [['#text', 'trailing', 1, 1], ['#text', 'Tail', 3, 3]]],
    ['the second comment wins', '<!-- one --><!-- two --><p>x</p>', [['p', 'two', 1, 1]]],
    ['an empty comment keeps the pending label', '<!-- one --><!----><p>x</p>', [['p', 'one', 1, 1]]],
    ['void and self-closing elements', '<br><hr/><img src="a">', [['br', 'br', 1, 1], ['hr', 'hr', 1, 1], ['img', 'img', 1, 1]]],
    ['an element never closed', '<div><p></div>rest', [['div', 'rest', 1, 1]]],
    ['a stray closing tag', '</p>hello', [['#text', 'hello', 1, 1]]],
    ['upper-case names', '<DIV>Up</DIV>', [['div', 'Up', 1, 1]]],
    ['a ">" inside a quoted value (the label cut honours no quotes)', '<p title="a>b">x</p>', [['p', 'b">x', 1, 1]]],
    ['an unpartnered quote is text', '<p title="a>x', [['#text', 'x', 1, 1]]],
    ['a doctype is text', '<!DOCTYPE html>\n<p>x</p>', [['#text', '#text', 1, 1], ['p', 'x', 2, 2]]],
    ['an unclosed comment is text', 'a <!-- b', [['#text', 'a <!-- b', 1, 1]]],
    ['a comment inside an element', '<div><!-- no -->y</div>', [['div', 'y', 1, 1]]],
    ['self-closing with white space', '<div / >x', [['div', 'div', 1, 1], ['#text', 'x', 1, 1]]],
    ['a failed tag leaves the tags inside its quotes to be read', '<p a="<b c="d">x', [['#text', '<p a="', 1, 1], ['b', 'x', 1, 1]]],
  ])('%s', (_name, bio, rows) => {
    expect(scanBioSections(bio).map((s) => [s.tag, s.label, s.startLine, s.endLine])).toEqual(rows);
  });

  it('gives exact positions, ids and a section ending at a line feed on its own line', () => {
    const bio = '  hi \n<p>a\n</p>\n';
    expect(scanBioSections(bio)).toEqual([
      { id: 0, tag: '#text', label: 'hi', startLine: 1, endLine: 1, start: 2, end: 4 },
      { id: 1, tag: 'p', label: 'a', startLine: 2, endLine: 3, start: 6, end: 15 },
    ]);
  });
});

describe('links', () => {
  it.each([
    ['src', 'x', 'image'],
    ['href', 'https://a.b/c.JPEG?w=1#f', 'image'],
    ['href', 'https://a.b/c.png\nx', 'other'],
    ['href', APPROVED_MEDIA_PREFIX + 'x', 'image'],
    ['href', 'https://JanitorAI.com/characters/1', 'janitor'],
    ['href', 'https://janitor.ai/x', 'janitor'],
    ['href', 'https://x.org/How-To', 'guide'],
    ['href', 'https://x.org/documents', 'guide'],
    ['href', 'https://x.org/', 'other'],
  ])('%s %j is a link of kind %s', (attribute, value, kind) => {
    expect(classifyLink(attribute, value)).toBe(kind);
  });

  it.each([
    ['  ', ['Empty link']],
    ['https://example.com/a', ['Placeholder']],
    ['PASTE_LINK', ['Placeholder', 'Not a full https link']],
    ['https://x/replaceme', ['Placeholder']],
    ['https://a b', ['Contains spaces']],
    ['https://a\u201cb', ['Curly quotes']],
    ['https://a\u201eb', []],
    ['HTTP://x', ['Not https']],
    ['http\u001a\u000f/x', ['Not a full https link']],
    ['#top', []],
    ['data:image/png;base64,AA', []],
    ['x.png', ['Not a full https link']],
    [' https://ok ', []],
  ])('problems of %j', (value, problems) => {
    expect(linkProblems(value)).toEqual(problems);
  });

  it.each<[string, string, [string, string, number, number, number][]]>([
    ['a quote before src', '<a href="g"src="h">', [['href', 'g', 9, 10, 1]]],
    ['plain text', 'text src=e more', [['src', 'e', 9, 10, 1]]],
    ['the start of the bio', 'HREF = \'x y\'', [['href', 'x y', 8, 11, 1]]],
    ['a later line', '<p>\n<img\nSrc="a">', [['src', 'a', 14, 15, 3]]],
    ['an attribute glued to a word', '<img data-src="a" xsrc="b">', []],
    ['an unpartnered quote', '<a href="x>', [['href', '"x', 8, 10, 1]]],
    ['an empty quoted value', '<a href="">', [['href', '', 9, 9, 1]]],
    ['nothing after "="', '<a href= >', []],
  ])('%s', (_name, bio, rows) => {
    expect(scanBioLinks(bio).map((l) => [l.attribute, l.value, l.start, l.end, l.line])).toEqual(rows);
  });

  it('numbers links and gives each its kind and problems', () => {
    const links = scanBioLinks('<a href="  ">x</a><img src="http://a/b.png">');
    expect(links.map((l) => [l.id, l.kind, l.issues])).toEqual([
      [0, 'other', ['Empty link']],
      [1, 'image', ['Not https']],
    ]);
  });

  it.each([
    [-1, 5, 1, 0],
    [-1, 5, -1, 4],
    [4, 5, 1, 0],
    [0, 5, -1, 4],
    [2, 5, 1, 3],
    [7, 5, 1, 0],
    [7, 5, -1, 4],
    [0, 0, 1, -1],
  ] as const)('cycleIndex(%i, %i, %i) is %i', (current, count, direction, index) => {
    expect(cycleIndex(current, count, direction)).toBe(index);
  });
});
