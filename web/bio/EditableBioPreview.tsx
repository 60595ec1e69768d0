// The bio shown as a page in a sandboxed frame whose body the user can edit in place. The frame
// runs no script of the bio's ("allow-same-origin" alone lets this page reach its document) and is
// never reloaded while it lives: changes travel as body content, both ways. The body always holds
// exactly what parsing the whole bio as a body's content gives: the frame's document is made with
// an empty body, which gets the bio by that same parse once loaded, so nothing of the document
// around the bio can be read into it (a bio ending in an open « <xmp> » or « <!-- »).
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { wrapPreviewDocument } from './builder.ts';
import { markCaret, restoreCaret } from './caretMark.ts';
import { contentMarkup } from './contentMarkup.ts';
import { OpenedDisclosures } from './openedDisclosures.ts';
import { parseAsContentOf, patchInnerHtml, patchToParse, RemovedImages, sameChildren } from './patchChildren.ts';
import { useAfterPaint } from './useAfterPaint.ts';

export interface EditableBioPreviewProps {
  readonly html: string;
  /** When given, the body is editable and every edit reports the body's HTML. */
  readonly onChange?: (html: string) => void;
  readonly className?: string;
  readonly testId: string;
  readonly janitor?: boolean;
}

/** How many of the frame's own reports may wait for their echo before the oldest is forgotten. */
const PENDING_ECHOES = 32;

/**
 * The element of a whole parse of `bio` as `body`'s content that stands where `el` stands in
 * `body`, found by element positions (editing may split a text a parse has whole); null if none.
 */
function asParsed(body: Element, el: Element, bio: string): Element | null {
  const path: number[] = [];
  for (let node: Element = el; node !== body; node = node.parentElement!) {
    if (!node.parentElement) return null;
    path.push(Array.prototype.indexOf.call(node.parentElement.children, node));
  }
  let found: Element | undefined = parseAsContentOf(body, bio);
  for (const index of path.reverse()) found = found?.children[index];
  return found ?? null;
}

function placeCaretAtEnd(doc: Document): void {
  const selection = doc.getSelection();
  if (!selection || !doc.body) return;
  const range = doc.createRange();
  range.selectNodeContents(doc.body);
  range.collapse(false);
  selection.removeAllRanges();
  selection.addRange(range);
}

