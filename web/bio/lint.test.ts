import { describe, expect, it } from 'vitest';
import {
  APPROVED_MEDIA_PREFIX,
  cleanUpBio,
  countSmartQuotes,
  imageSources,
  isApprovedImage,
  isWhiteSpaceCode,
  lintBio,
  normalizeNewlines,
  splitLines,
  straightenQuotes,
  straightenQuotesInHtml,
  trimWhiteSpace,
  unapprovedImages,
  WHITE_SPACE_CLASS,
} from './lint.ts';

const OK_IMAGE = `${APPROVED_MEDIA_PREFIX}a.png`;

describe('line splitting', () => {
  it.each([
    ['the empty text', '', ['']],
    ['one line feed at the end', 'a\n', ['a']],
    ['two line feeds at the end', 'a\n\n', ['a', '']],
    ['CR LF and a lone CR', 'a\r\nb\rc', ['a', 'b', 'c']],
    ['a lone line feed', '\n', ['']],
  ])('%s', (_name, text, lines) => {
    expect(splitLines(text)).toEqual(lines);
  });

  it('normalizes only line breaks', () => {
    expect(normalizeNewlines('a\r\r\nb\n\u2028')).toBe('a\n\nb\n\u2028');
  });

  it('trims the whole white-space set and nothing else', () => {
    const ws = '\t\n\v\f\r \u00a0\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000\ufeff';
    expect(trimWhiteSpace(`${ws}x\u200by${ws}`)).toBe('x\u200by');
  });

  it('tests and matches the same white space, code unit by code unit', () => {
    const listed = '\t\n\v\f\r \u00a0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009\u200a\u2028\u2029\u202f\u205f\u3000\ufeff';
    const matcher = new RegExp(`^[${WHITE_SPACE_CLASS}]$`);
    const byTest: number[] = [];
    const byClass: number[] = [];
    // The card sections trim with the language's own trim and \s, which must keep to the same set.
    const byLanguage: number[] = [];
    for (let code = 0; code <= 0xffff; code++) {
      const character = String.fromCharCode(code);
      if (isWhiteSpaceCode(code)) byTest.push(code);
      if (matcher.test(character)) byClass.push(code);
      if (character.trim() === '' && /^\s$/.test(character)) byLanguage.push(code);
    }
    const expected = [...listed].map((c) => c.charCodeAt(0));
    expect(byTest).toEqual(expected);
    expect(byClass).toEqual(expected);
    expect(byLanguage).toEqual(expected);
  });
});

describe('image sources', () => {
  it.each([
    ['upper-case tag and attribute', '<IMG SRC=photo.png>', ['photo.png']],
    ['data-src and srcset', '<img data-src="x"><img srcset="x">', []],
    ['a ">" in an earlier attribute', '<img alt="a>b" src="c">', []],
    ['an empty source', '<img src="">', ['']],
    ['a quoted value holding ">" and a line break', '<img src="a>\nb">', ['a>\nb']],
    ['single quotes', "<img src='x y'>", ['x y']],
    ['an unpartnered quote', '<img src="abc>', ['"abc']],
    ['white space around "="', '<img\nsrc =\t"p">', ['p']],
    ['an element named img-like', '<imgx src="a"><img_ src="b"><img src="c">', ['c']],
    ['"<img" at the very end', 'x <img', []],
    ['duplicates, in order', '<img src="b"><img src="a"><img src="b">', ['b', 'a', 'b']],
    ['not decoded, not trimmed', '<img src=" a&amp;b ">', [' a&amp;b ']],
  ])('%s', (_name, html, sources) => {
    expect(imageSources(html)).toEqual(sources);
  });

  it.each([
    [OK_IMAGE, true],
    [APPROVED_MEDIA_PREFIX.toUpperCase() + 'a.png', false],
    [' ' + OK_IMAGE, false],
    ['https://ella.janitorai.com/media/a.png', false],
    ['', false],
  ])('approves %j: %s', (source, approved) => {
    expect(isApprovedImage(source)).toBe(approved);
  });

  it('lists unapproved sources with duplicates', () => {
    expect(unapprovedImages(`<img src="${OK_IMAGE}"><img src="x"><img src="x">`)).toEqual(['x', 'x']);
  });
});

