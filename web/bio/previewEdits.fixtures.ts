// Seeded random edits of a bio, for the preview patcher's tests (run in jsdom and in Chromium):
// markup whose parse depends on more than its tags' nesting is typed, pasted, cut and swapped at
// random places, so each step's text is a bio a user could hold in the code box.

/** White space of every kind, the parser's own and the rest of Unicode's. */
export const SPACES: readonly string[] = [
  '\t', '\n', '\v', '\f', '\r', ' ', '\u00a0', '\u1680', '\u2000', '\u200a', '\u2028', '\u2029', '\u202f', '\u205f',
  '\u3000', '\ufeff',
];

/** Elements whose content is text up to their own end tag, or parsed apart from the body. */
const TEXT_ELEMENTS = ['style', 'textarea', 'title', 'xmp', 'noscript', 'script', 'iframe', 'noembed', 'noframes', 'template'];

const IMG = (n: number): string => `<img src="https://ella.janitorai.com/media-approved/${n}.png" alt="">`;

/** Pieces typed as they are. */
export const FRAGMENTS: readonly string[] = [
  'x', ' ', '\n', '<', '>', '</', '/>', '"', "'", '=', '-->', '<!--', '--!>', '<!-->', '<p>', '</p>', '<div>', '</div>',
  '<b>', '</b>', '<i>', '</i>', '<br>', '<table>', '<tr>', '<td>', '</table>', '<template>', '</template>',
  '<script>', '</script>', '<!--<script>', '<script><!--<script></script><b>bold</b></script>', '<svg>', '</svg>',
  '<math>', '</math>', '<mi>', '<foreignObject>', '<desc>', '<svg><p>', '<math><mtext><b>', '<bİ>', '</bi̇>', '<BİG>',
  '</bı>', '<ſtyle>', '</ſtyle>', '<quorvel-kept-image></quorvel-kept-image>', '<quorvel-kept-image>', IMG(1), IMG(2),
  '<p class="y" id="x">', '<p id="x" class="y">', '<plaintext>', '<noscript><p>', '</noscript>', '<select><option>',
  '&amp;', '&lt;', '&nbsp', '<textarea>\n', '<pre>\n',
];

/** Pairs of markup pasted over each other (either way): the same content in another spelling. */
export const SWAPS: readonly (readonly [string, string])[] = [
  ['<p class="y" id="x">', '<p id="x" class="y">'],
  ['<template>a</template>', '<template>b</template>'],
  ['<template><p>a</p></template>', '<template><p a="1">a</p></template>'],
  [`<p>${IMG(1)}</p>`, `<div><quorvel-kept-image></quorvel-kept-image>${IMG(1)}</div>`],
  [`<b>${IMG(2)}</b>`, `<i><quorvel-kept-image>${IMG(2)}</i>`],
  ['<svg viewBox="0 0 1 1"><circle r="1" cx="0"></circle></svg>', '<svg viewBox="0 0 1 1"><circle cx="0" r="1"></circle></svg>'],
];

/** A whole element of the text kinds, closed by an end tag followed by any white space. */
function textElement(pick: (n: number) => number): string {
  const name = TEXT_ELEMENTS[pick(TEXT_ELEMENTS.length)];
  const space = SPACES[pick(SPACES.length)];
  const inner = ['a</b>', '<!--', '<i>y</i>', `</${name}`, 'c'][pick(5)];
  return `<${name}>${inner}</${name}${space}><i>y</i></${name}><b>after</b>`;
}

/** The bio the runs start from: sections with comments, images, a template, svg and a script. */
export const START_BIO = [
  '<!-- Section 1 -->',
  `<div style="border:1px solid #a78bfa"><p>Line 1 <a href="https://janitorai.com/c/1">link</a></p>${IMG(1)}</div>`,
  '<template>a</template>',
  '<p id="x" class="y">x</p>',
  `<p>${IMG(2)}</p>`,
  '<svg viewBox="0 0 1 1"><circle r="1" cx="0"></circle></svg>',
  '<style>p { }</style>',
  '<!-- Section 2 -->',
  `<div><p>Line 2</p><textarea>notes</textarea>${IMG(3)}</div>`,
  '<script>let a = 1;</script>',
  '<p>end</p>',
].join('\n');

/** A seeded source of whole numbers below n. */
function picker(seed: number): (n: number) => number {
  let state = seed;
  return (n) => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return Math.floor((state / 2147483648) * n);
  };
}

