// The bio's hazards for JanitorAI's Markdown pass and image host, and the two repairs the bio
// editor offers. Pure text functions: no state, no storage, any text in (the empty one included),
// positions and lengths in UTF-16 code units, each a single left-to-right walk over the text.

/** Where JanitorAI serves approved images; a bio image shows there only under this prefix. */
export const APPROVED_MEDIA_PREFIX = 'https://ella.janitorai.com/media-approved/';

const LF = 0x0a;
const CR = 0x0d;
const SPACE = 0x20;
const TAB = 0x09;

// The page's white space has its owner in the model; the bio tools use it through here.
import { isBlank, isWhiteSpaceCode } from '../model/whiteSpace';

export { isBlank, isWhiteSpaceCode, trimWhiteSpace, WHITE_SPACE_CLASS } from '../model/whiteSpace';

/** One finding of lintBio. */
export interface LintIssue {
  readonly type: LintIssueType;
  readonly message: string;
  readonly count: number;
  readonly lines: readonly number[];
  readonly samples?: readonly string[];
}

export type LintIssueType = 'indented-line' | 'blank-line' | 'smart-quote' | 'unapproved-image';

export interface LintResult {
  readonly issues: readonly LintIssue[];
  readonly ok: boolean;
  readonly lineCount: number;
  readonly charCount: number;
}

export const LINT_MESSAGES: Readonly<Record<LintIssueType, string>> = Object.freeze({
  'indented-line': 'Indented lines can render as code blocks on JanitorAI. Lines must start at the left edge.',
  'blank-line':
    "Blank lines split the bio for JanitorAI's Markdown pass. A blank line before an indented line becomes a code block.",
  'smart-quote': 'Smart/curly quotes should be straight quotes in HTML.',
  'unapproved-image': `Images only render when hosted at ${APPROVED_MEDIA_PREFIX} - other links show as blank boxes.`,
});

/** The text with LF as its only line break: CR LF and a lone CR each become one LF. */
export function normalizeNewlines(text: string): string {
  return text.indexOf('\r') < 0 ? text : text.replace(/\r\n?/g, '\n');
}

/** The text's lines, never empty; one line feed at the very end makes no extra line. */
export function splitLines(text: string): string[] {
  const lines = normalizeNewlines(text).split('\n');
  if (lines.length > 1 && lines[lines.length - 1] === '') lines.pop();
  return lines;
}

function isSmartQuote(code: number): boolean {
  return code >= 0x2018 && code <= 0x201f;
}

function isDoubleSmartQuote(code: number): boolean {
  return code >= 0x201c;
}

/** The number of smart quotes (U+2018–U+201F). */
export function countSmartQuotes(text: string): number {
  let count = 0;
  for (let i = 0; i < text.length; i++) if (isSmartQuote(text.charCodeAt(i))) count++;
  return count;
}

/** Single smart quotes become ', double ones ": for plain text. */
export function straightenQuotes(text: string): string {
  return text.replace(/[\u2018-\u201b]/g, "'").replace(/[\u201c-\u201f]/g, '"');
}

function isAsciiLetter(code: number): boolean {
  return (code >= 0x41 && code <= 0x5a) || (code >= 0x61 && code <= 0x7a);
}

/** The place of the first smart quote of the given kind at or after `from` and before the next ">", or -1. */
function smartCloser(html: string, from: number, double: boolean): number {
  for (let i = from; i < html.length; i++) {
    const c = html.charCodeAt(i);
    if (c === 0x3e) return -1;
    if (isSmartQuote(c) && isDoubleSmartQuote(c) === double) return i;
  }
  return -1;
}

/**
 * straightenQuotes for bio HTML: the same, except inside a tag's attribute value delimited by
 * straight quotes, where a straight quote of the same kind would end the value early. There a
 * double smart quote becomes `&quot;` and a single one inside a single-quoted value `&#39;`.
 * A value that smart quotes themselves delimit (title=“x”) gets straight delimiters, and a
 * straight quote of their kind inside it a character reference (title=“a"b” gives title="a&quot;b").
 */
