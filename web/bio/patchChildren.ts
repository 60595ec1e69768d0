// Brings a live element's content to new HTML by changing only what differs, so nodes that stay
// the same (an image above all, which would be fetched again if re-created) are kept as they are.

/** Elements whose content is not plain children, or whose state lives outside their attributes. */
const REPLACED_WHOLE = new Set(['TEMPLATE', 'SCRIPT', 'STYLE', 'TEXTAREA', 'SELECT', 'IFRAME', 'OBJECT', 'VIDEO', 'AUDIO']);

/**
 * Parses `html` as the content of `target` would parse it (the same fragment rules as setting its
 * inner HTML), in a document that loads nothing, and patches `target` to match it.
 */
export function patchInnerHtml(target: Element, html: string): void {
  const inert = target.ownerDocument.implementation.createHTMLDocument('');
  const source = inert.createElement(target.localName);
  source.innerHTML = html;
  patchChildren(target, source);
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

function copyAttributes(target: Element, source: Element): void {
  for (const name of target.getAttributeNames()) if (!source.hasAttribute(name)) target.removeAttribute(name);
  for (const attr of source.attributes) {
    if (target.getAttribute(attr.name) !== attr.value) target.setAttribute(attr.name, attr.value);
  }
}

/** Makes `target`'s children equal to `source`'s, keeping the runs at both ends that already are. */
export function patchChildren(target: Node, source: Node): void {
  const doc = target.ownerDocument ?? (target as Document);
  const olds = Array.from(target.childNodes);
  const news = Array.from(source.childNodes);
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
    oldMiddle.forEach((old, i) => {
      const next = newMiddle[i];
      if (sameTag(old, next)) {
        copyAttributes(old, next as Element);
        patchChildren(old, next);
      } else if (old.nodeType === next.nodeType && (old.nodeType === Node.TEXT_NODE || old.nodeType === Node.COMMENT_NODE)) {
        (old as CharacterData).data = (next as CharacterData).data;
      } else {
        target.replaceChild(doc.importNode(next, true), old);
      }
    });
    return;
  }
  const before = tail > 0 ? olds[olds.length - tail] : null;
  for (const old of oldMiddle) target.removeChild(old);
  for (const next of newMiddle) target.insertBefore(doc.importNode(next, true), before);
}
