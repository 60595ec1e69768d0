// Per-field auto-grow: the flags from the settings record reach every text box through one
// context, so no section has to pass settings down. The editor root wraps the page in a single
// AutoGrowProvider whose value is the settings' `autoGrow` record.
import { createContext, createElement, useContext, useLayoutEffect, type ReactNode } from 'react';
import { DEFAULT_AUTO_GROW, type AutoGrowFlags, type AutoGrowKey } from './settings.ts';

/** The auto-grow flags in force; every flag is off below no provider. */
export const AutoGrowContext = createContext<AutoGrowFlags>(DEFAULT_AUTO_GROW);

export interface AutoGrowProviderProps {
  readonly value: AutoGrowFlags;
  readonly children?: ReactNode;
}

export function AutoGrowProvider({ value, children }: AutoGrowProviderProps): ReactNode {
  useGrowthFlush();
  return createElement(AutoGrowContext.Provider, { value }, children);
}

/**
 * Whether the box for `field` grows with its text: true only when a key is given and its flag is
 * exactly true. A box without a key never grows.
 */
export function useAutoGrow(field?: AutoGrowKey): boolean {
  const flags = useContext(AutoGrowContext);
  if (field === undefined) return false;
  return Object.hasOwn(flags, field) && flags[field] === true;
}

/** Line height used when the computed one is not a length ("normal"). */
export const FALLBACK_LINE_HEIGHT_PX = 20;

function pixels(value: string): number {
  const n = Number.parseFloat(value);
  return Number.isFinite(n) ? n : Number.NaN;
}

/** The smallest height of a growing box: `rows` lines plus its vertical padding. */
export function minimumGrowHeight(style: CSSStyleDeclaration, rows: number): number {
  const lineHeight = pixels(style.lineHeight);
  const line = Number.isNaN(lineHeight) ? FALLBACK_LINE_HEIGHT_PX : lineHeight;
  const top = pixels(style.paddingTop);
  const bottom = pixels(style.paddingBottom);
  const padding = (Number.isNaN(top) ? 0 : top) + (Number.isNaN(bottom) ? 0 : bottom);
  return rows * line + padding;
}

/**
 * Sizes a text area to its content: never less than `rows` lines, never an inner scroll bar.
 * Reads computed style and the scroll height once, writes height and vertical overflow. Running
 * it again on the same content and width gives the same height, so observers settle.
 */
export function growToContent(box: HTMLTextAreaElement, rows: number): void {
  growAllToContent([[box, rows]]);
}

/**
 * `growToContent` for many boxes at once, with the same result for each. All reads come before
 * all writes of each step, so the page is laid out once for the whole list rather than once per
 * box (a layout of a page with n boxes costs about n, so box by box costs about n²).
 *
 * While the boxes are measured at their natural height, each one's wrapper keeps the height the
 * box had, so nothing around them moves for the measurement. Otherwise the page would shrink by
 * all their heights at once, and the browser would clamp a reader scrolled far down to the
 * shorter page and not give the place back when the boxes take their height again.
 */
export function growAllToContent(boxes: Iterable<readonly [HTMLTextAreaElement, number]>): void {
  const list = [...boxes];
  const minimums = list.map(([box, rows]) => minimumGrowHeight(getComputedStyle(box), rows));
  const held = list.map(([box]) => holdPlace(box));
  for (const [box] of list) box.style.height = 'auto';
  const heights = list.map(([box]) => box.scrollHeight);
  list.forEach(([box], i) => {
    box.style.height = `${Math.max(heights[i]!, minimums[i]!)}px`;
    box.style.overflowY = 'hidden';
  });
  for (const release of held) release?.();
}

/**
 * Keeps the element around the box at the box's present height (its explicit height: a box
 * without one is at its natural height already) until the returned function is called. Reads no
 * layout.
 */
function holdPlace(box: HTMLTextAreaElement): (() => void) | undefined {
  const wrapper = box.parentElement;
  const height = box.style.height;
  if (wrapper === null || height === '' || height === 'auto') return undefined;
  const before = wrapper.style.minHeight;
  wrapper.style.minHeight = height;
  return () => {
    wrapper.style.minHeight = before;
  };
}

/** Boxes waiting to grow, with their row counts: sized together when the draw is done. */
const pending = new Map<HTMLTextAreaElement, number>();
let flushQueued = false;

/**
 * Asks for the box to be sized to its content before the next paint. Boxes asked for in one draw
 * are sized together: by `flushGrowth`, which a component over many boxes calls at the end of its
 * draw (`useGrowthFlush`), or else in a microtask, which still runs before the browser paints.
 */
