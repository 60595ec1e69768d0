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
  CODE_BOX_PADDING,
  CODE_FONT_SIZE,
  CURRENT_SECTION_RING,
  LINK_BAND_EDGE,
  LINK_BAND_FILL,
  mirrorPieces,
  paintWindow,
  sameBands,
  type MarkedRect,
  type OverlayBand,
  type PaintWindow,
} from './codeBands.ts';
import type { BioViewMode } from './bioViewState.ts';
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
}

function fixedHeight(mode: BioViewMode): number {
  return mode === 'html' ? 384 : 320;
}

/** Reads the line boxes of every marked mirror element, in document order. */
function* markedRects(mirror: HTMLElement): Generator<MarkedRect> {
  let sectionId = 0;
  for (const el of mirror.querySelectorAll<HTMLElement>('[data-band-id],[data-link-band]')) {
    const link = el.dataset.linkBand === 'true';
    if (!link) sectionId = Number(el.dataset.bandId);
    for (const r of el.getClientRects()) yield { sectionId, link, top: r.top, width: r.width, height: r.height };
  }
}

export function CodeView(props: CodeViewProps): React.JSX.Element {
  const { text, sections, currentLink, currentLinkIndex, viewMode, autoGrow, state, onState, textBoxRef } = props;
  const layerRef = useRef<HTMLDivElement>(null);
  const mirrorRef = useRef<HTMLDivElement>(null);
  const [focused, setFocused] = useState(false);
  // Only the bands near what can be seen are painted: a long bio has thousands of rows.
  const [shown, setShown] = useState<PaintWindow | null>(null);
  const pieces = useMemo(() => mirrorPieces(text, sections, currentLink), [text, sections, currentLink]);

  // The box shows `text`. Not a controlled box: on a long bio, React would also rewrite the box's
  // default text (its whole child text) on every keystroke.
  useLayoutEffect(() => {
    const box = textBoxRef.current;
    if (box && box.value !== text) box.value = text;
  });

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

  // Bands: one layout read per change of text, width or current link, and when shown.
  useLayoutEffect(() => {
    const mirror = mirrorRef.current;
    if (!mirror) return;
    const bands = bandsFromRects(markedRects(mirror), mirror.getBoundingClientRect().top);
    onState((s) => (sameBands(s.bands, bands) ? s : { ...s, bands }));
  }, [text, state.measuredWidth, currentLinkIndex, currentLink, onState]);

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

  // A grown box adds its two borders, so the text box inside holds the whole mirror.
  const height = autoGrow && state.grownHeight !== null ? state.grownHeight + 2 : fixedHeight(viewMode);

  return (
    <div
      className="relative overflow-hidden rounded-lg border bg-gray-800 border-gray-700"
      style={{ height, ...(focused ? { borderColor: FOCUS_BORDER } : {}) }}
      data-testid="bio-code-box"
    >
      <div
        ref={layerRef}
        data-testid="bio-section-bands"
        aria-hidden="true"
        className="pointer-events-none absolute inset-0 overflow-hidden"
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
          {pieces.map((piece) =>
            piece.kind === 'text' ? (
              piece.text
            ) : (
              <span key={`s${piece.id}`} data-band-id={piece.id} data-testid={`bio-section-band-${piece.id}`}>
                {piece.link === null ? (
                  piece.before
                ) : (
                  <>
                    {piece.before}
                    <span data-link-band="true" data-testid="bio-link-line">
                      {piece.link}
                    </span>
                    {piece.after}
                  </>
                )}
              </span>
            ),
          )}
        </div>
      </div>
      <textarea
        ref={textBoxRef}
        data-testid="bio-input"
        defaultValue={text}
        spellCheck={false}
        placeholder="Paste or write the bio HTML here..."
        className="absolute inset-0 h-full w-full resize-none bg-transparent text-[#e5e5e5] placeholder:text-[#737373] focus:outline-none"
        style={{ ...SHARED_TEXT_STYLE, ...(autoGrow ? { overflowY: 'hidden' } : {}) }}
        onChange={(e) => {
          props.onChange(e.target.value);
          props.onCaret(e.target.value, e.target.selectionStart);
        }}
        onSelect={(e) => props.onCaret(e.currentTarget.value, e.currentTarget.selectionStart)}
        onFocus={() => setFocused(true)}
        onBlur={() => setFocused(false)}
      />
      <div className="pointer-events-none absolute bottom-2 right-2 select-none rounded bg-[#262626e6] px-1.5 py-0.5 text-xs text-[#737373]">
        {props.charCount.toLocaleString()} chars · {props.lineCount} lines
      </div>
    </div>
  );
}
