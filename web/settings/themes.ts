// Theme marks: how the current theme shows on the editor root's outermost element.
//
// The colours themselves live in themes.css; they key off one attribute on the root element
// (and, for the custom theme, two style variables). Everything here is a pure function of the
// settings record, except applyThemeMarks, which writes the same marks onto a DOM element.
//
// Use from the editor root (React):
//
//   const marks = themeRootProps(settings);
//   <div
//     {...marks.attributes}
//     style={{ ...marks.style, ...ownStyle }}
//     className="min-h-screen bg-gray-900 …"
//   >
//
// React removes an attribute or style variable when it disappears from the props, so switching
// themes on a re-render leaves exactly the marks of the new theme.
import type { CSSProperties } from 'react';
import { DEFAULT_SETTINGS, normalizeHexColor, type Settings, type ThemeId } from './settings.ts';

/** The part of the settings record that decides the page's colours. */
export type ThemeSettings = Pick<Settings, 'theme' | 'customAccent' | 'customBackground'>;

/** The attribute that marks the root for a theme; Classic ("default") has none. */
export type ThemeMarkAttribute = 'data-janitor-theme' | 'data-christmas-theme' | 'data-custom-theme';

/** Every mark attribute, so a writer can clear the ones that do not apply. */
export const THEME_MARK_ATTRIBUTES: readonly ThemeMarkAttribute[] = [
  'data-janitor-theme',
  'data-christmas-theme',
  'data-custom-theme',
];

/** The style variables the custom theme reads on the root element. */
export const CUSTOM_ACCENT_VAR = '--custom-accent';
export const CUSTOM_BG_VAR = '--custom-bg';

/**
 * The theme hooks: the only class names through which views set a themed colour. A view that
 * wants its background, border or accent to follow the theme uses one of these; any other
 * colour class stays the same in every theme. Listing them here also keeps every hook in the
 * generated style sheet, whether or not a view uses it yet.
 */
export const THEME_HOOKS = [
  'bg-gray-900',
  'bg-gray-800',
  'bg-gray-700',
  'hover:bg-gray-600',
  'border-gray-700',
  'border-gray-600',
  'hover:border-gray-600',
  'bg-orange-600',
  'bg-orange-500',
  'hover:bg-orange-500',
  'text-orange-400',
  'text-orange-300',
  'hover:text-orange-300',
  'border-orange-500',
  'focus:border-orange-500',
] as const;

export type ThemeHook = (typeof THEME_HOOKS)[number];

// Page-wide classes defined next to the theme rules, for the editor root.

/** Status notice entrance: 0.2 s fade in from 8 px above. */
export const FADE_IN_CLASS = 'animate-fade-in';
/** Portrait column: sticks to the top from 1024 px of width, `--sticky-offset` (1 rem) down. */
export const PORTRAIT_STICKY_CLASS = 'portrait-sticky';
/** The style variable the root sets on its element while the menu bar is pinned. */
export const STICKY_OFFSET_VAR = '--sticky-offset';

const MARK_BY_THEME: Readonly<Record<ThemeId, ThemeMarkAttribute | null>> = {
  default: null,
  janitor: 'data-janitor-theme',
  christmas: 'data-christmas-theme',
  custom: 'data-custom-theme',
};

/** The mark attribute for a theme, or null for Classic (and for anything unknown). */
export function themeMarkAttribute(theme: ThemeId): ThemeMarkAttribute | null {
  return Object.hasOwn(MARK_BY_THEME, theme) ? MARK_BY_THEME[theme] : null;
}

/** Data attributes for the root element: at most one mark, with an empty value. */
export type ThemeRootAttributes = Readonly<Partial<Record<ThemeMarkAttribute, ''>>>;

export function themeRootAttributes(settings: ThemeSettings): ThemeRootAttributes {
  const mark = themeMarkAttribute(settings.theme);
  return mark ? { [mark]: '' } : {};
}

/** The two custom colours as the root's style variables. */
export interface CustomThemeVariables {
  readonly '--custom-accent': string;
  readonly '--custom-bg': string;
}

/**
 * The style variables for the root element: the two custom colours while the theme is custom,
 * nothing otherwise. A colour that is not a valid hex colour (the settings record is stored
 * unvalidated) falls back to the default custom colour, so the variables always hold "#rrggbb".
 */
export function themeRootVariables(settings: ThemeSettings): Readonly<Partial<CustomThemeVariables>> {
  if (settings.theme !== 'custom') return {};
  return {
    [CUSTOM_ACCENT_VAR]: normalizeHexColor(settings.customAccent) ?? DEFAULT_SETTINGS.customAccent,
    [CUSTOM_BG_VAR]: normalizeHexColor(settings.customBackground) ?? DEFAULT_SETTINGS.customBackground,
  };
}

/** What the root element spreads: the mark attribute and the style variables. */
export interface ThemeRootProps {
  readonly attributes: ThemeRootAttributes;
  /** Merge into the root element's `style`; an empty object outside the custom theme. */
  readonly style: CSSProperties;
}

export function themeRootProps(settings: ThemeSettings): ThemeRootProps {
  return {
    attributes: themeRootAttributes(settings),
    style: themeRootVariables(settings) as CSSProperties,
  };
}

/**
 * Writes the theme marks onto an element outside React: sets the theme's attribute, removes the
 * other two, and sets or removes the two custom style variables.
 */
export function applyThemeMarks(element: HTMLElement, settings: ThemeSettings): void {
  const mark = themeMarkAttribute(settings.theme);
  for (const attribute of THEME_MARK_ATTRIBUTES) {
    if (attribute === mark) element.setAttribute(attribute, '');
    else element.removeAttribute(attribute);
  }
  const variables = themeRootVariables(settings);
  for (const name of [CUSTOM_ACCENT_VAR, CUSTOM_BG_VAR] as const) {
    const value = variables[name];
    if (value === undefined) element.style.removeProperty(name);
    else element.style.setProperty(name, value);
  }
}
