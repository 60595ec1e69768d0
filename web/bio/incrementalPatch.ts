// Keeps a live element's content equal to changing HTML, parsing again only the top-level runs an
// edit touched (see topLevelCuts) and patching only the nodes they give, instead of parsing and
// comparing the whole text on every keystroke.
import { patchNodes, RemovedImages } from './patchChildren.ts';
import { topLevelCuts } from './topLevelCuts.ts';

/** A cut of the text: its offset, and how many top-level nodes the text before it gives. */
interface Cut {
  readonly offset: number;
  readonly index: number;
}

/** What the target was last made from: the text and its cuts. */
interface Parsed {
  readonly html: string;
  /** Ascending; the first is 0 and the last the text's end, whose index is the number of nodes. */
  readonly cuts: readonly Cut[];
}

/**
 * The nodes each run between consecutive offsets gives, parsed as the content of an element named
 * `name` of `doc` (a document that loads nothing).
 */
function parseRuns(doc: Document, name: string, html: string, offsets: readonly number[]): { nodes: Node[]; counts: number[] } {
  const nodes: Node[] = [];
  const counts: number[] = [];
  for (let k = 0; k + 1 < offsets.length; k++) {
    const holder = doc.createElement(name);
    holder.innerHTML = html.slice(offsets[k], offsets[k + 1]);
    counts.push(holder.childNodes.length);
    nodes.push(...holder.childNodes);
  }
  return { nodes, counts };
}

/** Cuts of `html` from `from` on, at least two, with the text's end always the last. */
function cutOffsets(html: string, from: number): number[] {
  const offsets = topLevelCuts(html, from);
  if (offsets.length < 2 || offsets[offsets.length - 1] !== html.length) offsets.push(html.length);
  return offsets;
}

function withIndices(offsets: readonly number[], counts: readonly number[], first: number): Cut[] {
  const cuts: Cut[] = [{ offset: offsets[0], index: first }];
  for (let k = 0; k < counts.length; k++) cuts.push({ offset: offsets[k + 1], index: cuts[k].index + counts[k] });
  return cuts;
}

function commonPrefix(a: string, b: string): number {
  const n = Math.min(a.length, b.length);
  let i = 0;
  while (i < n && a.charCodeAt(i) === b.charCodeAt(i)) i++;
  return i;
}

function commonSuffix(a: string, b: string, max: number): number {
  let i = 0;
  while (i < max && a.charCodeAt(a.length - 1 - i) === b.charCodeAt(b.length - 1 - i)) i++;
  return i;
}

export class IncrementalPatch {
  private parsed: Parsed | null = null;
  private inertDoc: Document | null = null;

  constructor(
    private readonly target: Element,
    private readonly pool: RemovedImages = new RemovedImages(),
  ) {}

  /** The target was changed by other hands: the next patch compares it whole. */
  forget(): void {
    this.parsed = null;
  }

  /** Brings the target's content to `html`. */
  apply(html: string): void {
    const parsed = this.parsed;
    if (parsed === null) {
      this.parsed = this.whole(html);
      return;
    }
    if (parsed.html === html) return;
    this.parsed = this.around(parsed, html);
  }

  private parse(html: string, offsets: readonly number[]): { nodes: Node[]; counts: number[] } {
    this.inertDoc ??= this.target.ownerDocument.implementation.createHTMLDocument('');
    return parseRuns(this.inertDoc, this.target.localName, html, offsets);
  }

  private whole(html: string): Parsed {
    const offsets = cutOffsets(html, 0);
    const { nodes, counts } = this.parse(html, offsets);
    patchNodes(this.target, Array.from(this.target.childNodes), nodes, null, this.pool);
    return { html, cuts: withIndices(offsets, counts, 0) };
  }

  /** Parses again only from the last cut before the change to the first after it that still holds. */
  private around(parsed: Parsed, html: string): Parsed {
    const prev = parsed.html;
    const delta = html.length - prev.length;
    const prefix = commonPrefix(prev, html);
    const suffix = commonSuffix(prev, html, Math.min(prev.length, html.length) - prefix);
    const { cuts } = parsed;
    // A cut stays one while the "<" that opens the markup after it and the next few characters are
    // unchanged, so that the run after it still starts with the same kind of markup.
    let a = 0;
    while (a + 1 < cuts.length && cuts[a + 1].offset + 4 <= prefix) a++;
    const from = cuts[a].offset;
    let b = a + 1;
    while (b < cuts.length - 1 && cuts[b].offset < prev.length - suffix) b++;
    const byOffset = new Map<number, number>();
    for (let k = b; k < cuts.length; k++) byOffset.set(cuts[k].offset + delta, k);
    // The new text must reach one of the old cuts after the change at depth 0 again.
    let offsets = topLevelCuts(html, from, Math.max(from + 1, cuts[b].offset + delta));
    let last = offsets[offsets.length - 1];
    while (last < html.length && !byOffset.has(last)) {
      if (last < cuts[b].offset + delta) break;
      offsets = [...offsets.slice(0, -1), ...topLevelCuts(html, last, last + 1)];
      if (offsets[offsets.length - 1] === last) break;
      last = offsets[offsets.length - 1];
    }
    // Without one, everything from the last cut before the change is parsed again.
    const end = byOffset.get(last) ?? cuts.length - 1;
    if (!byOffset.has(last) && (offsets.length < 2 || last !== html.length)) offsets = [...offsets, html.length];
    const oldFrom = cuts[a].index;
    const oldTo = cuts[end].index;
    const { nodes, counts } = this.parse(html, offsets);
    // The target's children are the nodes the cuts count, one for one.
    const children = this.target.childNodes;
    const olds = Array.from({ length: oldTo - oldFrom }, (_, k) => children[oldFrom + k]);
    patchNodes(this.target, olds, nodes, children[oldTo] ?? null, this.pool);
    const shift = nodes.length - (oldTo - oldFrom);
    const moved = cuts.slice(end + 1).map((cut) => ({ offset: cut.offset + delta, index: cut.index + shift }));
    const next = [...cuts.slice(0, a), ...withIndices(offsets, counts, oldFrom), ...moved];
    // An empty text is cut at its start and its end alike.
    return { html, cuts: next.length < 2 ? [next[0], next[0]] : next };
  }
}
