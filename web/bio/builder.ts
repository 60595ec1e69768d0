// The section builder's model and its compiler. A bio is assembled from a list of sections (a
// title, a plain-text body, images, a spoiler style, a divider) in one of three themes, and
// compiled into bio HTML that survives JanitorAI's Markdown pass: one element per line, no blank
// lines, no indentation, inline styles only.

import { isBlank, straightenQuotes, trimWhiteSpace, WHITE_SPACE_CLASS } from './lint';

export type Reveal = 'details' | 'redaction' | 'blur';

/** One section of the builder. */
export interface BuilderSection {
  readonly id: string;
  readonly title: string;
  /** Plain text; line breaks become HTML line breaks. */
  readonly body: string;
  /** Image URLs, shown above the section in a grid. */
  readonly images: readonly string[];
  /** An ornament line follows the section. */
  readonly divider: boolean;
  /** Spoiler style; absent for always visible. */
  readonly reveal?: Reveal;
  /** Extra inline CSS for the section box; absent when empty. */
  readonly riskyCss?: string;
}

export interface BuilderTheme {
  readonly id: string;
  readonly name: string;
  readonly fontStack: string;
  readonly textColor: string;
  readonly backgroundColor: string;
  readonly cardColor: string;
  readonly borderColor: string;
  readonly accentColor: string;
  readonly titleTransform?: 'uppercase';
}

/** The builder's themes; the first is the default. */
export const BUILDER_THEMES: readonly BuilderTheme[] = [
  {
    id: 'midnight',
    name: 'Midnight',
    fontStack: "'Inter', sans-serif",
    textColor: '#e5e7eb',
    backgroundColor: '#111827',
    cardColor: '#1f2937',
    borderColor: '#374151',
    accentColor: '#818cf8',
  },
  {
    id: 'dossier',
    name: 'Dossier',
    fontStack: "'Crimson Text', serif",
    textColor: '#2b2118',
    backgroundColor: '#f3ead8',
    cardColor: '#faf6ee',
    borderColor: '#c9b896',
    accentColor: '#8a6d3b',
    titleTransform: 'uppercase',
  },
  {
    id: 'terminal',
    name: 'Terminal',
    fontStack: "'VT323', monospace",
    textColor: '#a7f3d0',
    backgroundColor: '#022c22',
    cardColor: '#064e3b',
    borderColor: '#065f46',
    accentColor: '#34d399',
  },
];

export const DEFAULT_BUILDER_THEME_ID = 'midnight';

/** Advice shown under a section with a spoiler style. */
export const REVEAL_GUIDANCE: Readonly<Record<Reveal, string>> = {
  details:
    'HTML disclosure widget — readers click the title to reveal the body. Verify on JanitorAI that the toggle works.',
  redaction: 'Black-on-black text, no JS — readers select the black bar to reveal the hidden words.',
  blur: 'Blur filter on the body. Inline CSS cannot unblur on hover — test the reveal behavior on JanitorAI before shipping.',
};

/** The choices of a section's reveal selector; the empty value is no reveal. */
export const REVEAL_OPTIONS: readonly { readonly value: Reveal | ''; readonly label: string }[] = [
  { value: '', label: 'Always visible' },
  { value: 'details', label: 'Spoiler: click-to-reveal (details)' },
  { value: 'redaction', label: 'Spoiler: black bars (select to read)' },
  { value: 'blur', label: 'Spoiler: blur filter' },
];

export function isReveal(value: unknown): value is Reveal {
  return value === 'details' || value === 'redaction' || value === 'blur';
}

// Counts every section made while the page lives, so generated ids never repeat.
let sectionCounter = 0;

/**
 * A new section: "New section" with an empty body, no images and no divider, under a generated id;
 * every member given replaces its default (a given `id` included) or is added.
 */
export function createBuilderSection(members: Partial<BuilderSection> = {}): BuilderSection {
  sectionCounter += 1;
  return {
    id: `section-${Date.now()}-${sectionCounter}`,
    title: 'New section',
    body: '',
    images: [],
    divider: false,
    ...members,
  };
}

/** The theme with this id, or the default theme. */
export function getBuilderTheme(id: string): BuilderTheme {
  return BUILDER_THEMES.find((t) => t.id === id) ?? BUILDER_THEMES[0];
}

