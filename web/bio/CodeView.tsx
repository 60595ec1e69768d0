// The bio's HTML code box: a text box over a mirror of its text in which each top-level section
// of the bio is painted as coloured bands, row by row exactly where the box wraps its lines, with
// the current link's row highlighted. Bands are measured after layout and before paint.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { flushSync } from 'react-dom';
import {
  BAND_EDGE_COLORS,
  BAND_FILL_COLORS,
  BAND_LINE_HEIGHT,
  bandColorIndex,
  bandsFromRects,
  BAND_TOP_PADDING,
  CODE_BOX_PADDING,
  CODE_FONT_SIZE,
  CURRENT_SECTION_RING,
  LINK_BAND_EDGE,
  LINK_BAND_FILL,
  joinPlacedBands,
  mirrorLines,
  placeLineBands,
  paintWindow,
  sameBands,
  type MarkedRect,
  type MirrorLine,
  type OverlayBand,
  type PaintWindow,
} from './codeBands.ts';
import type { BioViewMode } from './bioViewState.ts';
import { writeKeepingSelection } from './caretMark.ts';
import type { BioLink, BioSection } from './scan.ts';

const FOCUS_BORDER = 'oklch(70.5% .213 47.604)';
const MONO = 'ui-monospace, SFMono-Regular, Menlo, Monaco, Consolas, "Liberation Mono", "Courier New", monospace';

/** Font, size, line and padding shared by the text box and its mirror, so both wrap alike. */
const SHARED_TEXT_STYLE: React.CSSProperties = {
  fontFamily: MONO,
  fontSize: CODE_FONT_SIZE,
  lineHeight: `${BAND_LINE_HEIGHT}px`,
  padding: CODE_BOX_PADDING,
  tabSize: 4,
  whiteSpace: 'pre-wrap',
  overflowWrap: 'break-word',
  letterSpacing: 'normal',
  boxSizing: 'border-box',
  margin: 0,
  border: 0,
};

/** What the editor keeps of the code view while it is hidden. */
export interface CodeViewState {
  readonly measuredWidth: number;
  readonly bands: readonly OverlayBand[];
  readonly grownHeight: number | null;
}

export const INITIAL_CODE_VIEW_STATE: CodeViewState = { measuredWidth: 0, bands: [], grownHeight: null };

export interface CodeViewProps {
  /** The text the box holds (line ends normalised to LF). */
  readonly text: string;
  /** The length shown by the counter: the bio as given, line ends unchanged. */
  readonly charCount: number;
  readonly lineCount: number;
  readonly sections: readonly BioSection[];
  readonly currentSectionId: number | null;
  readonly currentLink: BioLink | null;
  readonly currentLinkIndex: number;
  readonly viewMode: BioViewMode;
  readonly autoGrow: boolean;
  readonly state: CodeViewState;
  readonly onState: (change: (state: CodeViewState) => CodeViewState) => void;
  readonly onChange: (text: string) => void;
  /** The caret's offset in the box, after every edit and selection change. */
  readonly onCaret: (text: string, caret: number) => void;
  readonly textBoxRef: React.RefObject<HTMLTextAreaElement | null>;
  /** The text box takes the focus (before any key reaches it), other than by a press of the pointer on it. */
  readonly onBoxFocus?: () => void;
  /**
   * A press of the pointer on the text box begins (true: before the box takes the focus from it
   * and the press puts the caret) or ends (false: the button is released anywhere, a menu or a
   * drag takes the press over, a key comes, or the box goes). The box's text may change when it
   * ends: the selection the press made is carried to the same characters.
   */
  readonly onBoxPress?: (pressed: boolean) => void;
}

/** The events that end a press of the pointer on the text box, wherever they come. */
const PRESS_ENDS = ['mouseup', 'contextmenu', 'dragstart'] as const;

function fixedHeight(mode: BioViewMode): number {
  return mode === 'html' ? 384 : 320;
}

/**
 * Reads the line boxes of every marked element of one mirror line, in document order; sections
 * are numbered by their place in the line.
 */
function* markedRects(line: HTMLElement): Generator<MarkedRect> {
  let sectionId = -1;
  for (const el of line.querySelectorAll<HTMLElement>('[data-band-id],[data-link-band]')) {
    const link = el.dataset.linkBand === 'true';
    if (!link) sectionId++;
    for (const r of el.getClientRects()) yield { sectionId, link, top: r.top, width: r.width, height: r.height };
  }
}

