// The bio's top-level structure (the code view's coloured bands and its section indicator) and its
// links (link-by-link navigation with each link's kind and problems). Pure functions over any text;
// positions in UTF-16 code units. The bio editor scans the text its code box holds, whose only line
// break is LF, so every position here is a position in that box.
import {
  APPROVED_MEDIA_PREFIX,
  isBlank,
  isWhiteSpaceCode,
  matchAttributeName,
  NextFinder,
  readAttributeValue,
  startsWithLower,
  trimWhiteSpace,
} from './lint.ts';

/** JanitorAI's two domains: a link to either is a "janitor" link. */
export const JANITOR_DOMAINS: readonly string[] = Object.freeze(['janitorai.com', 'janitor.ai']);

export interface BioSection {
  readonly id: number;
  readonly tag: string;
  readonly label: string;
  readonly startLine: number;
  readonly endLine: number;
  readonly start: number;
  readonly end: number;
}

export type LinkKind = 'image' | 'janitor' | 'guide' | 'other';

export interface BioLink {
  readonly id: number;
  readonly attribute: 'href' | 'src';
  readonly value: string;
  readonly start: number;
  readonly end: number;
  readonly line: number;
  readonly kind: LinkKind;
  readonly issues: readonly string[];
}

export const LINK_KIND_LABELS: Readonly<Record<LinkKind, string>> = Object.freeze({
  image: 'Image',
  janitor: 'Janitor',
  guide: 'Guide',
  other: 'Link',
});

/** Elements that never take a closing tag. */
export const VOID_ELEMENTS: ReadonlySet<string> = new Set([
  'area',
  'base',
  'br',
  'col',
  'embed',
  'hr',
  'img',
  'input',
  'link',
  'meta',
  'param',
  'source',
  'track',
  'wbr',
]);

/** 0, then the position after every LF. */
export function lineStarts(text: string): number[] {
  const starts = [0];
  for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) starts.push(i + 1);
  return starts;
}

/** The 0-based index of the line holding `position`, by bisection; a position before 0 gives 0. */
export function lineIndexAt(starts: readonly number[], position: number): number {
  let low = 0;
  let high = starts.length - 1;
  while (low < high) {
    const middle = Math.ceil((low + high) / 2);
    if (starts[middle] <= position) low = middle;
    else high = middle - 1;
  }
  return low;
}

/** The 1-based line of a caret; a caret right after an LF lies on the next line. */
export function lineNumberAt(text: string, caret: number): number {
  let line = 1;
  const end = Math.min(Math.max(caret, 0), text.length);
  for (let i = text.indexOf('\n'); i >= 0 && i < end; i = text.indexOf('\n', i + 1)) line++;
  return line;
}

