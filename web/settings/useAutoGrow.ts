// Per-field auto-grow: the flags from the settings record reach every text box through one
// context, so no section has to pass settings down. The editor root wraps the page in a single
// AutoGrowProvider whose value is the settings' `autoGrow` record.
import { createContext, createElement, useContext, type ReactNode } from 'react';
import { DEFAULT_AUTO_GROW, type AutoGrowFlags, type AutoGrowKey } from './settings.ts';

/** The auto-grow flags in force; every flag is off below no provider. */
export const AutoGrowContext = createContext<AutoGrowFlags>(DEFAULT_AUTO_GROW);

export interface AutoGrowProviderProps {
  readonly value: AutoGrowFlags;
  readonly children?: ReactNode;
}

export function AutoGrowProvider({ value, children }: AutoGrowProviderProps): ReactNode {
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
  const minimum = minimumGrowHeight(getComputedStyle(box), rows);
  box.style.height = 'auto';
  box.style.height = `${Math.max(box.scrollHeight, minimum)}px`;
  box.style.overflowY = 'hidden';
}

/** Undoes growToContent: the box returns to its `rows` height, its scroll bar and resizing. */
export function releaseGrowth(box: HTMLTextAreaElement): void {
  box.style.removeProperty('height');
  box.style.removeProperty('overflow-y');
}
