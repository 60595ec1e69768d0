import { describe, expect, it } from 'vitest';
import { parseAsContentOf, patchInnerHtml, RemovedImages, sameChildren, sameNode } from './patchChildren.ts';
import { randomEdits, SPACES } from './previewEdits.fixtures.ts';

/** A body holding `before`, with every element and text node marked, so nodes kept show. */
function body(before: string): HTMLElement {
  const doc = document.implementation.createHTMLDocument('');
  doc.body.innerHTML = before;
  return doc.body;
}

/** What parsing the whole text as a body's content gives, serialised (template content included). */
function parsed(html: string): string {
  const doc = document.implementation.createHTMLDocument('');
  const holder = doc.createElement('body');
  holder.innerHTML = html;
  return holder.innerHTML;
}

/** Patches a fresh body to each text in turn, checking it against a whole parse after each. */
function patchThrough(texts: Iterable<string>, pool = new RemovedImages()): HTMLElement {
  const target = body('');
  let step = 0;
  for (const text of texts) {
    patchInnerHtml(target, text, pool);
    expect(target.innerHTML, `after step ${step}: ${JSON.stringify(text)}`).toBe(parsed(text));
    step++;
  }
  return target;
}

describe('patching a body to new HTML', () => {
  const IMG = '<img src="https://ella.janitorai.com/media-approved/a.png" alt="">';
  it.each([
    ['text typed in a paragraph', `<div><p>ab</p>${IMG}</div>`, `<div><p>abc</p>${IMG}</div>`],
    ['an element added between two', `<p>1</p>\n${IMG}`, `<p>1</p>\n<p>new</p>\n${IMG}`],
    ['an element taken out', `<p>1</p><p>2</p>${IMG}<p>3</p>`, `<p>1</p>${IMG}<p>3</p>`],
    ['an attribute changed', `<div style="color:red">${IMG}</div>`, `<div style="color:blue" class="x">${IMG}</div>`],
    ['an attribute removed', `<div class="x" id="y">${IMG}</div>`, `<div id="y">${IMG}</div>`],
    ['an attribute added before the others', `<div id="y">${IMG}</div>`, `<div class="x" id="y">${IMG}</div>`],
    ['an attribute name the parser admits but no script may set', `<div a="1">${IMG}</div>`, `<div a"="1">${IMG}</div>`],
    ['a comment changed', `<!-- a -->${IMG}`, `<!-- ab -->${IMG}`],
    ['an element renamed', `<b>x</b>${IMG}`, `<i>x</i>${IMG}`],
    ['markup swallowing the image mid-typing', `<p>x</p>\n${IMG}`, `<p>x</p>\n<b${IMG}`],
    ['the image wrapped in a new element', `<p>x</p>${IMG}`, `<p>x</p><b>${IMG}</b>`],
    ['everything replaced', `<p>1</p>${IMG}`, '<table><tr><td>t</td></tr></table>'],
    ['a stray table row, as the body parses it', '<p>1</p>', '<p>1</p><tr><td>t</td></tr>'],
    ['from nothing', '', `<p>1</p>${IMG}`],
    ['to nothing', `<p>1</p>${IMG}`, ''],
  ])('ends as the new HTML parses: %s', (_name, before, after) => {
    const target = body(before);
    patchInnerHtml(target, after);
    expect(target.innerHTML).toBe(parsed(after));
  });

  it.each([
    ['text typed beside it', '<div><p>ab</p>IMG</div>', '<div><p>abc</p>IMG</div>'],
    ['an element added before it', '<div>IMG</div>', '<div><b>x</b>IMG</div>'],
    ['its parent changing an attribute', '<div class="a">IMG</div>', '<div class="b">IMG</div>'],
    ['its parent renamed', '<div>IMG</div>', '<section>IMG</section>'],
    ['it moving into a new element', '<p>x</p>IMG', '<p>x</p><b>IMG</b>'],
  ])('keeps the image element itself with %s', (_name, before, after) => {
    const target = body(before.replace('IMG', IMG));
    const img = target.querySelector('img');
    patchInnerHtml(target, after.replace('IMG', IMG));
    expect(target.querySelector('img')).toBe(img);
    expect(target.innerHTML).toBe(parsed(after.replace('IMG', IMG)));
  });

  it('keeps the nodes before and after an edit', () => {
    const target = body('<p>1</p><p>2</p><p>3</p>');
    const [first, , last] = target.children;
    patchInnerHtml(target, '<p>1</p><h2>two</h2><p>3</p>');
    expect(target.children[0]).toBe(first);
    expect(target.children[2]).toBe(last);
  });

  it.each([
    ['taken out', '<p is="x-a">t</p>', '<p>t</p>'],
    ['changed', '<p is="x-a">t</p>', '<p is="x-b">t</p>'],
    ['added', '<p>t</p>', '<p is="x-a">t</p>'],
  ])('makes an element anew when its « is » attribute is %s (the element keeps the value it was made with)', (_name, before, after) => {
    const target = body(before);
    const old = target.firstChild;
    patchInnerHtml(target, after);
    expect(target.firstChild).not.toBe(old);
    expect(target.innerHTML).toBe(parsed(after));
  });

  it('puts back an image a keystroke took out, when a later one shows it again', () => {
    const removed = new RemovedImages();
    const target = body(`<p>x</p>\n${IMG}`);
    const img = target.querySelector('img');
    // « <b » before the image swallows it into a tag of another name; « <b> » gives it back.
    patchInnerHtml(target, `<p>x</p>\n<b${IMG}`, removed);
    expect(target.querySelector('img')).toBeNull();
    patchInnerHtml(target, `<p>x</p>\n<b>${IMG}`, removed);
    expect(target.querySelector('img')).toBe(img);
    expect(removed.size).toBe(0);
  });

  it('keeps only the newest taken-out images', () => {
    const removed = new RemovedImages(2);
    const imgs = ['a', 'b', 'c'].map((n) => body(`<img src="${n}.png">`).firstElementChild!);
    for (const img of imgs) removed.add(img);
    expect(removed.size).toBe(2);
    expect(removed.take('<img src="a.png">')).toBeUndefined();
    expect(removed.take('<img src="c.png">')).toBe(imgs[2]);
  });
});

