// Brings a live element's content to new HTML by changing only what differs, so nodes that stay
// the same (an image above all, which would be fetched again if re-created) are kept as they are.
// The HTML is always parsed whole, and nodes count as the same only when they would serialise
// alike (attribute order and template content included), so the result is exactly the parse.

/** Elements whose content is not plain children, or whose state lives outside their attributes. */
const REPLACED_WHOLE = new Set(['TEMPLATE', 'SCRIPT', 'STYLE', 'TEXTAREA', 'SELECT', 'IFRAME', 'OBJECT', 'VIDEO', 'AUDIO']);

const HTML_NS = 'http://www.w3.org/1999/xhtml';
/**
 * Holds the place of a kept image while a copy is made. The parser makes elements of the HTML,
 * SVG and MathML namespaces only, so no markup can give an element of this one.
 */
const KEPT_NS = 'urn:x-quorvel:kept-image';

/** Documents that load nothing, one per live document, in which new content is parsed. */
const inertDocuments = new WeakMap<Document, Document>();

function inertFor(doc: Document): Document {
  let inert = inertDocuments.get(doc);
  if (!inert) {
    inert = doc.implementation.createHTMLDocument('');
    inertDocuments.set(doc, inert);
  }
  return inert;
}

/**
 * `html` parsed whole as the content of `target` would parse it (the same fragment rules as
 * setting its inner HTML), in a document that loads nothing: an element of that document holding it.
 */
export function parseAsContentOf(target: Element, html: string): Element {
  const source = inertFor(target.ownerDocument).createElement(target.localName);
  source.innerHTML = html;
  return source;
}

/** Parses `html` whole as the content of `target` (parseAsContentOf) and patches `target` to match it. */
export function patchInnerHtml(target: Element, html: string, pool: RemovedImages = new RemovedImages()): void {
  patchToParse(target, parseAsContentOf(target, html), pool);
}

/** Patches `target`'s content to be exactly that of `source`, an element parseAsContentOf gave. */
export function patchToParse(target: Element, source: Element, pool: RemovedImages = new RemovedImages()): void {
  patchChildren(target, source, pool);
  // Whatever the patch could not make equal in place is replaced whole.
  if (!sameChildren(target, source)) {
    const olds = Array.from(target.childNodes);
    for (const old of olds) {
      pool.add(old);
      target.removeChild(old);
    }
    for (const next of Array.from(source.childNodes)) target.appendChild(importKeeping(target.ownerDocument, next, pool));
  }
}

function isImage(node: Node): boolean {
  return node.nodeType === Node.ELEMENT_NODE && (node as Element).localName === 'img' && (node as Element).namespaceURI === HTML_NS;
}

function sameAttributes(a: Element, b: Element): boolean {
  const x = a.attributes;
  const y = b.attributes;
  if (x.length !== y.length) return false;
  for (let i = 0; i < x.length; i++) {
    if (x[i].name !== y[i].name || x[i].namespaceURI !== y[i].namespaceURI || x[i].value !== y[i].value) return false;
  }
  return true;
}

/**
 * Whether two nodes serialise alike: the same kind, name, namespace, data, attributes in the same
 * order, and children, a template's content included (which isEqualNode leaves out, as it does the
 * attributes' order).
 */
export function sameNode(a: Node, b: Node): boolean {
  if (a.nodeType !== b.nodeType) return false;
  switch (a.nodeType) {
    case Node.ELEMENT_NODE: {
      const x = a as Element;
      const y = b as Element;
      if (x.nodeName !== y.nodeName || x.namespaceURI !== y.namespaceURI || !sameAttributes(x, y)) return false;
      if (x.localName === 'template' && x.namespaceURI === HTML_NS) {
        if (!sameChildren((x as HTMLTemplateElement).content, (y as HTMLTemplateElement).content)) return false;
      }
      return sameChildren(x, y);
    }
    case Node.PROCESSING_INSTRUCTION_NODE:
      return (a as ProcessingInstruction).target === (b as ProcessingInstruction).target && (a as CharacterData).data === (b as CharacterData).data;
    case Node.TEXT_NODE:
    case Node.COMMENT_NODE:
    case Node.CDATA_SECTION_NODE:
      return (a as CharacterData).data === (b as CharacterData).data;
    default:
      return a.isEqualNode(b);
  }
}

/** `node` or the first sibling after it that is not an empty text node. */
function skipEmptyText(node: ChildNode | null): ChildNode | null {
  while (node?.nodeType === Node.TEXT_NODE && (node as Text).length === 0) node = node.nextSibling;
  return node;
}