/** Decodes &nbsp; (to a space), &amp;, &lt;, &gt;, &quot; and &#39;/&#x27;, in that order. */
export function decodeBasicEntities(text: string): string {
  if (text.indexOf('&') < 0) return text;
  return text
    .replace(/&nbsp;/gi, ' ')
    .replace(/&amp;/gi, '&')
    .replace(/&lt;/gi, '<')
    .replace(/&gt;/gi, '>')
    .replace(/&quot;/gi, '"')
    .replace(/&#0*39;/gi, "'")
    .replace(/&#x0*27;/gi, "'");
}

const LABEL_LIMIT = 40;

/** Collapses white-space runs to one space and trims. */
function collapseWhiteSpace(text: string): string {
  const out: string[] = [];
  let from = -1;
  let pendingSpace = false;
  for (let i = 0; i < text.length; i++) {
    if (isWhiteSpaceCode(text.charCodeAt(i))) {
      if (from >= 0) {
        out.push(text.slice(from, i));
        from = -1;
        pendingSpace = true;
      }
    } else if (from < 0) {
      if (pendingSpace) out.push(' ');
      pendingSpace = false;
      from = i;
    }
  }
  if (from >= 0) out.push(text.slice(from));
  return out.join('');
}

/**
 * Removes every complete comment, then, in what is left, every tag ("<" to the nearest ">"), each
 * leaving a space. Comments go first: a comment inside a tag's attribute value takes its ">" with it.
 */
function stripMarkup(html: string): string {
  return cutRuns(cutRuns(html, '<!--', '-->'), '<', '>');
}

/** Replaces every run from `open` to the nearest following `close` by a space. */
function cutRuns(text: string, open: string, close: string): string {
  const out: string[] = [];
  let from = 0;
  for (let at = text.indexOf(open); at >= 0; ) {
    const end = text.indexOf(close, at + open.length);
    if (end < 0) break;
    out.push(text.slice(from, at), ' ');
    from = end + close.length;
    at = text.indexOf(open, from);
  }
  if (from === 0) return text;
  out.push(text.slice(from));
  return out.join('');
}

/** The visible text of a fragment as a short label (at most 40 code units), or null when it shows nothing. */
export function visibleTextLabel(html: string): string | null {
  const text = collapseWhiteSpace(decodeBasicEntities(stripMarkup(html)));
  if (text === '') return null;
  if (text.length <= LABEL_LIMIT) return text;
  let end = LABEL_LIMIT - 1;
  while (end > 0 && isWhiteSpaceCode(text.charCodeAt(end - 1))) end--;
  return text.slice(0, end) + '\u2026';
}

/** The first line of a comment's text, trimmed. */
export function commentLabel(comment: string): string {
  let text = comment;
  if (text.startsWith('<!--')) text = text.slice(4);
  if (text.endsWith('-->')) text = text.slice(0, -3);
  text = trimWhiteSpace(text);
  const lf = text.indexOf('\n');
  return trimWhiteSpace(lf < 0 ? text : text.slice(0, lf));
}

interface Token {
  readonly kind: 'comment' | 'open' | 'close';
  readonly start: number;
  readonly end: number;
  readonly name: string;
  readonly selfComplete: boolean;
}

function isNameStart(code: number): boolean {
  return (code >= 0x41 && code <= 0x5a) || (code >= 0x61 && code <= 0x7a);
}

function isNameCode(code: number): boolean {
  return isNameStart(code) || (code >= 0x30 && code <= 0x39) || code === 0x5f || code === 0x3a || code === 0x2d;
}

/** Finds the bio's comments and tags in order; everything between them is text. */
class Tokenizer {
  private readonly commentEnds: NextFinder;
  private readonly doubles: NextFinder;
  private readonly singles: NextFinder;
  private at = 0;

  constructor(private readonly text: string) {
    this.commentEnds = new NextFinder(text, '-->');
    this.doubles = new NextFinder(text, '"');
    this.singles = new NextFinder(text, "'");
  }

  next(): Token | null {
    const text = this.text;
    for (let lt = text.indexOf('<', this.at); lt >= 0; lt = text.indexOf('<', lt + 1)) {
      const token = this.tokenAt(lt);
      if (token) {
        this.at = token.end;
        return token;
      }
    }
    this.at = text.length;
    return null;
  }

  private tokenAt(lt: number): Token | null {
    const text = this.text;
    if (text.startsWith('<!--', lt)) {
      const close = this.commentEnds.find(lt + 4);
      if (close < 0) return null;
      return { kind: 'comment', start: lt, end: close + 3, name: '', selfComplete: false };
    }
    let i = lt + 1;
    const closing = text.charCodeAt(i) === 0x2f;
    if (closing) i++;
    if (!isNameStart(text.charCodeAt(i))) return null;
    const nameStart = i;
    while (i < text.length && isNameCode(text.charCodeAt(i))) i++;
    const name = text.slice(nameStart, i).toLowerCase();
    while (i < text.length) {
      const c = text.charCodeAt(i);
      if (c === 0x3e) {
        let j = i;
        while (j > nameStart && isWhiteSpaceCode(text.charCodeAt(j - 1))) j--;
        const slash = text.charCodeAt(j - 1) === 0x2f;
        return {
          kind: closing ? 'close' : 'open',
          start: lt,
          end: i + 1,
          name,
          selfComplete: !closing && (slash || VOID_ELEMENTS.has(name)),
        };
      }
      if (c === 0x22 || c === 0x27) {
        const close = (c === 0x22 ? this.doubles : this.singles).find(i + 1);
        if (close < 0) return null;
        i = close + 1;
      } else i++;
    }
    return null;
  }
}

/** The bio's top-level sections: elements, comment-labelled elements and runs of text. */
export function scanBioSections(bio: string): BioSection[] {
  if (isBlank(bio)) return [];
  const sections: BioSection[] = [];
  const starts = lineStarts(bio);
  let line = 0;
  const lineOf = (position: number): number => {
    // Sections come in order, so the line only moves forward.
    while (line + 1 < starts.length && starts[line + 1] <= position) line++;
    return line + 1;
  };
  const add = (tag: string, start: number, end: number, candidate: string | null): void => {
    if (end <= start) return;
    const trimmed = candidate === null ? '' : trimWhiteSpace(candidate);
    const label = trimmed !== '' ? trimmed : (visibleTextLabel(bio.slice(start, end)) ?? tag);
    const startLine = lineOf(start);
    const endLine = lineOf(end - 1);
    sections.push({ id: sections.length, tag, label, startLine, endLine, start, end });
  };
  const addText = (from: number, to: number, candidate: string | null): void => {
    let start = from;
    let end = to;
    while (start < end && isWhiteSpaceCode(bio.charCodeAt(start))) start++;
    while (end > start && isWhiteSpaceCode(bio.charCodeAt(end - 1))) end--;
    add('#text', start, end, candidate);
  };

  const tokens = new Tokenizer(bio);
  let depth = 0;
  let cursor = 0;
  let pending: string | null = null;
  let open: { start: number; tag: string; candidate: string | null } | null = null;
  for (let token = tokens.next(); token; token = tokens.next()) {
    if (depth === 0) addText(cursor, token.start, null);
    cursor = token.end;
    if (token.kind === 'comment') {
      if (depth === 0) {
        const label = commentLabel(bio.slice(token.start, token.end));
        if (label !== '') pending = label;
      }
    } else if (token.kind === 'close') {
      if (depth > 0) {
        depth--;
        if (depth === 0 && open) {
          add(open.tag, open.start, token.end, open.candidate);
          open = null;
          pending = null;
        }
      }
    } else if (depth === 0) {
      if (token.selfComplete) add(token.name, token.start, token.end, pending);
      else {
        open = { start: token.start, tag: token.name, candidate: pending };
        depth = 1;
      }
      pending = null;
    } else if (!token.selfComplete) depth++;
  }
  if (depth === 0) addText(cursor, bio.length, pending);
  if (open) add(open.tag, open.start, bio.length, open.candidate);
  return sections;
}

const IMAGE_EXTENSION = /\.(?:png|jpe?g|gif|webp|avif|svg|bmp)(?:[?#][^\n\r\u2028\u2029]*)?$/i;
const GUIDE_WORDS = /guide|doc|faq|help|tutorial|how-?to/i;

/** A link's kind: an image, a JanitorAI page, a guide, or any other link. */
export function classifyLink(attribute: string, value: string): LinkKind {
  if (attribute === 'src' || IMAGE_EXTENSION.test(value) || value.startsWith(APPROVED_MEDIA_PREFIX)) return 'image';
  const lower = value.toLowerCase();
  if (JANITOR_DOMAINS.some((domain) => lower.includes(domain))) return 'janitor';
  if (GUIDE_WORDS.test(value)) return 'guide';
  return 'other';
}

const PLACEHOLDER = /PASTE_|PLACEHOLDER|REPLACE_?ME|YOUR_|TODO|example\.com/i;
const CURLY_QUOTES = /[\u2018\u2019\u201c\u201d]/;

/** The problems of one link value, in a fixed order; empty when it has none. */
export function linkProblems(value: string): string[] {
  const trimmed = trimWhiteSpace(value);
  if (trimmed === '') return ['Empty link'];
  const problems: string[] = [];
  if (PLACEHOLDER.test(trimmed)) problems.push('Placeholder');
  if (hasWhiteSpace(trimmed)) problems.push('Contains spaces');
  if (CURLY_QUOTES.test(trimmed)) problems.push('Curly quotes');
  if (startsWithLower(trimmed, 0, 'http://')) problems.push('Not https');
  else if (
    !startsWithLower(trimmed, 0, 'https://') &&
    !startsWithLower(trimmed, 0, 'data:image/') &&
    !trimmed.startsWith('#')
  ) {
    problems.push('Not a full https link');
  }
  return problems;
}

function hasWhiteSpace(text: string): boolean {
  for (let i = 0; i < text.length; i++) if (isWhiteSpaceCode(text.charCodeAt(i))) return true;
  return false;
}

/** Every href and src value of the bio, inside tags and in plain text alike, in order. */
export function scanBioLinks(bio: string): BioLink[] {
  const links: BioLink[] = [];
  const doubles = new NextFinder(bio, '"');
  const singles = new NextFinder(bio, "'");
  let line = 1;
  let lineFrom = 0;
  for (let i = 0; i < bio.length; i++) {
    const c = bio.charCodeAt(i) | 0x20;
    if (c !== 0x68 && c !== 0x73) continue; // h, s
    if (i > 0) {
      const before = bio.charCodeAt(i - 1);
      if (before !== 0x3c && !isWhiteSpaceCode(before)) continue;
    }
    const attribute = c === 0x68 ? 'href' : 'src';
    const valueAt = matchAttributeName(bio, i, attribute);
    if (valueAt < 0) continue;
    const found = readAttributeValue(bio, valueAt, doubles, singles);
    if (!found) continue;
    const value = bio.slice(found.start, found.end);
    for (let lf = bio.indexOf('\n', lineFrom); lf >= 0 && lf < found.start; lf = bio.indexOf('\n', lf + 1)) {
      line++;
      lineFrom = lf + 1;
    }
    links.push({
      id: links.length,
      attribute,
      value,
      start: found.start,
      end: found.end,
      line,
      kind: classifyLink(attribute, value),
      issues: linkProblems(value),
    });
    i = found.next - 1;
  }
  return links;
}

/** The next link index in a direction, wrapping round; -1 when there is nothing to select. */
export function cycleIndex(current: number, count: number, direction: 1 | -1): number {
  if (count <= 0) return -1;
  if (!Number.isInteger(current) || current < 0 || current >= count) return direction > 0 ? 0 : count - 1;
  return (current + direction + count) % count;
}
