// The bio shown as a page in a sandboxed frame whose body the user can edit in place. The frame
// runs no script of the bio's ("allow-same-origin" alone lets this page reach its document) and is
// never reloaded while it lives: changes travel as body content, both ways. The body always holds
// exactly what parsing the whole bio as a body's content gives: the frame's document is made with
// an empty body, which gets the bio by that same parse once loaded, so nothing of the document
// around the bio can be read into it (a bio ending in an open « <xmp> » or « <!-- »).
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { wrapPreviewDocument } from './builder.ts';
import { caretAfterChange, markCaret, restoreCaret } from './caretMark.ts';
import { contentMarkup, MarkupCache, runMarkup } from './contentMarkup.ts';
import { mendCopiedBlocks } from './copiedBlocks.ts';
import { OpenedDisclosures } from './openedDisclosures.ts';
import { parseAsContentOf, patchInnerHtml, patchToParse, RemovedImages, sameChildren, sameRun } from './patchChildren.ts';
import { addUndoPlace, type PlaceLink } from '../editing/undoHistory.ts';
import { useAfterPaint } from './useAfterPaint.ts';

/**
 * A bio as it is handed in. The same text handed in again after another is a new arrival: the
 * frame's own edit, then the bio it was edited from brought back (from the code box, say), must
 * bring the body back to that bio, even when no paint came between.
 */
interface Arrival {
  readonly html: string;
}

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

/** How long after the last edit in the frame the whole body is compared with a whole parse of the bio. */
export const WHOLE_CHECK_DELAY_MS = 250;

/** The child of `body` that holds `node` (itself when it is one); null outside the body. */
function topLevelOf(body: Element, node: Node): ChildNode | null {
  let at: Node | null = node;
  while (at && at.parentNode !== body) at = at.parentNode;
  return at as ChildNode | null;
}