describe('the patched body is always the whole parse', () => {
  const SECTION = (n: number): string =>
    `<!-- Section ${n} -->\n<div style="border:1px solid #a78bfa"><p>Line ${n} <a href="https://janitorai.com/c/${n}">link</a></p>` +
    `<img src="https://ella.janitorai.com/media-approved/${n}.png" alt=""></div>\n`;
  const BIO = [0, 1, 2, 3].map(SECTION).join('');
  const mid = BIO.indexOf('Line 2');
  /** Each text after the one before: replace [from, to) with `insert`. */
  const edits = (start: string, steps: readonly (readonly [number, number, string])[]): string[] => {
    const texts = [start];
    for (const [from, to, insert] of steps) {
      const text = texts[texts.length - 1];
      texts.push(text.slice(0, from) + insert + text.slice(to));
    }
    return texts;
  };

  it.each<[string, readonly string[]]>([
    ['a template typed, then its content', ['', '<template>', '<template>c']],
    ['a template\'s content changed', ['<template>a</template>\n<p>x</p>', '<template>b</template>\n<p>x</p>']],
    ['a template\'s element gaining an attribute', ['<template><p>a</p></template>', '<template><p a="1">a</p></template>']],
    ['attributes pasted over in another order', ['<p id="x" class="y">t</p>', '<p class="y" id="x">t</p>']],
    ['svg attributes in another order', ['<svg><circle r="1" cx="0"></circle></svg>', '<svg><circle cx="0" r="1"></circle></svg>']],
    ['comment-like text in a script', ['<p>a</p>', '<script><!--<script></script><b>bold</b></script>']],
    ...SPACES.map((space): [string, readonly string[]] => [
      `a style end tag followed by ${JSON.stringify(space)}`,
      [`<style>a</style${space}><i>y</i></style>`, `<style>a</style${space}><i>y</i></style><p>z</p>`],
    ]),
    ['a textarea end tag followed by a no-break space', ['<textarea>a</textarea\u00a0><i>y</i></textarea>']],
    ['a name that looks like a kept image\'s place', [
      '<p><img src="favicon-32.png"></p>',
      '<div><quorvel-kept-image></quorvel-kept-image><img src="favicon-32.png"></div>',
    ]],
    ['a non-ASCII name that lower-cases beyond ASCII', ['<p>a</p>', '<bİ>x</bi̇><i>y</i>']],
    ['an open raw-text element or comment at the end', ['<p>a</p><xmp>code', '<p>a</p><textarea>notes', '<p>a</p><!-- note']],
    ['text typed in a section', edits(BIO, [[mid, mid, 'x'], [mid + 1, mid + 1, 'y'], [mid, mid + 1, '']])],
    ['a new section typed in the middle', edits(BIO, [...'<p>new</p>\n'].map((c, k) => [mid - 40 + k, mid - 40 + k, c] as const))],
    ['an unclosed element typed, then closed', edits(BIO, [[mid, mid, '<div>'], [mid + 5, mid + 5, '</div>']])],
    ['misnested end tags', edits(BIO, [[mid, mid, '<span><div></span></div>']])],
    ['a table with stray text', edits(`<table>t<tr><td>1</td></tr></table>\n${BIO}`, [[3, 3, 'x'], [mid, mid, 'q']])],
    ['everything replaced, then nothing', edits(BIO, [[0, BIO.length, '<p>only</p>'], [0, 11, '']])],
  ])('%s', (_name, texts) => {
    patchThrough(texts);
  });

  it('moves a kept image into markup that names the patcher\'s own place holder', () => {
    const pool = new RemovedImages();
    const target = patchThrough(['<p><img src="favicon-32.png"></p>'], pool);
    const img = target.querySelector('img');
    patchInnerHtml(target, '<div><quorvel-kept-image></quorvel-kept-image><img src="favicon-32.png"></div>', pool);
    expect(target.querySelector('img')).toBe(img);
    expect(target.innerHTML).toBe('<div><quorvel-kept-image></quorvel-kept-image><img src="favicon-32.png"></div>');
  });

  // jsdom parses slowly: a short run here, the long ones in Chromium (tests/browser/bio-preview-exact).
  it.each([1, 2, 3, 4])('over a seeded run of random edits (seed %i)', (seed) => {
    patchThrough(randomEdits(seed, 300));
  });
});