export function EditableBioPreview({
  html,
  onChange,
  className = '',
  testId,
  janitor = false,
}: EditableBioPreviewProps): React.JSX.Element {
  // The document is made once, with the colours the frame was created with; the body is filled on load.
  const [created] = useState(() => wrapPreviewDocument('', janitor));
  const frameRef = useRef<HTMLIFrameElement>(null);
  const loaded = useRef(false);
  /** The bio the frame's body holds, as far as this view knows. */
  const last = useRef(html);
  /** The latest bio handed in, for a frame that loads after it changed. */
  const latest = useRef(html);
  /** The latest bio the frame was brought to (or found to be the echo of its own edit). */
  const handled = useRef(html);
  /** Reports of the frame's own edits whose echo has not come back yet, oldest first. */
  const pending = useRef<string[]>([]);
  /** The images taken out of the body by recent patches, for a later bio that shows them again. */
  const removedImages = useRef<RemovedImages | null>(null);
  /** Watches the frame's body for the user's edits. */
  const observer = useRef<MutationObserver | null>(null);
  /** Disclosures the user opened or closed in the frame, which the bio keeps as it has them. */
  const disclosures = useRef(new OpenedDisclosures());
  const onChangeRef = useRef(onChange);
  onChangeRef.current = onChange;
  const editable = onChange !== undefined;


  /**
   * An edit made in the frame: the body's markup becomes the bio. Written so that it parses back
   * to the body (the browser's own serialisation would lose a leading line feed of a « <pre> » and
   * close a « <plaintext> » on every edit), with every disclosure opened or closed as the bio has it.
   */
  const writeBack = useCallback((doc: Document): void => {
    const report = onChangeRef.current;
    const body = doc.body;
    if (!report || !body) return;
    const written = disclosures.current.asInBio(body, () => {
      const markup = contentMarkup(body);
      // Some bodies no markup can say: « </xmp> » typed into an « <xmp> » (its text is written as
      // it stands), a line break that editing put inside one, an HTML « <mglyph> » where the
      // parser makes a MathML one. Compared as trees (equal markup may parse to other trees), a
      // body that differs from a whole parse of the written bio is brought to it, so the next edit
      // elsewhere changes nothing here; the caret stays at the character it was at.
      const parsed = parseAsContentOf(body, markup);
      if (removedImages.current && !sameChildren(body, parsed)) {
        const caret = markCaret(body);
        patchToParse(body, parsed, removedImages.current);
        if (caret) restoreCaret(body, caret);
      }
      return markup;
    });
    observer.current?.takeRecords();
    if (written !== last.current) {
      last.current = written;
      pending.current.push(written);
      if (pending.current.length > PENDING_ECHOES) pending.current.shift();
      report(written);
    }
  }, []);

  /**
   * Whether `records` of the frame's body hold an edit: not only this view's own changes of the
   * body's flags, nor disclosures opened or closed (which are noted).
   */
  const holdsEdit = useCallback((doc: Document, records: readonly MutationRecord[]): boolean => {
    let edit = false;
    for (const record of records) {
      if (record.target === doc.body && record.type === 'attributes') continue;
      if (disclosures.current.noteToggle(record, (el) => asParsed(doc.body, el, last.current))) continue;
      edit = true;
    }
    return edit;
  }, []);

  // Editor to frame: the echo of the frame's own edit changes nothing; any other new bio replaces
  // the body's content, even while the frame has the focus (a moved caret beats a newer bio
  // overwritten by the frame's next keystroke). The bio is parsed whole and only the nodes that
  // differ are replaced, so typing in the code box fetches no image of the bio again.
  const sync = useCallback((next: string): void => {
    handled.current = next;
    const echo = pending.current.indexOf(next);
    if (echo >= 0) {
      pending.current.splice(0, echo + 1);
      return;
    }
    if (next === last.current) return;
    last.current = next;
    pending.current = [];
    const doc = loaded.current ? frameRef.current?.contentDocument : null;
    if (!doc?.body || !removedImages.current) return;
    const focused = doc.hasFocus();
    const pool = removedImages.current;
    disclosures.current.asInBio(doc.body, () => patchInnerHtml(doc.body, next, pool));
    observer.current?.takeRecords();
    if (focused) placeCaretAtEnd(doc);
  }, []);

  const handleLoad = useCallback(() => {
    const doc = frameRef.current?.contentDocument;
    if (!doc?.body) return;
    loaded.current = true;
    removedImages.current = new RemovedImages();
    patchInnerHtml(doc.body, latest.current, removedImages.current);
    last.current = latest.current;
    handled.current = latest.current;
    pending.current = [];
    doc.body.contentEditable = onChangeRef.current ? 'true' : 'false';
    doc.body.spellcheck = false;
    doc.body.style.outline = 'none';
    // A link followed inside the frame would replace the preview with another page.
    doc.addEventListener('click', (event) => {
      const target = event.target as Element | null;
      if (target?.closest?.('a[href], area[href]')) event.preventDefault();
    });
    // A keystroke (or a paste) in the frame edits the newest bio, even when the frame has not
    // followed it yet.
    const catchUp = (): void => {
      if (latest.current !== handled.current) sync(latest.current);
    };
    doc.addEventListener('keydown', catchUp, { capture: true });
    doc.addEventListener('beforeinput', catchUp, { capture: true });
    // Frame to editor, on every edit in the body. WebKit runs no listener of this page's on a node
    // of a frame whose scripts are off, so there a mutation observer, whose reports come to this
    // page in every engine, sees the edits; where the input listener runs, it writes the edit back
    // and takes the observer's records of it. Changes of this view's own (the body brought to a
    // new bio, its editable flag) are taken out of the observer's queue as they are made.
    const edits = new MutationObserver((records) => {
      if (holdsEdit(doc, records)) writeBack(doc);
    });
    observer.current = edits;
    edits.observe(doc.body, { childList: true, characterData: true, attributes: true, attributeOldValue: true, subtree: true });
    doc.body.addEventListener('input', () => {
      holdsEdit(doc, edits.takeRecords());
      writeBack(doc);
    });
  }, [sync, writeBack, holdsEdit]);

  useEffect(() => {
    const target = loaded.current ? frameRef.current?.contentDocument?.body : null;
    if (target) target.contentEditable = editable ? 'true' : 'false';
  });

  useLayoutEffect(() => {
    latest.current = html;
  }, [html]);

  // The frame follows a paint after the change (it is not the box being typed in, and its layout
  // then never delays the keystroke's own paint); an edit in the frame takes the newest bio first.
  const shown = useAfterPaint(html);
  useEffect(() => {
    if (shown !== handled.current) sync(shown);
  }, [shown, sync]);

  return (
    <iframe
      ref={frameRef}
      title="Bio preview"
      sandbox="allow-same-origin"
      srcDoc={created}
      onLoad={handleLoad}
      data-testid={testId}
      className={className}
    />
  );
}
