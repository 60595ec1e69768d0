// Disclosures (« <details> ») opened or closed by the user in the preview. A click on a summary
// sets or removes the element's « open » attribute, which is how the engine draws it open, but
// it is a way of looking at the bio, not an edit of it: the bio keeps « open » as it has it.
// While the bio is written or the preview brought to it, each such disclosure is put back as the
// bio has it, and opened or closed again afterwards.

const HTML_NS = 'http://www.w3.org/1999/xhtml';

/** The « open » attribute as the bio gives it: null when it has none, else its place and value. */
type BioOpen = { readonly index: number; readonly value: string } | null;

function isDisclosure(node: Node): node is Element {
  return node.nodeType === Node.ELEMENT_NODE && (node as Element).localName === 'details' && (node as Element).namespaceURI === HTML_NS;
}

function openOf(el: Element): BioOpen {
  const index = Array.from(el.attributes).findIndex((a) => a.namespaceURI === null && a.localName === 'open');
  return index < 0 ? null : { index, value: el.attributes[index]!.value };
}

/** Gives `el` the « open » attribute `open`, in its place among the others. */
function setOpen(el: Element, open: BioOpen): void {
  if (el.hasAttribute('open')) el.removeAttribute('open');
  if (open === null) return;
  const after = Array.from(el.attributes).slice(open.index);
  for (const attr of after) el.removeAttributeNode(attr);
  el.setAttribute('open', open.value);
  for (const attr of after) el.setAttributeNodeNS(attr);
}

export class OpenedDisclosures {
  /** Each disclosure the user opened or closed, with its « open » attribute as the bio gives it. */
  private readonly bio = new Map<Element, BioOpen>();

  /**
   * Whether `record` is a disclosure opened or closed in the preview; if so it is noted. The
   * first time, `asInBio` gives the element as the bio has it (or null), for where its « open »
   * attribute stands among the others.
   */
  noteToggle(record: MutationRecord, asInBio: (el: Element) => Element | null): boolean {
    if (record.type !== 'attributes' || record.attributeName !== 'open' || record.attributeNamespace !== null) return false;
    const el = record.target;
    if (!isDisclosure(el)) return false;
    if (!this.bio.has(el)) {
      const old = record.oldValue;
      const inBio = old === null ? null : asInBio(el);
      const index = inBio && isDisclosure(inBio) ? (openOf(inBio)?.index ?? el.attributes.length) : el.attributes.length;
      this.bio.set(el, old === null ? null : { index, value: old });
    }
    return true;
  }

  /**
   * Runs `work` with every noted disclosure as the bio has it, then shows each one that is still
   * there opened or closed as the user left it, unless `work` made the bio open or close it itself.
   */
  asInBio<T>(root: Element, work: () => T): T {
    if (this.bio.size === 0) return work();
    const shown = new Map<Element, boolean>();
    for (const [el, open] of this.bio) {
      shown.set(el, el.hasAttribute('open'));
      setOpen(el, open);
    }
    try {
      return work();
    } finally {
      for (const [el, open] of this.bio) {
        const now = root.contains(el) ? openOf(el) : undefined;
        if (now === undefined || (now === null) !== (open === null)) {
          this.bio.delete(el);
          continue;
        }
        this.bio.set(el, now);
        if (shown.get(el) !== (now !== null)) {
          if (shown.get(el)) el.setAttribute('open', '');
          else el.removeAttribute('open');
        }
      }
    }
  }
}