/** A mirror line in the page, with what was measured of it and at which mirror width. */
interface DrawnLine {
  readonly key: string;
  readonly el: HTMLElement;
  sectionIds: readonly number[];
  measured: { readonly width: number; readonly rows: number; readonly bands: readonly OverlayBand[] } | null;
  /** The measured bands placed in the whole mirror, for the offset and section ids they were placed at. */
  placed: { readonly offset: number; readonly sectionIds: readonly number[]; readonly bands: readonly OverlayBand[] } | null;
}

function lineElement(doc: Document, line: MirrorLine): HTMLElement {
  const el = doc.createElement('div');
  for (const piece of line.pieces) {
    if (piece.kind === 'text') {
      el.append(piece.text);
      continue;
    }
    const span = doc.createElement('span');
    span.dataset.bandId = String(piece.id);
    span.dataset.testid = `bio-section-band-${piece.id}`;
    span.append(piece.before);
    if (piece.link !== null) {
      const link = doc.createElement('span');
      link.dataset.linkBand = 'true';
      link.dataset.testid = 'bio-link-line';
      link.append(piece.link);
      span.append(link, piece.after);
    }
    el.append(span);
  }
  return el;
}

/**
 * Brings the drawn lines to `lines`, keeping the unchanged runs at both ends, so an edit lays out
 * again only the lines it touched.
 */
function drawLines(container: HTMLElement, drawn: readonly DrawnLine[], lines: readonly MirrorLine[]): DrawnLine[] {
  let head = 0;
  while (head < drawn.length && head < lines.length && drawn[head].key === lines[head].key) head++;
  let tail = 0;
  while (
    tail < drawn.length - head &&
    tail < lines.length - head &&
    drawn[drawn.length - 1 - tail].key === lines[lines.length - 1 - tail].key
  ) {
    tail++;
  }
  const before = tail > 0 ? drawn[drawn.length - tail].el : null;
  for (const line of drawn.slice(head, drawn.length - tail)) line.el.remove();
  const added = lines.slice(head, lines.length - tail).map((line): DrawnLine => {
    const el = lineElement(container.ownerDocument, line);
    container.insertBefore(el, before);
    return { key: line.key, el, sectionIds: line.sectionIds, measured: null, placed: null };
  });
  const next = [...drawn.slice(0, head), ...added, ...drawn.slice(drawn.length - tail)];
  // Kept lines whose sections were renumbered take the new numbers; nothing moves.
  next.forEach((line, i) => {
    const ids = lines[i].sectionIds;
    if (ids.every((id, k) => id === line.sectionIds[k])) return;
    line.el.querySelectorAll<HTMLElement>(':scope > [data-band-id]').forEach((span, k) => {
      span.dataset.bandId = String(ids[k]);
      span.dataset.testid = `bio-section-band-${ids[k]}`;
    });
    line.sectionIds = ids;
  });
  return next;
}

/**
 * The bands of one drawn line placed at `offset` rows; read from layout only when not known at this
 * width, placed again only when its offset or section ids changed.
 */
function lineBands(line: DrawnLine, width: number, offset: number): { rows: number; bands: readonly OverlayBand[] } {
  if (!line.measured || line.measured.width !== width) {
    const box = line.el.getBoundingClientRect();
    line.measured = {
      width,
      rows: Math.round(box.height / BAND_LINE_HEIGHT),
      bands: bandsFromRects(markedRects(line.el), box.top - BAND_TOP_PADDING),
    };
    line.placed = null;
  }
  const measured = line.measured;
  let placed = line.placed;
  if (!placed || placed.offset !== offset || placed.sectionIds !== line.sectionIds) {
    const bands = placeLineBands({ rows: measured.rows, bands: measured.bands, sectionIds: line.sectionIds }, offset);
    placed = { offset, sectionIds: line.sectionIds, bands };
    line.placed = placed;
  }
  return { rows: measured.rows, bands: placed.bands };
}