describe('nodes that serialise alike', () => {
  const first = (html: string): Node => body(html).firstChild!;
  it.each([
    ['the same element', '<p a="1" b="2">x<!--c--></p>', '<p a="1" b="2">x<!--c--></p>', true],
    ['attributes in another order', '<p a="1" b="2"></p>', '<p b="2" a="1"></p>', false],
    ['templates of other content', '<template>a</template>', '<template>b</template>', false],
    ['templates of the same content', '<template><i>a</i></template>', '<template><i>a</i></template>', true],
    ['another namespace', '<svg></svg>', '<math></math>', false],
    ['comments of other text', '<!--a-->', '<!--b-->', false],
  ])('%s: %s and %s', (_name, a, b, same) => {
    expect(sameNode(first(a), first(b))).toBe(same);
  });
});

describe('text nodes side by side', () => {
  it.each<[name: string, build: (el: HTMLElement) => void, html: string, same: boolean]>([
    ['split text is the text a parse makes whole', (el) => el.append('ab', '', ' more'), 'ab more', true],
    ['split text inside an element', (el) => el.appendChild(document.createElement('b')).append('x', 'y'), '<b>xy</b>', true],
    ['other text is not', (el) => el.append('ab', ' less'), 'ab more', false],
    ['an empty text node alone is nothing', (el) => el.append(''), '', true],
  ])('%s', (_name, build, html, same) => {
    const shown = document.createElement('div');
    build(shown);
    expect(sameChildren(shown, parseAsContentOf(shown, html))).toBe(same);
  });
});
