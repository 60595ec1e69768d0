// The bio shown as a page in a sandboxed frame whose body the user can edit in place. The frame
// runs no script of the bio's ("allow-same-origin" alone lets this page reach its document) and is
// never reloaded while it lives: changes travel as body content, both ways.
import { useCallback, useEffect, useRef, useState } from 'react';
import { wrapPreviewDocument } from './builder.ts';
import { IncrementalPatch } from './incrementalPatch.ts';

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
  /** Reports of the frame's own edits whose echo has not come back yet, oldest first. */
  const pending = useRef<string[]>([]);
  /** Brings the body to a new bio, parsing only what changed; made when the frame has loaded. */
  const patcher = useRef<IncrementalPatch | null>(null);
  const onChangeRef = useRef(onChange);
  onChangeRef.current = onChange;
  const editable = onChange !== undefined;


  const handleLoad = useCallback(() => {
    const doc = frameRef.current?.contentDocument;
    if (!doc?.body) return;
    loaded.current = true;
    patcher.current = new IncrementalPatch(doc.body);
    if (latest.current !== created.html) patcher.current.apply(latest.current);
    last.current = latest.current;
    pending.current = [];
    doc.body.contentEditable = onChangeRef.current ? 'true' : 'false';
    doc.body.spellcheck = false;
    doc.body.style.outline = 'none';
    // A link followed inside the frame would replace the preview with another page.
    doc.addEventListener('click', (event) => {
      const target = event.target as Element | null;
      if (target?.closest?.('a[href], area[href]')) event.preventDefault();
    });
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
  }, [created]);

  useEffect(() => {
    const target = loaded.current ? frameRef.current?.contentDocument?.body : null;
    if (target) target.contentEditable = editable ? 'true' : 'false';
  });

  // Editor to frame: the echo of the frame's own edit changes nothing; any other new bio replaces
  // the body's content, even while the frame has the focus (a moved caret beats a newer bio
  // overwritten by the frame's next keystroke). Only the nodes that differ are replaced, so typing
  // in the code box neither parses the bio into the frame again nor fetches its images again.
  useEffect(() => {
    latest.current = html;
    const echo = pending.current.indexOf(html);
    if (echo >= 0) {
      pending.current.splice(0, echo + 1);
      return;
    }
    if (html === last.current) return;
    last.current = html;
    pending.current = [];
    const doc = loaded.current ? frameRef.current?.contentDocument : null;
    if (!doc?.body || !patcher.current) return;
    const focused = doc.hasFocus();
    patcher.current.apply(html);
    if (focused) placeCaretAtEnd(doc);
  }, [html]);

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