/** The text of the run of text nodes that starts at `node` (and ends before `stop`), and the node after the run. */
function textRun(node: ChildNode, stop: ChildNode | null): [string, ChildNode | null] {
  let text = (node as Text).data;
  let next = node.nextSibling;
  while (next && next !== stop && next.nodeType === Node.TEXT_NODE) {
    text += (next as Text).data;
    next = next.nextSibling;
  }
  return [text, next];
}

/**
 * Whether the children of two nodes serialise alike, one for one. Text nodes side by side count
 * as one text, as a parse would make them (editing leaves them apart), and an empty one as none.
 */
export function sameChildren(a: Node, b: Node): boolean {
  return sameRun(a.firstChild, null, b);
}

/**
 * `sameChildren` for the run of siblings from `first` up to `stop` (null: to the last) beside the
 * children of `b`.
 */
export function sameRun(first: ChildNode | null, stop: ChildNode | null, b: Node): boolean {
  const end = (node: ChildNode | null): ChildNode | null => {
    while (node && node !== stop && node.nodeType === Node.TEXT_NODE && (node as Text).length === 0) node = node.nextSibling;
    return node === stop ? null : node;
  };
  let x = end(first);
  let y = skipEmptyText(b.firstChild);
  while (x && y) {
    if (x.nodeType === Node.TEXT_NODE && y.nodeType === Node.TEXT_NODE) {
      const [left, afterX] = textRun(x, stop);
      const [right, afterY] = textRun(y, null);
      if (left !== right) return false;
      x = end(afterX);
      y = skipEmptyText(afterY);
      continue;
    }
    if (!sameNode(x, y)) return false;
    x = end(x.nextSibling);
    y = skipEmptyText(y.nextSibling);
  }
  return x === null && y === null;
}

/**
 * Whether `a` can be changed in place into `b`. An element keeps the « is » value it was made
 * with when the attribute changes or goes (and serialises it as an attribute still), so one whose
 * « is » differs is made anew.
 */
function sameTag(a: Node, b: Node): a is Element {
  return (
    a.nodeType === Node.ELEMENT_NODE &&
    b.nodeType === Node.ELEMENT_NODE &&
    (a as Element).namespaceURI === (b as Element).namespaceURI &&
    a.nodeName === b.nodeName &&
    !REPLACED_WHOLE.has(a.nodeName) &&
    (a as Element).getAttribute('is') === (b as Element).getAttribute('is')
  );
}

/** Gives `target` the attributes of `source`, in the same order (the order shows in its markup). */
function copyAttributes(target: Element, source: Element): void {
  if (sameAttributes(target, source)) return;
  const olds = Array.from(target.attributes);
  const sameOrder =
    olds.length === source.attributes.length &&
    olds.every((attr, i) => source.attributes[i].name === attr.name && source.attributes[i].namespaceURI === attr.namespaceURI);
  if (!sameOrder) for (const attr of olds) target.removeAttributeNode(attr);
  for (const attr of source.attributes) {
    // Copied as a node: the parser admits names (« a"b ») that setting one by name refuses.
    if (target.getAttributeNS(attr.namespaceURI, attr.localName) !== attr.value) {
      target.setAttributeNodeNS(target.ownerDocument.importNode(attr));
    }
  }
}

/**
 * Image elements that patches took out, by their markup, newest last, for later content that shows
 * the same image: typing markup next to an image may swallow it for a keystroke or two (« <b<img »).
 */
export class RemovedImages {
  private readonly byMarkup = new Map<string, Element[]>();
  private readonly order: Element[] = [];

  constructor(private readonly limit = 64) {}

  get size(): number {
    return this.order.length;
  }

  /** Keeps every image of `node` (itself included), dropping the oldest beyond the limit. */
  add(node: Node): void {
    if (node.nodeType !== Node.ELEMENT_NODE) return;
    const el = node as Element;
    for (const img of isImage(el) ? [el] : el.querySelectorAll('img')) {
      if (!isImage(img)) continue;
      const list = this.byMarkup.get(img.outerHTML);
      if (list) list.push(img);
      else this.byMarkup.set(img.outerHTML, [img]);
      this.order.push(img);
    }
    while (this.order.length > this.limit) this.forget(this.order[0]);
  }