export function straightenQuotesInHtml(html: string): string {
  if (countSmartQuotes(html) === 0) return html;
  const out: string[] = [];
  // 0 text, 1 inside a tag, 2 in a value opened by ", 3 by ', 4 opened by a smart double, 5 by a smart single
  let state = 0;
  let from = 0;
  let nextDouble = -2;
  let nextSingle = -2;
  // The smart quote that closes the current smart-quoted value, once looked for.
  let closer = -1;
  const emit = (i: number, replacement: string): void => {
    out.push(html.slice(from, i), replacement);
    from = i + 1;
  };
  for (let i = 0; i < html.length; i++) {
    const c = html.charCodeAt(i);
    switch (state) {
      case 0:
        if (c === 0x3c) {
          const n = html.charCodeAt(i + 1);
          if (isAsciiLetter(n) || (n === 0x2f && isAsciiLetter(html.charCodeAt(i + 2)))) state = 1;
        } else if (isSmartQuote(c)) emit(i, isDoubleSmartQuote(c) ? '"' : "'");
        break;
      case 1:
        if (c === 0x3e) state = 0;
        else if (c === 0x22) {
          if (nextDouble !== -1 && nextDouble <= i) nextDouble = html.indexOf('"', i + 1);
          if (nextDouble > i) state = 2;
        } else if (c === 0x27) {
          if (nextSingle !== -1 && nextSingle <= i) nextSingle = html.indexOf("'", i + 1);
          if (nextSingle > i) state = 3;
        } else if (isSmartQuote(c)) {
          const double = isDoubleSmartQuote(c);
          emit(i, double ? '"' : "'");
          state = double ? 4 : 5;
        }
        break;
      case 2:
        if (c === 0x22) state = 1;
        else if (isSmartQuote(c)) emit(i, isDoubleSmartQuote(c) ? '&quot;' : "'");
        break;
      case 3:
        if (c === 0x27) state = 1;
        else if (isSmartQuote(c)) emit(i, isDoubleSmartQuote(c) ? '"' : '&#39;');
        break;
      default: {
        // A value opened by a smart quote: a smart quote of the same kind closes it. Once its
        // delimiters are straight, a straight quote of their kind inside it would end it early,
        // so it is written as a character reference. A straight quote with no smart closing
        // quote of that kind before the tag's end is the value's own closing delimiter (title=“x").
        if (!isSmartQuote(c)) {
          const straight = state === 4 ? 0x22 : 0x27;
          if (c !== straight) break;
          if (closer < i) closer = smartCloser(html, i + 1, state === 4);
          if (closer > i) emit(i, state === 4 ? '&quot;' : '&#39;');
          else state = 1;
          break;
        }
        const double = isDoubleSmartQuote(c);
        if (double === (state === 4)) {
          emit(i, double ? '"' : "'");
          state = 1;
        } else emit(i, double ? '&quot;' : '&#39;');
      }
    }
  }
  out.push(html.slice(from));
  return out.join('');
}

/**
 * Remembers the next place of a needle ahead of a forward-moving scan, so each is found once. A
 * scan that steps back (a tag that failed, tried again from a later "<" inside it) searches again.
 */
export class NextFinder {
  /** The first place at or after `from` of the last search, or -1 for none. */
  private at = -2;
  private from = 0;
  constructor(
    private readonly text: string,
    private readonly needle: string,
  ) {}
  /** The first position at or after `from` holding the needle, or -1. */
  find(from: number): number {
    if (this.at === -2 || from < this.from || (this.at >= 0 && this.at < from)) {
      this.at = this.text.indexOf(this.needle, from);
    }
    this.from = from;
    return this.at;
  }
}

/** The value that begins at `at` (just after `=` and any white space): its start, end and the scan's resume point. */
export interface AttributeValue {
  readonly start: number;
  readonly end: number;
  readonly next: number;
}

/**
 * Reads an attribute value: a double-quoted run when a closing " follows anywhere later, else a
 * single-quoted run likewise, else a non-empty run of neither white space nor ">".
 */
export function readAttributeValue(
  text: string,
  at: number,
  doubles: NextFinder,
  singles: NextFinder,
): AttributeValue | null {
  const c = text.charCodeAt(at);
  if (c === 0x22) {
    const close = doubles.find(at + 1);
    if (close >= 0) return { start: at + 1, end: close, next: close + 1 };
  } else if (c === 0x27) {
    const close = singles.find(at + 1);
    if (close >= 0) return { start: at + 1, end: close, next: close + 1 };
  }
  let end = at;
  while (end < text.length) {
    const d = text.charCodeAt(end);
    if (d === 0x3e || isWhiteSpaceCode(d)) break;
    end++;
  }
  return end > at ? { start: at, end, next: end } : null;
}

/** The position after `name`, optional white space, "=" and optional white space at `at`, or -1. */
export function matchAttributeName(text: string, at: number, name: string): number {
  if (!startsWithLower(text, at, name)) return -1;
  let i = at + name.length;
  while (i < text.length && isWhiteSpaceCode(text.charCodeAt(i))) i++;
  if (text.charCodeAt(i) !== 0x3d) return -1;
  i++;
  while (i < text.length && isWhiteSpaceCode(text.charCodeAt(i))) i++;
  return i;
}

function isWordCode(code: number): boolean {
  return isAsciiLetter(code) || (code >= 0x30 && code <= 0x39) || code === 0x5f;
}