export function CodeView(props: CodeViewProps): React.JSX.Element {
  const { text, sections, currentLink, currentLinkIndex, viewMode, autoGrow, state, onState, textBoxRef } = props;
  const layerRef = useRef<HTMLDivElement>(null);
  const mirrorRef = useRef<HTMLDivElement>(null);
  const linesRef = useRef<HTMLDivElement>(null);
  const drawn = useRef<DrawnLine[]>([]);
  const [focused, setFocused] = useState(false);
  // Only the bands near what can be seen are painted: a long bio has thousands of rows.
  const [shown, setShown] = useState<PaintWindow | null>(null);
  const lines = useMemo(() => mirrorLines(text, sections, currentLink), [text, sections, currentLink]);

  // The box shows `text`. Not a controlled box, and given no default text either: React would
  // rewrite the box's default text (its whole child text) on every keystroke of a long bio. A
  // newer text that comes while the box has the focus keeps the caret at its character.
  useLayoutEffect(() => {
    const box = textBoxRef.current;
    if (box) writeKeepingSelection(box, text);
  });

  // The press of the pointer in progress on the box, as the function that ends it.
  const press = useRef<((report: boolean) => void) | null>(null);
  const { onBoxPress } = props;
  const startPress = (doc: Document): void => {
    press.current?.(true);
    const end = (report: boolean): void => {
      if (press.current !== end) return;
      press.current = null;
      for (const type of PRESS_ENDS) doc.removeEventListener(type, listener, true);
      // Before the event that ended it acts (a paste on release, a key) on the box's text.
      if (report) flushSync(() => onBoxPress?.(false));
      else onBoxPress?.(false);
    };
    const listener = (): void => end(true);
    for (const type of PRESS_ENDS) doc.addEventListener(type, listener, true);
    press.current = end;
    onBoxPress?.(true);
  };
  // A box that goes away ends the press (React is at work then: the end is not flushed).
  useEffect(() => () => press.current?.(false), []);

  // Width: the text box's own client width, taken when shown and whenever the box changes size.
  useLayoutEffect(() => {
    const box = textBoxRef.current;
    if (!box) return undefined;
    const take = (): void => {
      const width = box.clientWidth;
      onState((s) => (s.measuredWidth === width ? s : { ...s, measuredWidth: width }));
    };
    take();
    if (typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(take);
    observer.observe(box);
    return () => observer.disconnect();
  }, [onState, textBoxRef]);

  // The mirror's lines and their bands, after every change of text, width or current link and
  // when shown: only new lines (all of them after a change of width) are read from layout, in one
  // pass after all writes.
  useLayoutEffect(() => {
    const container = linesRef.current;
    if (!container) return;
    drawn.current = drawLines(container, drawn.current, lines);
    const width = state.measuredWidth;
    let offset = 0;
    const bands = joinPlacedBands(
      drawn.current.map((line) => {
        const { rows, bands } = lineBands(line, width, offset);
        offset += rows;
        return bands;
      }),
    );
    onState((s) => (sameBands(s.bands, bands) ? s : { ...s, bands }));
  }, [lines, state.measuredWidth, onState]);

  // Grown height: the mirror's height, never below the fixed minimum.
  useLayoutEffect(() => {
    const mirror = mirrorRef.current;
    if (!autoGrow || !mirror) {
      onState((s) => (s.grownHeight === null ? s : { ...s, grownHeight: null }));
      return;
    }
    const height = Math.max(Math.round(mirror.getBoundingClientRect().height), fixedHeight(viewMode));
    onState((s) => (s.grownHeight === height ? s : { ...s, grownHeight: height }));
  }, [autoGrow, text, state.measuredWidth, state.bands, viewMode, onState]);

  // Link navigation: bring the current link a third of the way down the box.
  useLayoutEffect(() => {
    const box = textBoxRef.current;
    const layer = layerRef.current;
    const span = layer?.querySelector<HTMLElement>('[data-link-band]');
    if (!box || !layer || !span) return;
    const d = span.getBoundingClientRect().top - layer.getBoundingClientRect().top;
    box.scrollTop = Math.max(0, box.scrollTop + d - box.clientHeight / 3);
    layer.scrollTop = box.scrollTop;
  }, [currentLinkIndex, textBoxRef]);

  // Which rows can be seen: the layer's part inside the window, at the layer's scroll offset.
  const takeWindow = useCallback((): void => {
    const layer = layerRef.current;
    if (!layer) return;
    const rect = layer.getBoundingClientRect();
    const scrollTop = textBoxRef.current?.scrollTop ?? layer.scrollTop;
    const next = paintWindow(rect.top, rect.height, scrollTop, window.innerHeight);
    setShown((w) => (w && w.from === next.from && w.to === next.to ? w : next));
  }, [textBoxRef]);

  // The bands follow the box's scroll offset, also after a change of text moved it.
  useLayoutEffect(() => {
    const box = textBoxRef.current;
    const layer = layerRef.current;
    if (box && layer && layer.scrollTop !== box.scrollTop) layer.scrollTop = box.scrollTop;
    takeWindow();
  });

  // The page or a scrolling ancestor moved the box, or the window changed size. Painted in the
  // same frame as the scroll.
  useEffect(() => {
    const moved = (): void => {
      const box = textBoxRef.current;
      const layer = layerRef.current;
      if (box && layer) layer.scrollTop = box.scrollTop;
      flushSync(takeWindow);
    };
    document.addEventListener('scroll', moved, { capture: true, passive: true });
    window.addEventListener('resize', moved);
    return () => {
      document.removeEventListener('scroll', moved, { capture: true });
      window.removeEventListener('resize', moved);
    };
  }, [takeWindow, textBoxRef]);

  // Fixed: the whole box, its counter row and borders included. Grown: the text area takes the
  // grown height, so the text box inside holds the whole mirror.
  const grown = autoGrow && state.grownHeight !== null ? state.grownHeight : null;

  return (
    <div
      className="flex flex-col overflow-hidden rounded-lg border bg-gray-800 border-gray-700"
      style={{ height: grown === null ? fixedHeight(viewMode) : 'auto', ...(focused ? { borderColor: FOCUS_BORDER } : {}) }}
      data-testid="bio-code-box"
    >
      <div
        className="relative min-h-0 flex-1"
        style={grown === null ? undefined : { height: grown, flex: 'none' }}
      >
        <div
          ref={layerRef}
          data-testid="bio-section-bands"
          aria-hidden="true"
          className="pointer-events-none absolute inset-0 overflow-hidden"
          style={{ contain: 'strict' }}
        >
          <div
            ref={mirrorRef}
            data-testid="bio-mirror"
            data-band-count={state.bands.length}
            style={{
              ...SHARED_TEXT_STYLE,
              position: 'relative',
              color: 'transparent',
              width: state.measuredWidth > 0 ? state.measuredWidth : '100%',
            }}
          >
            {state.bands.map((band) => {
              if (shown && (band.top + band.height < shown.from || band.top > shown.to)) return null;
              const color = bandColorIndex(band.sectionId);
              return (
                <div
                  key={band.key}
                  data-band-key={band.key}
                  data-band-row={band.link ? 'link' : 'section'}
                  style={{
                    position: 'absolute',
                    left: 0,
                    right: 0,
                    top: band.top,
                    height: band.height,
                    background: band.link ? LINK_BAND_FILL : BAND_FILL_COLORS[color],
                    borderLeft: band.link ? LINK_BAND_EDGE : `3px solid ${BAND_EDGE_COLORS[color]}`,
                    boxShadow: !band.link && band.sectionId === props.currentSectionId ? CURRENT_SECTION_RING : undefined,
                  }}
                />
              );
            })}
            {/* The lines are drawn by the effect above; React never touches them. */}
            <div ref={linesRef} data-testid="bio-mirror-lines" />
          </div>
        </div>
        <textarea
          ref={textBoxRef}
          data-testid="bio-input"
          spellCheck={false}
          placeholder="Paste or write the bio HTML here..."
          className="absolute inset-0 h-full w-full resize-none bg-transparent text-[#e5e5e5] placeholder:text-[#737373] focus:outline-none"
          style={{ ...SHARED_TEXT_STYLE, ...(autoGrow ? { overflowY: 'hidden' } : {}) }}
          onChange={(e) => {
            props.onChange(e.target.value);
            props.onCaret(e.target.value, e.target.selectionStart);
          }}
          onSelect={(e) => props.onCaret(e.currentTarget.value, e.currentTarget.selectionStart)}
          onMouseDown={(e) => startPress(e.currentTarget.ownerDocument)}
          onKeyDown={() => press.current?.(true)}
          onFocus={() => {
            if (!press.current) props.onBoxFocus?.();
            setFocused(true);
          }}
          onBlur={() => setFocused(false)}
        />
      </div>
      {/* The counter has a row of its own under the text, so it never hides any of it. */}
      <div className="flex shrink-0 justify-end px-2 pb-2" data-testid="bio-counter-row">
        <div
          data-testid="bio-counter"
          className="pointer-events-none select-none rounded bg-[#262626e6] px-1.5 py-0.5 text-xs text-[#737373]"
        >
          {props.charCount.toLocaleString()} chars · {props.lineCount} lines
        </div>
      </div>
    </div>
  );
}