/** The texts of `steps` random edits of `start`, one after another, from `seed`. */
export function* randomEdits(seed: number, steps: number, start: string = START_BIO): Generator<string> {
  const pick = picker(seed);
  let text = start;
  for (let step = 0; step < steps; step++) {
    const kind = pick(10);
    if (kind === 0 && text.length > 0) {
      // A run cut out.
      const from = pick(text.length);
      text = text.slice(0, from) + text.slice(Math.min(text.length, from + 1 + pick(16)));
    } else if (kind === 1) {
      // A paste over one spelling of the other.
      const [a, b] = SWAPS[pick(SWAPS.length)];
      const [from, to] = pick(2) === 0 ? [a, b] : [b, a];
      const at = text.indexOf(from);
      text = at >= 0 ? text.slice(0, at) + to + text.slice(at + from.length) : text + '\n' + from;
    } else {
      const at = pick(text.length + 1);
      const piece = kind === 2 ? textElement(pick) : FRAGMENTS[pick(FRAGMENTS.length)];
      text = text.slice(0, at) + piece + text.slice(at);
    }
    // A text grown too long starts again, so each step stays a bio of a few sections.
    if (text.length > 4000) text = start;
    yield text;
  }
}

/**
 * A bio of the markup the browser's own serialisation does not parse back to: leading line feeds
 * of pre, textarea and listing, raw text, an HTML element the parser puts inside MathML, an
 * element made with an « is » value, and a plaintext that takes in the rest of the bio.
 */
export const PREVIEW_START_BIO = [
  '<p>edit</p>',
  '<pre>\n\n\npre text</pre>',
  '<textarea>\n\nnotes</textarea>',
  '<listing>\nlisting text</listing>',
  '<xmp>raw & <b>text</b></xmp>',
  '<math><mtext><table><mglyph>glyph</mglyph></table></mtext></math>',
  '<p is="x-a">custom</p>',
  `<!-- Section 1 -->\n<div style="border:1px solid #a78bfa"><p>Line 1 <a href="https://janitorai.com/c/1">link</a></p>${IMG(1)}</div>`,
  '<template>a</template>',
  '<noscript><p>no script</p></noscript>',
  '<svg viewBox="0 0 1 1" width="10" height="10"><circle r="1" cx="0"></circle></svg>',
  '<style>p { }</style>',
  '<p>Text &amp; <i>more</i> &nbsp;text</p>',
  '<plaintext>plain <b>text',
].join('\n');

/** A key in the preview: text typed, a key pressed, or text (or markup) pasted. */
export type PreviewKey = { readonly type: string } | { readonly press: string } | { readonly paste: string; readonly html: boolean };

/** One edit in the preview: the caret put into a text picked by `which`, at `where` (both in [0, 1)), then keys. */
export interface PreviewEdit {
  readonly which: number;
  readonly where: number;
  readonly keys: readonly PreviewKey[];
}

/** Text typed in the preview; no « / », so no end tag of a raw text element can be typed. */
const TYPED = ['x', 'ab ', ' ', '<b>', '<', '>', '&amp;', '&', '"q"', "'", '\u00a0', '<!--'];
const PRESSED = ['Enter', 'Backspace', 'Delete', 'Shift+Enter'];
/** Pasted as plain text or as markup. */
const PASTED: readonly (readonly [string, boolean])[] = [
  ['one\ntwo', false],
  ['\n\nlines', false],
  ['<b>bold</b> and <i>it</i>', true],
  ['<pre>\n\npasted</pre>', true],
  ['<p>one</p><p>two</p>', true],
];

/** `steps` random edits in the preview, from `seed`. */
export function* randomPreviewEdits(seed: number, steps: number): Generator<PreviewEdit> {
  const pick = picker(seed);
  const fraction = (): number => pick(1000) / 1000;
  for (let step = 0; step < steps; step++) {
    const keys: PreviewKey[] = [];
    for (let n = 1 + pick(3); n > 0; n--) {
      const kind = pick(6);
      if (kind < 3) keys.push({ type: TYPED[pick(TYPED.length)] });
      else if (kind < 5) keys.push({ press: PRESSED[pick(PRESSED.length)] });
      else {
        const [paste, html] = PASTED[pick(PASTED.length)];
        keys.push({ paste, html });
      }
    }
    yield { which: fraction(), where: fraction(), keys };
  }
}
