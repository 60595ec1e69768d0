import { describe, expect, it } from 'vitest';
import { IncrementalPatch } from './incrementalPatch.ts';
import { topLevelCuts } from './topLevelCuts.ts';

/** What setting the inner HTML of a body would give. */
function parsed(html: string): string {
  const doc = document.implementation.createHTMLDocument('');
  doc.body.innerHTML = html;
  return doc.body.innerHTML;
}

function freshBody(): HTMLElement {
  return document.implementation.createHTMLDocument('').body;
}

const SECTION = (n: number): string =>
  `<!-- Section ${n} -->\n<div style="border:1px solid #a78bfa"><p>Line ${n} <a href="https://janitorai.com/c/${n}">link</a></p>` +
  `<img src="https://ella.janitorai.com/media-approved/${n}.png" alt=""></div>\n`;
const BIO = [0, 1, 2, 3].map(SECTION).join('');
const at = (text: string, find: string): number => text.indexOf(find);

/** An edit: replace [from, to) of the text with `insert`. */
type Edit = readonly [from: number, to: number, insert: string];
const edit = (text: string, [from, to, insert]: Edit): string => text.slice(0, from) + insert + text.slice(to);

describe('patching only the runs an edit touched', () => {
  const mid = at(BIO, 'Line 2');
  it.each<[string, string, readonly Edit[]]>([
    ['text typed in a section', BIO, [[mid, mid, 'x'], [mid + 1, mid + 1, 'y'], [mid, mid + 1, '']]],
    ['a new section typed in the middle', BIO, [...'<p>new</p>\n'].map((c, k): Edit => [mid - 40 + k, mid - 40 + k, c])],
    ['an unclosed element typed, then closed', BIO, [[mid, mid, '<div>'], [mid + 5, mid + 5, '</div>']]],
    ['a section removed', BIO, [[at(BIO, '<!-- Section 1'), at(BIO, '<!-- Section 2'), '']]],
    ['text typed before a top-level tag', BIO, [[at(BIO, '<div'), at(BIO, '<div'), 'x']]],
    ['a comment opened and never closed', BIO, [[mid, mid, '<!--']]],
    ['a comment closed early', BIO, [[at(BIO, '<!-- Section 2'), at(BIO, '<!-- Section 2') + 4, '<!-->']]],
    ['a tag renamed at its start', BIO, [[at(BIO, '<div') + 1, at(BIO, '<div') + 4, 'section']]],
    ['misnested end tags', BIO, [[mid, mid, '<span><div></span></div>']]],
    ['an end tag of a paragraph never opened', BIO, [[mid - 30, mid - 30, '</p>']]],
    ['a quoted attribute holding ">"', BIO, [[mid, mid, '<b title="a>b">x</b>']]],
    ['a style element', BIO, [[mid, mid, '<style>p { } </div></style>']]],
    ['svg', `<svg><p></svg>${BIO}`, [[mid, mid, 'x']]],
    ['a table with stray text', `<table>t<tr><td>1</td></tr></table>\n${BIO}`, [[3, 3, 'x'], [mid, mid, 'q']]],
    ['everything replaced', BIO, [[0, BIO.length, '<p>only</p>']]],
    ['from nothing', '', [[0, 0, BIO]]],
    ['to nothing', BIO, [[0, BIO.length, '']]],
    ['text appended at the end', BIO, [[BIO.length, BIO.length, 'tail'], [BIO.length + 4, BIO.length + 4, '<p>']]],
  ])('%s: each step gives what parsing the whole text gives', (_, start, edits) => {
    const body = freshBody();
    const patch = new IncrementalPatch(body);
    patch.apply(start);
    expect(body.innerHTML).toBe(parsed(start));
    let text = start;
    for (const step of edits) {
      text = edit(text, step);
      patch.apply(text);
      expect(body.innerHTML).toBe(parsed(text));
    }
  });

  it('a long run of random edits with markup fragments, seeded, gives what parsing the whole text gives', () => {
    const FRAGMENTS = ['x', '\n', '<', '>', '</', '<p>', '</p>', '<div>', '</div>', '<!--', '-->', '"', '<b>', '</i>', '<style>', '</style>', '<svg>'];
    let seed = 7;
    const random = (n: number): number => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % n;
    };
    const body = freshBody();
    const patch = new IncrementalPatch(body);
    let text = BIO;
    patch.apply(text);
    for (let step = 0; step < 400; step++) {
      const from = random(text.length + 1);
      const to = random(3) === 0 ? Math.min(text.length, from + random(12)) : from;
      text = edit(text, [from, to, random(4) === 0 ? '' : FRAGMENTS[random(FRAGMENTS.length)]]);
      patch.apply(text);
      expect(body.innerHTML, `after step ${step}`).toBe(parsed(text));
    }
  });

  it('keeps the nodes of untouched sections, images included', () => {
    const body = freshBody();
    const patch = new IncrementalPatch(body);
    patch.apply(BIO);
    const images = Array.from(body.querySelectorAll('img'));
    patch.apply(edit(BIO, [mid, mid, '<b>new</b>\n']));
    expect(Array.from(body.querySelectorAll('img'))).toEqual(images);
  });

  it('after other hands changed the target, compares it whole again', () => {
    const body = freshBody();
    const patch = new IncrementalPatch(body);
    patch.apply(BIO);
    body.firstElementChild?.remove();
    body.append('typed in place');
    patch.forget();
    const next = edit(BIO, [mid, mid, 'x']);
    patch.apply(next);
    expect(body.innerHTML).toBe(parsed(next));
  });
});

describe('top-level cuts', () => {
  it.each([
    ['before every top-level tag or comment, and the end', '<p>a</p>\n<!-- c -->x<img src=a><b>b</b>', [0, 9, 20, 31, 39]],
    ['none inside an element', '<div><p>a</p><p>b</p></div>', [0, 27]],
    ['a ">" inside a quoted value', '<p title="a>b">x</p><i>y</i>', [0, 20, 28]],
    ['self-closing syntax opens a normal element', '<div/>a</div><i>y</i>', [0, 13, 21]],
    ['raw text skipped to its end tag', '<style>a</b>{}</style><i>y</i>', [0, 22, 30]],
    ['stops at misnesting', '<b><i>x</b></i><p>y</p>', [0]],
    ['stops at foreign content', '<p>a</p><svg><p></svg><i>y</i>', [0, 8]],
    ['stops at an unclosed element', '<p>a</p><div>x', [0, 8]],
    ['stops at an unclosed comment', '<p>a</p><!-- x', [0, 8]],
    ['no cut inside text that only looks like a tag', 'a < b <3 <p>x</p>', [0, 9, 17]],
  ])('%s', (_, html, cuts) => {
    expect(topLevelCuts(html)).toEqual(cuts);
  });
});