describe('quotes', () => {
  it('counts and straightens the eight smart quotes', () => {
    const text = '\u2018\u2019\u201a\u201b\u201c\u201d\u201e\u201f`\u00ab';
    expect(countSmartQuotes(text)).toBe(8);
    expect(straightenQuotes(text)).toBe(`''''""""\`\u00ab`);
  });

  it.each([
    ['text between tags', '<p>\u201cHi\u201d, it\u2019s</p>', `<p>"Hi", it's</p>`],
    ['a double-quoted attribute value', '<p title="She said \u201cno\u201d">x</p>', '<p title="She said &quot;no&quot;">x</p>'],
    ['an apostrophe in a double-quoted value', '<p title="it\u2019s">', `<p title="it's">`],
    ['a single-quoted value', "<p title='it\u2019s \u201cx\u201d'>", `<p title='it&#39;s "x"'>`],
    ['smart quotes used as delimiters', '<p title=\u201cx\u201d>\u201cy\u201d</p>', '<p title="x">"y"</p>'],
    ['a straight quote inside smart delimiters', '<p title=\u201ca"b\u201d>', '<p title="a&quot;b">'],
    ['an apostrophe inside single smart delimiters', "<p title=\u2018it's\u2019>", "<p title='it&#39;s'>"],
    ['a smart quote opening a value a straight quote closes', '<p title=\u201cx">\u201cy\u201d</p>', '<p title="x">"y"</p>'],
    ['a "<" that opens no tag', 'a < b \u201cc\u201d', 'a < b "c"'],
    ['an unpartnered quote in a tag', '<p a="\u201cb\u201d', '<p a=""b"'],
    ['no smart quote', '<p title="x">', '<p title="x">'],
  ])('in HTML: %s', (_name, html, straightened) => {
    expect(straightenQuotesInHtml(html)).toBe(straightened);
    expect(countSmartQuotes(straightenQuotesInHtml(html))).toBe(0);
  });
});

describe('clean-up', () => {
  it.each([
    ['blank lines and indents', '  a  \n\n\tb', 'a\nb'],
    ['a leading no-break space', '\u00a0a\n b', '\u00a0a\nb'],
    ['CR line breaks', 'a\r\nb\rc', 'a\nb\nc'],
    ['only blank lines', ' \n\t\n\u3000', ''],
    ['the empty text', '', ''],
    ['trailing white space other than space and tab', 'a\u00a0', 'a\u00a0'],
  ])('%s', (_name, html, cleaned) => {
    expect(cleanUpBio(html)).toBe(cleaned);
    expect(lintBio(cleaned).issues.filter((i) => i.type === 'indented-line' || i.type === 'blank-line')).toEqual([]);
  });
});

describe('lintBio', () => {
  it.each([
    ['CR LF between two lines', 'a\r\nb', 2, 4, []],
    ['the empty bio', '', 1, 0, []],
    ['one line feed at the end', 'a\n', 1, 2, []],
    ['two line feeds at the end', 'a\n\n', 2, 3, [['blank-line', 1, [2]]]],
    ['a line of three spaces', 'a\n   \nb', 3, 7, [['blank-line', 1, [2]]]],
    ['a tab-indented line', 'a\n\tb', 2, 4, [['indented-line', 1, [2]]]],
    ['a no-break space at a line start', '\u00a0a', 1, 2, []],
    ['a lone line feed', '\n', 1, 1, [['blank-line', 1, [1]]]],
    ['a single space', ' ', 1, 1, [['blank-line', 1, [1]]]],
    ['one low double quote', 'x\u201e', 1, 2, [['smart-quote', 1, []]]],
    ['an astral character counts two', '\u{1f600}', 1, 2, []],
  ])('%s', (_name, html, lineCount, charCount, issues) => {
    const result = lintBio(html);
    expect(result.lineCount).toBe(lineCount);
    expect(result.charCount).toBe(charCount);
    expect(result.issues.map((i) => [i.type, i.count, i.lines])).toEqual(issues);
    expect(result.ok).toBe(issues.length === 0);
  });

  it('reports every type once, in order, with its fixed message', () => {
    const bio = ' <p>\u201cx\u201d</p>\n\n<img src="a.png"><img src="a.png">\n\tend';
    const result = lintBio(bio);
    expect(result.issues).toEqual([
      {
        type: 'indented-line',
        message: 'Indented lines can render as code blocks on JanitorAI. Lines must start at the left edge.',
        count: 2,
        lines: [1, 4],
      },
      {
        type: 'blank-line',
        message:
          "Blank lines split the bio for JanitorAI's Markdown pass. A blank line before an indented line becomes a code block.",
        count: 1,
        lines: [2],
      },
      { type: 'smart-quote', message: 'Smart/curly quotes should be straight quotes in HTML.', count: 2, lines: [] },
      {
        type: 'unapproved-image',
        message:
          'Images only render when hosted at https://ella.janitorai.com/media-approved/ - other links show as blank boxes.',
        count: 2,
        lines: [],
        samples: ['a.png', 'a.png'],
      },
    ]);
  });

  it('reports nothing for a bio that follows the rules', () => {
    const bio = `<p>"Hi"</p>\n<img src="${OK_IMAGE}">`;
    expect(lintBio(bio)).toEqual({ issues: [], ok: true, lineCount: 2, charCount: bio.length });
  });
});
