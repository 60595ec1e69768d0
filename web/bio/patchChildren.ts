// Brings a live element's content to new HTML by changing only what differs, so nodes that stay
// the same (an image above all, which would be fetched again if re-created) are kept as they are.

/** Elements whose content is not plain children, or whose state lives outside their attributes. */
const REPLACED_WHOLE = new Set(['TEMPLATE', 'SCRIPT', 'STYLE', 'TEXTAREA', 'SELECT', 'IFRAME', 'OBJECT', 'VIDEO', 'AUDIO']);

/**
 * Parses `html` as the content of `target` would parse it (the same fragment rules as setting its
 * inner HTML), in a document that loads nothing, and patches `target` to match it.
 */
export function patchInnerHtml(target: Element, html: string, removed: RemovedImages = new RemovedImages()): void {
  const inert = target.ownerDocument.implementation.createHTMLDocument('');
  const source = inert.createElement(target.localName);
  source.innerHTML = html;
  patchChildren(target, source, removed);
}

function sameTag(a: Node, b: Node): a is Element {
  return (
    a.nodeType === Node.ELEMENT_NODE &&
    b.nodeType === Node.ELEMENT_NODE &&
    (a as Element).namespaceURI === (b as Element).namespaceURI &&
    a.nodeName === b.nodeName &&
    !REPLACED_WHOLE.has(a.nodeName)
  );
}

/** Gives `target` the attributes of `source`, in the same order (the order shows in its markup). */
function copyAttributes(target: Element, source: Element): void {
  const names = target.getAttributeNames();
  const sameOrder = names.length === source.attributes.length && names.every((name, i) => source.attributes[i].name === name);
  if (!sameOrder) for (const name of names) target.removeAttribute(name);
  for (const attr of source.attributes) {
    // Copied as a node: the parser admits names (« a"b ») that setting one by name refuses.
    if (target.getAttribute(attr.name) !== attr.value) target.setAttributeNode(target.ownerDocument.importNode(attr));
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
    for (const img of el.localName === 'img' ? [el] : el.querySelectorAll('img')) {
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

const KEPT_MARK = 'quorvel-kept-image';

/**
 * A copy of `node` for `doc` in which every image that the patch took out elsewhere is the same
 * element again, moved rather than made anew (a new one would be fetched again).
 */
function importKeeping(doc: Document, node: Node, pool: RemovedImages): Node {
  if (node.nodeType !== Node.ELEMENT_NODE || pool.size === 0) return doc.importNode(node, true);
  const el = node as Element;
  const kept: Element[] = [];
  for (const img of el.localName === 'img' ? [el] : Array.from(el.querySelectorAll('img'))) {
    const old = pool.take(img.outerHTML);
    if (!old) continue;
    if (img === el) return old;
    img.replaceWith(img.ownerDocument.createElement(KEPT_MARK));
    kept.push(old);
  }
  const copy = doc.importNode(el, true) as Element;
  copy.querySelectorAll(KEPT_MARK).forEach((mark, i) => mark.replaceWith(kept[i]));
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
export function patchNodes(target: Node, olds: readonly Node[], news: readonly Node[], end: Node | null, pool: RemovedImages): void {
  const doc = target.ownerDocument ?? (target as Document);
  let head = 0;
  while (head < olds.length && head < news.length && olds[head].isEqualNode(news[head])) head++;
  let tail = 0;
  while (
    tail < olds.length - head &&
    tail < news.length - head &&
    olds[olds.length - 1 - tail].isEqualNode(news[news.length - 1 - tail])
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