  /** A kept image with this markup, no longer kept; the oldest first. */
  take(markup: string): Element | undefined {
    const img = this.byMarkup.get(markup)?.[0];
    if (img) this.forget(img);
    return img;
  }

  private forget(img: Element): void {
    this.order.splice(this.order.indexOf(img), 1);
    const list = this.byMarkup.get(img.outerHTML)!;
    list.splice(list.indexOf(img), 1);
    if (list.length === 0) this.byMarkup.delete(img.outerHTML);
  }
}

/**
 * A copy of `node` for `doc` in which every image that the patch took out elsewhere is the same
 * element again, moved rather than made anew (a new one would be fetched again). The images are
 * swapped for place holders before the copy is made, so no copy of them is ever made in `doc`.
 */
function importKeeping(doc: Document, node: Node, pool: RemovedImages): Node {
  if (node.nodeType !== Node.ELEMENT_NODE || pool.size === 0) return doc.importNode(node, true);
  const el = node as Element;
  if (isImage(el)) return pool.take(el.outerHTML) ?? doc.importNode(el, true);
  const kept: Element[] = [];
  const holders: { holder: Element; img: Element }[] = [];
  for (const img of Array.from(el.querySelectorAll('img'))) {
    if (!isImage(img)) continue;
    const old = pool.take(img.outerHTML);
    if (!old) continue;
    const holder = img.ownerDocument.createElementNS(KEPT_NS, 'kept');
    img.replaceWith(holder);
    holders.push({ holder, img });
    kept.push(old);
  }
  if (kept.length === 0) return doc.importNode(el, true);
  const copy = doc.importNode(el, true) as Element;
  Array.from(copy.getElementsByTagNameNS(KEPT_NS, 'kept')).forEach((holder, i) => holder.replaceWith(kept[i]));
  // The parsed source is left as it was parsed, for the final comparison.
  for (const { holder, img } of holders) holder.replaceWith(img);
  return copy;
}

/** Makes `target`'s children equal to `source`'s, keeping the runs at both ends that already are. */
export function patchChildren(target: Node, source: Node, pool: RemovedImages = new RemovedImages()): void {
  patchNodes(target, Array.from(target.childNodes), Array.from(source.childNodes), null, pool);
}

/**
 * Makes the run `olds` of `target`'s children, which `end` follows (null: the run ends the
 * children), equal to `news`, keeping the nodes at both ends that already are.
 */
function patchNodes(target: Node, olds: readonly Node[], news: readonly Node[], end: Node | null, pool: RemovedImages): void {
  const doc = target.ownerDocument ?? (target as Document);
  let head = 0;
  while (head < olds.length && head < news.length && sameNode(olds[head], news[head])) head++;
  let tail = 0;
  while (
    tail < olds.length - head &&
    tail < news.length - head &&
    sameNode(olds[olds.length - 1 - tail], news[news.length - 1 - tail])
  ) {
    tail++;
  }
  const oldMiddle = olds.slice(head, olds.length - tail);
  const newMiddle = news.slice(head, news.length - tail);
  if (oldMiddle.length === newMiddle.length) {
    // Node for node: the same kind of node is changed in place, anything else replaced.
    const kinds = oldMiddle.map((old, i) => {
      const next = newMiddle[i];
      if (sameTag(old, next)) return 'element';
      if (old.nodeType === next.nodeType && (old.nodeType === Node.TEXT_NODE || old.nodeType === Node.COMMENT_NODE)) {
        return 'data';
      }
      pool.add(old);
      return 'replace';
    });
    // Nodes to replace leave first (a mark holds each place), so that their images can be reused
    // anywhere in the new content.
    const marks = oldMiddle.map((old, i) => {
      if (kinds[i] !== 'replace') return null;
      const mark = doc.createComment('');
      target.replaceChild(mark, old);
      return mark;
    });
    oldMiddle.forEach((old, i) => {
      const next = newMiddle[i];
      const mark = marks[i];
      if (mark) {
        target.replaceChild(importKeeping(doc, next, pool), mark);
      } else if (kinds[i] === 'element') {
        copyAttributes(old as Element, next as Element);
        patchChildren(old, next, pool);
      } else {
        (old as CharacterData).data = (next as CharacterData).data;
      }
    });
    return;
  }
  const before = tail > 0 ? olds[olds.length - tail] : end;
  for (const old of oldMiddle) {
    pool.add(old);
    target.removeChild(old);
  }
  for (const next of newMiddle) target.insertBefore(importKeeping(doc, next, pool), before);
}