/** The first and last of `nodes` that are children of `body`, in the body's order, widened by one on each side. */
function spanOf(body: Element, nodes: ReadonlySet<Node>): readonly [ChildNode, ChildNode] | null {
  let first = -1;
  let last = -1;
  const children = body.childNodes;
  for (const node of nodes) {
    if (node.parentNode !== body) continue;
    const at = Array.prototype.indexOf.call(children, node);
    if (first < 0 || at < first) first = at;
    if (at > last) last = at;
  }
  if (first < 0) return null;
  return [children[Math.max(0, first - 1)]!, children[Math.min(children.length - 1, last + 1)]!];
}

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
  const [arrived, setArrived] = useState<Arrival>(() => ({ html }));
  let arrival = arrived;
  if (arrival.html !== html) {
    arrival = { html };
    setArrived(arrival);
  }
  const frameRef = useRef<HTMLIFrameElement>(null);
  const loaded = useRef(false);
  /** The bio the frame's body holds, as far as this view knows. */
  const last = useRef(html);
  /** The latest bio handed in, for a frame that loads after it changed. */
  const latest = useRef(arrival);
  /** The latest bio the frame was brought to (or found to be the echo of its own edit). */
  const handled = useRef(arrival);
  /** Reports of the frame's own edits whose echo has not come back yet, oldest first. */
  const pending = useRef<string[]>([]);
  /** The images taken out of the body by recent patches, for a later bio that shows them again. */
  const removedImages = useRef<RemovedImages | null>(null);
  /** Watches the frame's body for the user's edits. */
  const observer = useRef<MutationObserver | null>(null);
  /** Disclosures the user opened or closed in the frame, which the bio keeps as it has them. */
  const disclosures = useRef(new OpenedDisclosures());
  /** The markup of the body's elements as last written, forgotten where the body changes. */
  const written = useRef(new MarkupCache());
  /** The children of the body that edits changed since the last write. */
  const touched = useRef(new Set<Node>());
  /** The check of the whole body after the last edit, while it waits. */
  const wholeCheck = useRef<ReturnType<typeof setTimeout> | null>(null);
  /** The frame's part in the page's undo and redo: its history of the user's edits since the bio was last brought in. */
  const undo = useRef<PlaceLink | null>(null);
  const onChangeRef = useRef(onChange);
  onChangeRef.current = onChange;
  const editable = onChange !== undefined;

  /** Takes the records of this view's own changes of the body: only what they changed is written again. */
  const takeOwnChanges = useCallback((): void => {
    written.current.forgetChanges(observer.current?.takeRecords() ?? []);
  }, []);

  /**
   * Brings the body to a whole parse of `markup` (what it was written as) where the two differ as
   * trees, the caret staying at the character it was at. Some bodies no markup can say:
   * « </xmp> » typed into an « <xmp> » (its text is written as it stands), a line break that
   * editing put inside one, an HTML « <mglyph> » where the parser makes a MathML one. Brought to
   * the parse, the next edit elsewhere changes nothing here.
   */
  const bringToParse = useCallback((body: HTMLElement, markup: string): void => {
    const parsed = parseAsContentOf(body, markup);
    if (!removedImages.current || sameChildren(body, parsed)) return;
    const caret = markCaret(body);
    patchToParse(body, parsed, removedImages.current);
    if (caret) restoreCaret(body, caret);
  }, []);

  /** The whole body compared with a whole parse of the bio, once edits pause. */
  const checkWhole = useCallback((): void => {
    wholeCheck.current = null;
    const body = loaded.current ? frameRef.current?.contentDocument?.body : null;
    if (!body) return;
    disclosures.current.asInBio(body, () => bringToParse(body, contentMarkup(body, written.current)));
    takeOwnChanges();
  }, [bringToParse, takeOwnChanges]);

  /**
   * An edit made in the frame: the body's markup becomes the bio. Written so that it parses back
   * to the body (the browser's own serialisation would lose a leading line feed of a « <pre> » and
   * close a « <plaintext> » on every edit), with every disclosure opened or closed as the bio has
   * it. Only the elements the edit changed are written anew. The children of the body it changed
   * (and one on each side) are compared at once with a parse of their markup; the whole body is
   * compared with a whole parse of the bio when that differs, and else once the edits pause (what
   * one part of a body holds can change how markup after it parses).
   */
  const writeBack = useCallback((doc: Document): void => {
    const report = onChangeRef.current;
    const body = doc.body;
    if (!report || !body) return;
    // Lines pasted into a table cell first become blocks that markup nests there (copiedBlocks.ts).
    if (mendCopiedBlocks(body, touched.current)) takeOwnChanges();
    const span = spanOf(body, touched.current);
    touched.current.clear();
    const markup = disclosures.current.asInBio(body, () => {
      const whole = contentMarkup(body, written.current);
      const part = span ? runMarkup(span[0], span[1], written.current) : null;
      if (part !== null && sameRun(span![0], span![1].nextSibling, parseAsContentOf(body, part))) {
        if (wholeCheck.current !== null) clearTimeout(wholeCheck.current);
        wholeCheck.current = setTimeout(checkWhole, WHOLE_CHECK_DELAY_MS);
      } else {
        bringToParse(body, whole);
      }
      return whole;
    });
    takeOwnChanges();
    if (markup === last.current) return;
    undo.current?.edited(markup);
    last.current = markup;
    pending.current.push(markup);
    if (pending.current.length > PENDING_ECHOES) pending.current.shift();
    report(markup);
  }, [bringToParse, checkWhole, takeOwnChanges]);

  /**
   * Whether `records` of the frame's body hold an edit: not only this view's own changes of the
   * body's flags, nor disclosures opened or closed (which are noted). What they changed is
   * forgotten by the markup cache and noted as touched.
   */
  const holdsEdit = useCallback((doc: Document, records: readonly MutationRecord[]): boolean => {
    const body = doc.body;
    written.current.forgetChanges(records);
    let edit = false;
    for (const record of records) {
      if (record.target === body && record.type === 'attributes') continue;
      if (disclosures.current.noteToggle(record, (el) => asParsed(body, el, last.current))) continue;
      edit = true;
      if (record.target === body) {
        for (const node of [...record.addedNodes, record.previousSibling, record.nextSibling]) if (node) touched.current.add(node);
      } else {
        const top = topLevelOf(body, record.target);
        if (top) touched.current.add(top);
      }
    }
    return edit;
  }, []);

  // Editor to frame: the echo of the frame's own edit changes nothing; any other new bio replaces
  // the body's content, even while the frame has the focus (a moved caret beats a newer bio
  // overwritten by the frame's next keystroke). The bio is parsed whole and only the nodes that
  // differ are replaced, so typing in the code box fetches no image of the bio again.
  const sync = useCallback((bio: Arrival): void => {
    handled.current = bio;
    const next = bio.html;
    const echo = pending.current.indexOf(next);
    if (echo >= 0) {
      pending.current.splice(0, echo + 1);
      return;
    }
    if (next === last.current) return;
    last.current = next;
    pending.current = [];
    undo.current?.written(next);
    const doc = loaded.current ? frameRef.current?.contentDocument : null;
    if (!doc?.body || !removedImages.current) return;
    const focused = doc.hasFocus();
    const pool = removedImages.current;
    disclosures.current.asInBio(doc.body, () => patchInnerHtml(doc.body, next, pool));
    takeOwnChanges();
    if (focused) placeCaretAtEnd(doc);
  }, [takeOwnChanges]);

  // A check of the whole body that waits ends with the view, and so does its part in undo and redo.
  useEffect(
    () => () => {
      if (wholeCheck.current !== null) clearTimeout(wholeCheck.current);
      undo.current?.remove();
    },
    [],
  );

  const handleLoad = useCallback(() => {
    const doc = frameRef.current?.contentDocument;
    if (!doc?.body) return;
    loaded.current = true;
    removedImages.current = new RemovedImages();
    patchInnerHtml(doc.body, latest.current.html, removedImages.current);
    last.current = latest.current.html;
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
    // The page takes each undo and redo step itself (web/editing/undoHistory.ts): the frame first
    // takes in its own edits and the newest bio, then shows the step's bio as an edit of its own,
    // the caret at the end of what changed.
    undo.current?.remove();
    undo.current = addUndoPlace(
      {
        doc,
        settle: () => {
          if (holdsEdit(doc, edits.takeRecords())) writeBack(doc);
          catchUp();
        },
        show: (markup) => {
          const report = onChangeRef.current;
          if (!report || !removedImages.current) return;
          const was = doc.body.textContent ?? '';
          const pool = removedImages.current;
          disclosures.current.asInBio(doc.body, () => patchInnerHtml(doc.body, markup, pool));
          takeOwnChanges();
          caretAfterChange(doc.body, was);
          last.current = markup;
          pending.current.push(markup);
          if (pending.current.length > PENDING_ECHOES) pending.current.shift();
          report(markup);
        },
      },
      last.current,
    );
  }, [sync, writeBack, holdsEdit, takeOwnChanges]);

  useEffect(() => {
    const target = loaded.current ? frameRef.current?.contentDocument?.body : null;
    if (target) target.contentEditable = editable ? 'true' : 'false';
  });

  useLayoutEffect(() => {
    latest.current = arrival;
  }, [arrival]);

  // The frame follows a paint after the change (it is not the box being typed in, and its layout
  // then never delays the keystroke's own paint); an edit in the frame takes the newest bio first.
  const shown = useAfterPaint(arrival);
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
