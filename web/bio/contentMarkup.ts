// The markup of an element's content, written so that parsing it back as that element's content
// gives the same tree wherever markup can say it. It follows the browsers' own serialisation (the
// same escapes, names and attribute order, so equivalent markup still takes their form) with
// these differences that make it parse back:
// - a carriage return in text or an attribute value is written as « &#13; » (as itself, the parser
//   would read it as a line feed);
// - a line feed that starts the text of a pre, textarea or listing is written twice, since the
//   parser eats one line feed right after these start tags;
// - a plaintext element has no end tag, nor has any element around it: after « <plaintext> » the
//   parser reads everything as text, an end tag included. What editing put after a plaintext (a
//   style element that a deletion moved to the end of the body) is written before the element
//   holding it, where markup can still say it, unless it holds a plaintext itself.
// An element put inside raw text (a line break that editing added to an « <xmp> ») is written as
// its markup there, which a parse reads as text: what no markup can say is left to the caller.

const HTML_NS = 'http://www.w3.org/1999/xhtml';
const SVG_NS = 'http://www.w3.org/2000/svg';
const MATHML_NS = 'http://www.w3.org/1998/Math/MathML';
const XML_NS = 'http://www.w3.org/XML/1998/namespace';
const XMLNS_NS = 'http://www.w3.org/2000/xmlns/';
const XLINK_NS = 'http://www.w3.org/1999/xlink';

/** HTML elements written with no content and no end tag. */
const VOID = new Set([
  'area', 'base', 'basefont', 'bgsound', 'br', 'col', 'embed', 'frame', 'hr', 'img', 'input', 'keygen', 'link', 'meta',
  'param', 'source', 'track', 'wbr',
]);

/**
 * HTML elements whose text is written as it stands. « noscript » is not among them: scripting is
 * off in the preview's sandboxed frame and in the document the bio is parsed in, so its content
 * is parsed as markup.
 */
const RAW_TEXT = new Set(['style', 'script', 'xmp', 'iframe', 'noembed', 'noframes', 'plaintext']);

/** HTML elements after whose start tag the parser drops one line feed. */
const EATS_LINE_FEED = new Set(['pre', 'textarea', 'listing']);

function isHtml(node: Node | null, names: ReadonlySet<string>): boolean {
  return node?.nodeType === Node.ELEMENT_NODE && (node as Element).namespaceURI === HTML_NS && names.has((node as Element).localName);
}

/**
 * The escapes of text and attribute values. A carriage return is written as a character
 * reference: written as itself, the parser would read it (and a line feed after it) as one line feed.
 */
const ESCAPES: Readonly<Record<string, string>> = { '&': '&amp;', '\u00a0': '&nbsp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', '\r': '&#13;' };
const escape = (c: string): string => ESCAPES[c]!;

function escapeText(text: string): string {
  return text.replace(/[&\u00a0<>\r]/g, escape);
}

