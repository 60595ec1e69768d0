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

/** The texts of `steps` random edits of `start`, one after another, from `seed`. */
export function* randomEdits(seed: number, steps: number, start: string = START_BIO): Generator<string> {
  let state = seed;
  const pick = (n: number): number => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return Math.floor((state / 2147483648) * n);
  };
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