/** "&", "<" and ">" as character references; nothing else changes. */
export function escapeHtml(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

/** escapeHtml, and the quotation mark as "&quot;": safe inside a double-quoted attribute. */
export function escapeAttribute(text: string): string {
  return escapeHtml(text).replace(/"/g, '&quot;');
}

/** A plain-text body as one line of HTML: straight quotes, escaped, line breaks as `<br>`. */
export function bodyToHtml(body: string): string {
  return escapeHtml(straightenQuotes(body)).replace(/\r\n|\r|\n/g, '<br>');
}

export const CSS_FORBIDDEN_MESSAGE =
  'Custom CSS must not contain tags (< >), braces { } url() or expression().';
export const CSS_VARIABLES_MESSAGE = 'CSS variables are not supported on JanitorAI; use literal values.';

// Optional white space, for "url (" and "expression (" and after closing semicolons.
const WS = `[${WHITE_SPACE_CLASS}]*`;
const CSS_FORBIDDEN = new RegExp(`[<>{}]|url${WS}\\(|expression${WS}\\(`, 'i');

/** Why the user's extra CSS cannot be used, or null when it is acceptable. */
export function validateRiskyCss(css: string): string | null {
  if (CSS_FORBIDDEN.test(css)) return CSS_FORBIDDEN_MESSAGE;
  if (css.includes('--') || css.includes('var(')) return CSS_VARIABLES_MESSAGE;
  return null;
}

/** A stored value the builder expects to be text, as text: anything else counts as empty. */
export function textOf(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** The section's image URLs; a stored entry that is not text is left out. */
export function imageUrls(section: BuilderSection): readonly string[] {
  const images: unknown = section.images;
  return Array.isArray(images) ? images.filter((u): u is string => typeof u === 'string') : [];
}

/** The section's own CSS without its closing semicolons and the white space after them. */
function acceptedRiskyCss(section: BuilderSection): string | null {
  const css = textOf(section.riskyCss);
  if (css === '' || validateRiskyCss(css) !== null) return null;
  return css.replace(new RegExp(`;+${WS}$`), '');
}

/** The section box's inline style: the theme's colours and font, then the section's own CSS. */
export function sectionBoxStyle(theme: BuilderTheme, section: BuilderSection): string {
  const base =
    `border:1px solid ${theme.borderColor};border-radius:6px;padding:12px;margin:8px 0;` +
    `background:${theme.cardColor};color:${theme.textColor};font-family:${theme.fontStack};`;
  const risky = acceptedRiskyCss(section);
  return risky === null ? base : `${base}${risky};`;
}

/** The inline style of a section's heading. */
export function sectionTitleStyle(theme: BuilderTheme): string {
  const transform = theme.titleTransform === 'uppercase' ? 'text-transform:uppercase;' : '';
  return `font-family:${theme.fontStack};color:${theme.accentColor};margin:0 0 6px 0;font-size:1.15em;${transform}`;
}

/** The inline style of the image grid above a section. */
export function imageGridStyle(theme: BuilderTheme): string {
  return `display:grid;grid-template-columns:repeat(auto-fit,minmax(200px,1fr));gap:8px;border-color:${theme.borderColor};`;
}

/** A style attribute: every style, the user's own CSS included, is escaped as an attribute value. */
function style(css: string): string {
  return `style="${escapeAttribute(css)}"`;
}

// A body on a line of its own must not start indented: the Markdown pass would take it for code.
function unindented(line: string): string {
  return line.replace(/^[ \t]+/, '');
}

// The two spoiler styles that keep the body in a styled span, with the reader's note under it.
const HIDDEN_BODIES: Readonly<Record<'redaction' | 'blur', { readonly style: string; readonly note: string }>> = {
  redaction: {
    style: 'background:#000;color:#000;border-radius:3px;padding:2px 6px;',
    note: 'Select the black bar to read.',
  },
  blur: { style: 'filter:blur(6px);', note: 'Blurred — test reveal behavior on JanitorAI.' },
};
const NOTE_STYLE = 'display:block;margin-top:4px;font-size:0.8em;';

function sectionLines(section: BuilderSection, theme: BuilderTheme): string[] {
  const lines: string[] = [];
  const images = imageUrls(section);
  if (images.length > 0) {
    lines.push(`<div ${style(imageGridStyle(theme))}>`);
    for (const url of images) lines.push(`<img src="${escapeAttribute(url)}" style="width:100%;height:auto;" alt="">`);
    lines.push('</div>');
  }
  const box = style(sectionBoxStyle(theme, section));
  const titleStyle = style(sectionTitleStyle(theme));
  const title = escapeHtml(straightenQuotes(textOf(section.title)));
  const body = bodyToHtml(textOf(section.body));
  if (section.reveal === 'details') {
    lines.push(`<details ${box}>`, `<summary ${titleStyle}>${title}</summary>`, unindented(body), '</details>');
  } else {
    const hidden = section.reveal === 'redaction' || section.reveal === 'blur' ? HIDDEN_BODIES[section.reveal] : null;
    lines.push(`<div ${box}>`, `<h3 ${titleStyle}>${title}</h3>`);
    if (hidden === null) lines.push(unindented(body));
    else lines.push(`<span style="${hidden.style}">${body}</span>`, `<span style="${NOTE_STYLE}">${hidden.note}</span>`);
    lines.push('</div>');
  }
  if (section.divider === true) {
    lines.push(`<div style="text-align:center;color:${theme.accentColor};margin:6px 0;">— ✦ —</div>`);
  }
  return lines;
}

/**
 * The bio HTML of the sections in a theme: a wrapper in the theme's colours around each section's
 * image grid, box and divider, one element per line, blank lines dropped, joined with LF.
 * Never fails, whatever a section holds: a member that is not text counts as empty text.
 */
export function compileBuilderHtml(sections: readonly BuilderSection[], theme: BuilderTheme): string {
  const lines = [
    `<div ${style(`max-width:700px;margin:0 auto;padding:8px;font-family:${theme.fontStack};color:${theme.textColor};background:${theme.backgroundColor};`)}>`,
    ...sections.flatMap((s) => sectionLines(s, theme)),
    '</div>',
  ];
  return lines.filter((line) => !isBlank(line)).join('\n');
}

/** The theme chosen together with the compatibility test card. */
export const COMPAT_TEST_THEME_ID = 'dossier';

/** Throwaway sections that exercise the risky features of JanitorAI's renderer. */
const COMPAT_TEST_MEMBERS: readonly Partial<BuilderSection>[] = [
  {
    id: 'compat-baseline',
    title: 'Baseline',
    body: 'Plain text baseline.\nSecond line with straight quotes "like this".\nSmart quotes “should be straightened”.',
    divider: true,
  },
  {
    id: 'compat-text-shadow',
    title: 'Text shadow',
    body: 'This title and block test text-shadow rendering.',
    riskyCss: 'text-shadow:0 0 6px rgba(255,80,80,0.8);',
    divider: true,
  },
  {
    id: 'compat-gradient',
    title: 'Gradient background',
    body: 'This block tests a linear-gradient background.',
    riskyCss: 'background:linear-gradient(90deg,#f97316,#db2777);',
    divider: true,
  },
  {
    id: 'compat-rgba',
    title: 'RGBA border and fill',
    body: 'This block tests rgba() colors.',
    riskyCss: 'border:1px solid rgba(255,0,0,0.4);background:rgba(255,255,255,0.06);',
    divider: true,
  },
  {
    id: 'compat-spacing',
    title: 'Letter spacing',
    body: 'Wide letters test letter-spacing.',
    riskyCss: 'letter-spacing:2px;',
    divider: true,
  },
  {
    id: 'compat-transform',
    title: 'Uppercase transform',
    body: 'this body should render uppercase.',
    riskyCss: 'text-transform:uppercase;',
    divider: true,
  },
  {
    id: 'compat-spoiler-details',
    title: 'Spoiler: details reveal',
    body: 'Hidden behind a clickable summary.',
    reveal: 'details',
    divider: true,
  },
  {
    id: 'compat-spoiler-redaction',
    title: 'Spoiler: redaction',
    body: 'Classified content under black bars.',
    reveal: 'redaction',
    divider: true,
  },
  {
    id: 'compat-spoiler-blur',
    title: 'Spoiler: blur',
    body: 'Content behind a blur filter.',
    reveal: 'blur',
    divider: false,
  },
];
export const COMPAT_TEST_SECTIONS: readonly BuilderSection[] = COMPAT_TEST_MEMBERS.map((m) => createBuilderSection(m));

/** The section with this id, changed; every other section stays the same object. */
export function updateSection(
  sections: readonly BuilderSection[],
  id: string,
  change: (section: BuilderSection) => BuilderSection,
): readonly BuilderSection[] {
  return sections.map((s) => (s.id === id ? change(s) : s));
}

/** The section with one member set, or removed when the value is undefined. */
export function withMember<K extends keyof BuilderSection>(
  section: BuilderSection,
  key: K,
  value: BuilderSection[K] | undefined,
): BuilderSection {
  if (value !== undefined) return { ...section, [key]: value };
  const { [key]: _removed, ...rest } = section;
  return rest as BuilderSection;
}

/**
 * The list with the section at index `from` taken out and put back at index `to`; the same list
 * when either index lies outside it.
 */
export function moveSection(sections: readonly BuilderSection[], from: number, to: number): readonly BuilderSection[] {
  const inside = (i: number): boolean => Number.isInteger(i) && i >= 0 && i < sections.length;
  if (!inside(from) || !inside(to) || from === to) return sections;
  const next = [...sections];
  const [moved] = next.splice(from, 1);
  next.splice(to, 0, moved);
  return next;
}

/** The image box's text as a list: one URL per line, each trimmed, empty lines dropped. */
export function parseImageLines(textValue: string): readonly string[] {
  return textValue
    .split('\n')
    .map(trimWhiteSpace)
    .filter((line) => line !== '');
}

const PREVIEW_COLORS = {
  janitor: { background: '#1a1028', text: '#d4d0e8', link: '#a78bfa' },
  plain: { background: '#1a1a1a', text: '#e6e6e6', link: '#7cb9e8' },
} as const;

/** A whole HTML document showing the bio as a page, in JanitorAI's colours or the plain ones. */
export function wrapPreviewDocument(html: string, janitor = false): string {
  const c = janitor ? PREVIEW_COLORS.janitor : PREVIEW_COLORS.plain;
  return (
    '<!doctype html><html><head><meta charset="utf-8"><meta name="viewport" content="width=device-width,initial-scale=1">' +
    `<style>html,body{margin:0;padding:12px;background:${c.background};color:${c.text};` +
    "font-family:system-ui,-apple-system,'Segoe UI',Roboto,sans-serif;font-size:15px}" +
    'body{min-height:100vh;box-sizing:border-box;outline:none;cursor:text}img{max-width:100%}' +
    `a{color:${c.link}}</style></head><body>${html}</body></html>`
  );
}
