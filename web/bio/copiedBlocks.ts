// Blocks that editing nests where markup cannot nest them, made into blocks it can. Given several
// lines to paste, both engines make each line a copy of the block around the caret; a table cell
// is never split, so in a cell the copies stand inside the cell they copy (anywhere in it, an
// italic's middle too). No markup says a cell inside a cell: a parse closes the open cell at the
// copy's start tag, and what followed the copies in the cell then stands in the row, where the
// parser moves it out in front of the table. A definition copied into a definition (WebKit) is
// closed the same way. Each such copy becomes a div holding its content, which markup nests where
// it stands: the lines stay in the cell the user put them in, as the lines they are, and the bio
// written back parses to what the frame shows, so bringing the frame to the parse moves nothing.
// The engine's own parser judges: a copy it keeps where it stands (WebKit keeps a list item in a
// list item) is left as it is, and so is one where no div can stand either (raw text).

import { markCaret, restoreCaret, type CaretMark } from './caretMark.ts';
import { parseAsContentOf } from './patchChildren.ts';

const HTML_NS = 'http://www.w3.org/1999/xhtml';

/** The blocks an engine copies for pasted lines, each with the elements a parse puts it in. */
const COPIED_BLOCKS: Readonly<Record<string, ReadonlySet<string>>> = {
  td: new Set(['tr']),
  th: new Set(['tr']),
  li: new Set(['ul', 'ol', 'menu']),
  dd: new Set(['dl', 'div']),
  dt: new Set(['dl', 'div']),
};

/** The block that takes a copy's place: any cell, list item or definition may hold one. */
const HOLDER = 'div';

/**
 * Whether a parse of the start tags of `el`'s ancestors below `root` and then of `name`, as
 * `root`'s content, puts a `name` element in the parent's counterpart. Each start tag is the
 * first thing inside the one before it; null where the parse does not give the ancestors back so
 * (nothing can be told then).
 */
function parsedInPlace(root: Element, el: Element, name: string): boolean | null {
  const ancestors: Element[] = [];
  for (let at = el.parentElement; at && at !== root; at = at.parentElement) ancestors.unshift(at);
  const markup = ancestors.map((a) => `<${a.localName}>`).join('') + `<${name}>`;
  let found: Element | null = parseAsContentOf(root, markup);
  for (const ancestor of ancestors) {
    found = found.firstElementChild;
    if (!found || found.localName !== ancestor.localName || found.namespaceURI !== ancestor.namespaceURI) return null;
  }
  const child = found.firstElementChild;
  return child !== null && child.localName === name && child.namespaceURI === HTML_NS;
}

/** Whether `el` is a copied block that a parse would not keep where it stands, while a div there it would. */
function misnested(root: Element, el: Element): boolean {
  const parents = COPIED_BLOCKS[el.localName];
  const parent = el.parentElement;
  if (!parents || el.namespaceURI !== HTML_NS || !parent || (parent.namespaceURI === HTML_NS && parents.has(parent.localName))) {
    return false;
  }
  return parsedInPlace(root, el, el.localName) === false && parsedInPlace(root, el, HOLDER) === true;
}

/**
 * Makes every block copy inside `tops` (children of `root`, the frame's body) that markup cannot
 * nest where it stands a div holding its content, outermost first, the caret staying at its
 * character. The content is moved, not copied: its nodes, images above all, stay the same.
 * Answers whether anything changed.
 */
export function mendCopiedBlocks(root: Element, tops: Iterable<Node>): boolean {
  const found: Element[] = [];
  const selector = Object.keys(COPIED_BLOCKS).join(',');
  for (const top of tops) {
    if (top.parentNode !== root || top.nodeType !== Node.ELEMENT_NODE) continue;
    const el = top as Element;
    if (el.matches(selector)) found.push(el);
    found.push(...el.querySelectorAll(selector));
  }
  /** The caret, marked before the first change; undefined while nothing changed. */
  let caret: CaretMark | null | undefined;
  for (const el of found) {
    // An outer copy mended before it moved this one into a div: it is judged where it stands now.
    if (!misnested(root, el)) continue;
    if (caret === undefined) caret = markCaret(root);
    const holder = el.ownerDocument.createElementNS(HTML_NS, HOLDER);
    holder.append(...el.childNodes);
    el.replaceWith(holder);
  }
  if (caret === undefined) return false;
  if (caret) restoreCaret(root, caret);
  return true;
}