/** The `src` values of the bio's `img` tags, in document order, duplicates included. */
export function imageSources(html: string): string[] {
  const sources: string[] = [];
  const closers = new NextFinder(html, '>');
  const doubles = new NextFinder(html, '"');
  const singles = new NextFinder(html, "'");
  let at = findImgOpening(html, 0);
  while (at >= 0) {
    let resume = at + 1;
    const from = at + 4;
    if (from >= html.length || !isWordCode(html.charCodeAt(from))) {
      const gt = closers.find(from);
      const limit = gt < 0 ? html.length : gt;
      for (let i = from; i < limit; i++) {
        if (!isWhiteSpaceCode(html.charCodeAt(i))) continue;
        const valueAt = matchAttributeName(html, i + 1, 'src');
        if (valueAt < 0) continue;
        const value = readAttributeValue(html, valueAt, doubles, singles);
        if (!value) continue;
        sources.push(html.slice(value.start, value.end));
        resume = value.next;
        break;
      }
    }
    at = findImgOpening(html, resume);
  }
  return sources;
}

/** The next "<img" in any letter case at or after `from`, or -1. */
function findImgOpening(html: string, from: number): number {
  for (let at = html.indexOf('<', from); at >= 0; at = html.indexOf('<', at + 1)) {
    if (startsWithLower(html, at + 1, 'img')) return at;
  }
  return -1;
}

/** Whether `text` holds `lower` (lower-case ASCII) at `at`, ignoring the letter case of ASCII letters. */
export function startsWithLower(text: string, at: number, lower: string): boolean {
  for (let k = 0; k < lower.length; k++) {
    const want = lower.charCodeAt(k);
    const code = text.charCodeAt(at + k);
    if (code !== want && !(isAsciiLetter(code) && (code | 0x20) === want)) return false;
  }
  return true;
}

/** True when the source begins with APPROVED_MEDIA_PREFIX, exactly as written. */
export function isApprovedImage(source: string): boolean {
  return source.startsWith(APPROVED_MEDIA_PREFIX);
}

/** The image sources not under the approved prefix, in order, duplicates included. */
export function unapprovedImages(html: string): string[] {
  return imageSources(html).filter((source) => !isApprovedImage(source));
}

/** The bio without blank lines and without spaces or tabs at either end of a line; LF breaks only. */
export function cleanUpBio(html: string): string {
  const kept: string[] = [];
  for (const line of splitLines(html)) {
    let start = 0;
    let end = line.length;
    while (start < end && isSpaceOrTab(line.charCodeAt(start))) start++;
    while (end > start && isSpaceOrTab(line.charCodeAt(end - 1))) end--;
    if (!isBlank(line, start, end)) kept.push(line.slice(start, end));
  }
  return kept.join('\n');
}

function isSpaceOrTab(code: number): boolean {
  return code === SPACE || code === TAB;
}

/**
 * The bio's hazards, one issue per type in a fixed order. The empty bio (nothing written yet)
 * reports no blank line.
 */
/** The number of lines of a text: a CR, LF or CRLF ends one; an empty piece after the last break is no line. */
export function countLines(html: string): number {
  let breaks = 0;
  for (let i = 0; i < html.length; i++) {
    const c = html.charCodeAt(i);
    if (c === LF) breaks++;
    else if (c === CR) {
      breaks++;
      if (html.charCodeAt(i + 1) === LF) i++;
    }
  }
  const last = html.charCodeAt(html.length - 1);
  return breaks > 0 && (last === LF || last === CR) ? breaks : breaks + 1;
}

export function lintBio(html: string): LintResult {
  const indented: number[] = [];
  const blank: number[] = [];
  let smartQuotes = 0;
  let line = 1;
  let lineStart = 0;
  let lineBlank = true;
  const length = html.length;
  const endLine = (): void => {
    if (lineBlank) blank.push(line);
    else if (isSpaceOrTab(html.charCodeAt(lineStart))) indented.push(line);
  };
  for (let i = 0; i < length; i++) {
    const c = html.charCodeAt(i);
    if (c === LF || c === CR) {
      endLine();
      if (c === CR && html.charCodeAt(i + 1) === LF) i++;
      line++;
      lineStart = i + 1;
      lineBlank = true;
      continue;
    }
    if (lineBlank && !isWhiteSpaceCode(c)) lineBlank = false;
    if (isSmartQuote(c)) smartQuotes++;
  }
  // The piece after the last break: dropped when empty after at least one break.
  const lastDropped = line > 1 && lineStart === length;
  if (!lastDropped && length > 0) endLine();

  const issues: LintIssue[] = [];
  const add = (type: LintIssueType, count: number, lines: readonly number[], samples?: readonly string[]): void => {
    const issue: LintIssue = { type, message: LINT_MESSAGES[type], count, lines };
    issues.push(samples ? { ...issue, samples } : issue);
  };
  if (indented.length > 0) add('indented-line', indented.length, indented);
  if (blank.length > 0) add('blank-line', blank.length, blank);
  if (smartQuotes > 0) add('smart-quote', smartQuotes, []);
  const unapproved = unapprovedImages(html);
  if (unapproved.length > 0) add('unapproved-image', unapproved.length, [], unapproved);
  return { issues, ok: issues.length === 0, lineCount: countLines(html), charCount: length };
}
