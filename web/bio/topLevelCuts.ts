// Where HTML may be cut into runs that parse on their own exactly as they parse together: before a
// top-level tag or comment, once every element opened before it has been closed by its own end tag
// in order. Parsing only the runs an edit touched then gives the same nodes as parsing it all.
// Markup whose parse depends on more than this (raw text, foreign content, templates, misnested or
// implied end tags) ends the list of cuts: everything after it is always parsed as one run.

const VOID = new Set([
  'area', 'base', 'basefont', 'bgsound', 'br', 'col', 'embed', 'frame', 'hr', 'img', 'input', 'keygen', 'link',
  'meta', 'param', 'source', 'track', 'wbr',
]);
/** Elements whose content is text up to their own end tag. */
const RAW_TEXT = new Set(['script', 'style', 'textarea', 'title', 'xmp', 'iframe', 'noembed', 'noframes']);
/** Elements that change how what follows them is parsed beyond their own nesting. */
const UNSURE = new Set(['svg', 'math', 'template', 'plaintext', 'noscript', 'html', 'head', 'body', 'frameset', 'image']);

const isLetter = (c: string): boolean => (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
const isSpace = (c: string): boolean => c === ' ' || c === '\n' || c === '\t' || c === '\f' || c === '\r';

/**
 * A tag's name and where it ends (after its ">"), read as the parser reads attributes; null when it
 * runs to the end of the text.
 */
function readTag(html: string, from: number): { name: string; end: number } | null {
  let i = from;
  while (i < html.length && !isSpace(html[i]) && html[i] !== '/' && html[i] !== '>') i++;
  const name = html.slice(from, i).toLowerCase();
  // Between attributes, in a name, after a name, before a value.
  let state = 'between' as 'between' | 'name' | 'afterName' | 'beforeValue';
  while (i < html.length) {
    const c = html[i];
    if (state === 'beforeValue') {
      if (c === '"' || c === "'") {
        const close = html.indexOf(c, i + 1);
        if (close < 0) return null;
        i = close + 1;
        state = 'between';
        continue;
      }
      if (c === '>') return { name, end: i + 1 };
      if (!isSpace(c)) {
        // An unquoted value runs to white space or ">".
        while (i < html.length && !isSpace(html[i]) && html[i] !== '>') i++;
        state = 'between';
        continue;
      }
      i++;
      continue;
    }
    if (c === '>') return { name, end: i + 1 };
    if (isSpace(c) || c === '/') state = state === 'name' || state === 'afterName' ? 'afterName' : 'between';
    else if (c === '=' && state !== 'between') state = 'beforeValue';
    else state = 'name';
    if (c === '/') state = 'between';
    i++;
  }
  return null;
}

/**
 * The offsets of `html`, from `from` on, at which it may be cut, ascending; `from` itself is one
 * and so is the end when everything up to it is plain enough. Stops after `limit` when given, at
 * the first cut at or beyond it.
 */
export function topLevelCuts(html: string, from = 0, limit = Infinity): number[] {
  const cuts: number[] = [from];
  const open: string[] = [];
  let i = from;
  for (;;) {
    const lt = html.indexOf('<', i);
    if (lt < 0) {
      if (open.length === 0 && cuts[cuts.length - 1] !== html.length) cuts.push(html.length);
      return cuts;
    }
    const next = html[lt + 1] ?? '';
    if (html.startsWith('<!--', lt)) {
      if (open.length === 0 && lt > cuts[cuts.length - 1]) {
        cuts.push(lt);
        if (lt >= limit) return cuts;
      }
      // "<!-->", "<!--->" and "--!>" end a comment early: left to the parser.
      if (html.startsWith('<!-->', lt) || html.startsWith('<!--->', lt)) return cuts;
      const close = html.indexOf('-->', lt + 4);
      if (close < 0 || html.slice(lt + 4, close).includes('--!>')) return cuts;
      i = close + 3;
    } else if (isLetter(next)) {
      if (open.length === 0 && lt > cuts[cuts.length - 1]) {
        cuts.push(lt);
        if (lt >= limit) return cuts;
      }
      const tag = readTag(html, lt + 1);
      if (!tag || UNSURE.has(tag.name)) return cuts;
      i = tag.end;
      if (RAW_TEXT.has(tag.name)) {
        const re = new RegExp(`</${tag.name}[\\s/>]`, 'gi');
        re.lastIndex = i;
        const end = re.exec(html);
        if (!end) return cuts;
        const closing = readTag(html, end.index + 2);
        if (!closing) return cuts;
        i = closing.end;
      } else if (!VOID.has(tag.name)) {
        open.push(tag.name);
      }
    } else if (next === '/' && isLetter(html[lt + 2] ?? '')) {
      const tag = readTag(html, lt + 2);
      if (!tag || open[open.length - 1] !== tag.name) return cuts;
      open.pop();
      i = tag.end;
    } else if (next === '!' || next === '?' || next === '/') {
      // Doctypes, bogus comments and stray "</": left to the parser.
      return cuts;
    } else {
      i = lt + 1;
    }
  }
}