export function growSoon(box: HTMLTextAreaElement, rows: number): void {
  pending.set(box, rows);
  if (flushQueued) return;
  flushQueued = true;
  queueMicrotask(flushGrowth);
}

/** A box that goes away is not sized. */
export function cancelGrowth(box: HTMLTextAreaElement): void {
  pending.delete(box);
}

/**
 * Sizes every box waiting to grow, together. A box the browser is not drawing (off screen in a
 * list whose items skip their rendering there, or in a hidden section) is not measured now, which
 * would make the browser lay it out just for that, one box at a time: its size observer reports
 * it afresh when it is drawn, and it grows in the frame after.
 */
export function flushGrowth(): void {
  flushQueued = false;
  if (pending.size === 0) return;
  const boxes = [...pending].filter(([box]) => box.isConnected);
  pending.clear();
  const now: [HTMLTextAreaElement, number][] = [];
  for (const entry of boxes) {
    const wrapper = watchedWrapper.get(entry[0]);
    if (wrapper !== undefined && !isDrawn(entry[0])) rewatch(wrapper);
    else now.push(entry);
  }
  growAllToContent(now);
}

/** False for an element whose rendering the browser skips (content-visibility) or that is hidden. */
function isDrawn(element: Element): boolean {
  return typeof element.checkVisibility !== 'function' || element.checkVisibility({ contentVisibilityAuto: true });
}

/**
 * Sizes the boxes drawn below the calling component at the end of each of its draws: layout
 * effects run children first, so by then every box of the draw has asked.
 */
export function useGrowthFlush(): void {
  useLayoutEffect(flushGrowth);
}

/** Undoes growToContent: the box returns to its `rows` height, its scroll bar and resizing. */
export function releaseGrowth(box: HTMLTextAreaElement): void {
  cancelGrowth(box);
  box.style.removeProperty('height');
  box.style.removeProperty('overflow-y');
}

/** What the shared size observer knows of one watched wrapper. */
interface Watched {
  readonly box: HTMLTextAreaElement;
  readonly rows: number;
  lastWidth: number | null;
}

const watched = new Map<Element, Watched>();
const watchedWrapper = new Map<HTMLTextAreaElement, Element>();
let sizeObserver: ResizeObserver | undefined;
let frameQueued = false;

/**
 * One size observer for every growing box. A wrapper whose width changed re-wraps its text, and a
 * wrapper watched anew (its box now drawn) has not been measured: its box grows again, in the next
 * animation frame, together with every box reported before that frame. Nothing is laid out anew
 * inside the report itself: a box growing there moves what follows it, which can bring other
 * boxes of a list into the drawn part of the page within the same pass; the browser then cannot
 * deliver their reports and raises an error on the page. Height-only reports come from the
 * growth itself and are skipped, so the observer settles.
 *
 * A wrapper reported while its box is not drawn (in a hidden section: width 0) is only noted. It
 * waits without any work: once drawn it has a width again, the observer reports that, and the box
 * grows then.
 */
function observer(): ResizeObserver {
  sizeObserver ??= new ResizeObserver((entries) => {
    let grow = false;
    for (const entry of entries) {
      const watch = watched.get(entry.target);
      if (!watch) continue;
      const width = entry.contentRect.width;
      if (width === watch.lastWidth) continue;
      watch.lastWidth = width;
      if (!isDrawn(watch.box)) continue;
      pending.set(watch.box, watch.rows);
      grow = true;
    }
    if (grow && !frameQueued) {
      frameQueued = true;
      requestAnimationFrame(() => {
        frameQueued = false;
        flushGrowth();
      });
    }
  });
  return sizeObserver;
}

/**
 * Grows the box again whenever its wrapper changes width, until the returned function is called.
 * Where the platform has no size observer, nothing is watched.
 */
export function watchWidth(wrapper: Element, box: HTMLTextAreaElement, rows: number): () => void {
  if (typeof ResizeObserver === 'undefined') return () => undefined;
  watched.set(wrapper, { box, rows, lastWidth: null });
  watchedWrapper.set(box, wrapper);
  observer().observe(wrapper);
  return () => {
    watched.delete(wrapper);
    watchedWrapper.delete(box);
    sizeObserver?.unobserve(wrapper);
  };
}

/** Watches the wrapper anew, so the observer reports it (and its box grows) once it is drawn. */
function rewatch(wrapper: Element): void {
  const watch = watched.get(wrapper);
  if (!watch || !sizeObserver) return;
  watch.lastWidth = null;
  sizeObserver.unobserve(wrapper);
  sizeObserver.observe(wrapper);
}