function escapeAttribute(value: string): string {
  return value.replace(/[&\u00a0"<>\r]/g, escape);
}

function qualified(node: Element | Attr): string {
  return node.prefix ? `${node.prefix}:${node.localName}` : node.localName;
}

function attributeName(attr: Attr): string {
  switch (attr.namespaceURI) {
    case null:
      return attr.localName;
    case XML_NS:
      return `xml:${attr.localName}`;
    case XMLNS_NS:
      return attr.localName === 'xmlns' ? 'xmlns' : `xmlns:${attr.localName}`;
    case XLINK_NS:
      return `xlink:${attr.localName}`;
    default:
      return qualified(attr);
  }
}

function tagName(el: Element): string {
  const ns = el.namespaceURI;
  return ns === HTML_NS || ns === SVG_NS || ns === MATHML_NS ? el.localName : qualified(el);
}

/** What was written for an element: its markup, and whether a plaintext element is in it. */
interface Written {
  readonly markup: string;
  readonly plaintext: boolean;
}

/**
 * The markup of elements written before, kept until something inside them changes, so that
 * writing a body again after an edit writes again only the elements around the edit.
 */
export class MarkupCache {
  private readonly written = new WeakMap<Element, Written>();

  get(el: Element): Written | undefined {
    return this.written.get(el);
  }

  set(el: Element, written: Written): void {
    this.written.set(el, written);
  }

  /** Forgets what was written for `node` and every element around it. */
  forget(node: Node | null): void {
    for (let at = node; at; at = at.parentNode) if (at.nodeType === Node.ELEMENT_NODE) this.written.delete(at as Element);
  }

  /** Forgets every element a change of `records` touched. */
  forgetChanges(records: Iterable<MutationRecord>): void {
    for (const record of records) this.forget(record.target);
  }
}

/**
 * Appends the markup of `node`'s children to `out`. Answers whether a plaintext element was
 * written among them, after which no end tag may follow. A child that follows the one holding a
 * plaintext is written before that one (markup after « <plaintext> » would be read as its text)
 * unless it holds a plaintext too.
 */
function writeChildren(node: Node, out: string[], cache?: MarkupCache): boolean {
  return writeRun(node, node.firstChild, null, out, cache);
}

/** `writeChildren` for the children of `node` from `first` up to `stop` (null: to the last). */
function writeRun(node: Node, first: ChildNode | null, stop: ChildNode | null, out: string[], cache?: MarkupCache): boolean {
  const parent = node.nodeType === Node.DOCUMENT_FRAGMENT_NODE ? null : node;
  const raw = isHtml(parent, RAW_TEXT);
  /** Where the markup of the first child holding a plaintext starts in `out`, -1 before it. */
  let holder = -1;
  for (let child = first; child && child !== stop; child = child.nextSibling) {
    const start = out.length;
    let plaintext = false;
    if (child.nodeType === Node.ELEMENT_NODE) plaintext = writeKept(child as Element, out, cache);
    else writeOther(child, raw, out);
    if (holder < 0) {
      if (plaintext) holder = start;
    } else if (!plaintext) {
      const moved = out.splice(start);
      out.splice(holder, 0, ...moved);
      holder += moved.length;
    }
  }
  return holder >= 0;
}

/** Appends an element's markup, as written before when `cache` has it (and kept there if not). */
function writeKept(el: Element, out: string[], cache?: MarkupCache): boolean {
  if (!cache) return writeElement(el, out);
  let written = cache.get(el);
  if (!written) {
    const own: string[] = [];
    const plaintext = writeElement(el, own, cache);
    written = { markup: own.join(''), plaintext };
    cache.set(el, written);
  }
  out.push(written.markup);
  return written.plaintext;
}

/** Appends the markup of a node other than an element, in a parent whose text is `raw` or not. */
function writeOther(child: Node, raw: boolean, out: string[]): void {
  switch (child.nodeType) {
    case Node.TEXT_NODE:
    case Node.CDATA_SECTION_NODE:
      out.push(raw ? (child as Text).data : escapeText((child as Text).data));
      break;
    case Node.COMMENT_NODE:
      out.push(`<!--${(child as Comment).data}-->`);
      break;
    case Node.PROCESSING_INSTRUCTION_NODE:
      out.push(`<?${(child as ProcessingInstruction).target} ${(child as ProcessingInstruction).data}>`);
      break;
    case Node.DOCUMENT_TYPE_NODE:
      out.push(`<!DOCTYPE ${(child as DocumentType).name}>`);
      break;
  }
}

function writeElement(el: Element, out: string[], cache?: MarkupCache): boolean {
  const name = tagName(el);
  out.push('<', name);
  for (const attr of el.attributes) out.push(' ', attributeName(attr), '="', escapeAttribute(attr.value), '"');
  out.push('>');
  const html = el.namespaceURI === HTML_NS;
  if (html && VOID.has(el.localName)) return false;
  if (isHtml(el, EATS_LINE_FEED) && el.firstChild?.nodeType === Node.TEXT_NODE && (el.firstChild as Text).data.startsWith('\n')) {
    out.push('\n');
  }
  const plaintext = writeChildren(contentOf(el), out, cache) || (html && el.localName === 'plaintext');
  if (!plaintext) out.push('</', name, '>');
  return plaintext;
}

/** What an element's markup holds: a template's content, any other element's children. */
function contentOf(el: Element): Node {
  return el.namespaceURI === HTML_NS && el.localName === 'template' ? (el as HTMLTemplateElement).content : el;
}

/** The markup of `el`'s content, as described above; elements `cache` holds are not written again. */
export function contentMarkup(el: Element, cache?: MarkupCache): string {
  const out: string[] = [];
  writeChildren(contentOf(el), out, cache);
  return out.join('');
}

/**
 * The markup of the run of siblings from `first` to `last`, as their parent's content markup
 * holds it when no plaintext is among them (with one, null: the run's markup depends on what
 * follows it).
 */
export function runMarkup(first: ChildNode, last: ChildNode, cache?: MarkupCache): string | null {
  const out: string[] = [];
  return writeRun(first.parentNode!, first, last.nextSibling, out, cache) ? null : out.join('');
}
