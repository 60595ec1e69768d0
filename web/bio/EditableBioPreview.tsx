// The bio shown as a page in a sandboxed frame whose body the user can edit in place. The frame
// runs no script of the bio's ("allow-same-origin" alone lets this page reach its document) and is
// never reloaded while it lives: changes travel as body content, both ways.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { wrapPreviewDocument } from './builder.ts';
import { IncrementalPatch } from './incrementalPatch.ts';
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
  // The document is made once, from the bio and colours the frame was created with.
  const [created] = useState(() => ({ html, doc: wrapPreviewDocument(html, janitor) }));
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
  /** Brings the body to a new bio, parsing only what changed; made when the frame has loaded. */
  const patcher = useRef<IncrementalPatch | null>(null);
  const onChangeRef = useRef(onChange);
  onChangeRef.current = onChange;
  const editable = onChange !== undefined;


  // Editor to frame: the echo of the frame's own edit changes nothing; any other new bio replaces
  // the body's content, even while the frame has the focus (a moved caret beats a newer bio
  // overwritten by the frame's next keystroke). Only the nodes that differ are replaced, so typing
  // in the code box neither parses the bio into the frame again nor fetches its images again.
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
    if (!doc?.body || !patcher.current) return;
    const focused = doc.hasFocus();
    patcher.current.apply(next);
    if (focused) placeCaretAtEnd(doc);
  }, []);

  const handleLoad = useCallback(() => {
    const doc = frameRef.current?.contentDocument;
    if (!doc?.body) return;
    loaded.current = true;
    patcher.current = new IncrementalPatch(doc.body);
    if (latest.current !== created.html) patcher.current.apply(latest.current);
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
    doc.body.addEventListener('input', () => {
      const report = onChangeRef.current;
      if (!report) return;
      const serialised = doc.body.innerHTML;
      patcher.current?.forget();
      last.current = serialised;
      pending.current.push(serialised);
      if (pending.current.length > PENDING_ECHOES) pending.current.shift();
      report(serialised);
    });
  }, [created, sync]);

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
      srcDoc={created.doc}
      onLoad={handleLoad}
      data-testid={testId}
      className={className}
    />
  );
}
