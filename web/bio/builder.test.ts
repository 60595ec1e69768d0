import { describe, expect, it } from 'vitest';
import { COMPAT_CARD_HTML } from './builder.fixtures';
import {
  BUILDER_THEMES,
  COMPAT_TEST_SECTIONS,
  COMPAT_TEST_THEME_ID,
  CSS_FORBIDDEN_MESSAGE,
  CSS_VARIABLES_MESSAGE,
  REVEAL_OPTIONS,
  bodyToHtml,
  compileBuilderHtml,
  createBuilderSection,
  escapeAttribute,
  escapeHtml,
  getBuilderTheme,
  imageGridStyle,
  moveSection,
  parseImageLines,
  sectionBoxStyle,
  sectionTitleStyle,
  validateRiskyCss,
  wrapPreviewDocument,
  type BuilderSection,
} from './builder';
import { lintBio } from './lint';

const midnight = getBuilderTheme('midnight');
const dossier = getBuilderTheme('dossier');

const WRAPPER =
  "<div style=\"max-width:700px;margin:0 auto;padding:8px;font-family:'Inter', sans-serif;color:#e5e7eb;background:#111827;\">";
const BOX =
  "border:1px solid #374151;border-radius:6px;padding:12px;margin:8px 0;background:#1f2937;color:#e5e7eb;font-family:'Inter', sans-serif;";
const TITLE = "font-family:'Inter', sans-serif;color:#818cf8;margin:0 0 6px 0;font-size:1.15em;";

/** A section with fixed id and the given members, for compiling. */
function section(members: Partial<BuilderSection> = {}): BuilderSection {
  return createBuilderSection({ id: 's', ...members });
}

/** The lines a single section compiles to in "midnight", without the wrapper. */
function compiledLines(members: Record<string, unknown>): string[] {
  const lines = compileBuilderHtml([section(members as Partial<BuilderSection>)], midnight).split('\n');
  expect(lines[0]).toBe(WRAPPER);
  expect(lines.at(-1)).toBe('</div>');
  return lines.slice(1, -1);
}

describe('compileBuilderHtml', () => {
  // The worked example (one section "Hi" with the body a, LF, b and a divider), with the closing
  // line of the section box that the box template gives: without it the wrapper never closes.
  it('gives the lines of the worked example', () => {
    const html = compileBuilderHtml([section({ title: 'Hi', body: 'a\nb', divider: true })], midnight);
    expect(html.split('\n')).toEqual([
      WRAPPER,
      `<div style="${BOX}">`,
      `<h3 style="${TITLE}">Hi</h3>`,
      'a<br>b',
      '</div>',
      '<div style="text-align:center;color:#818cf8;margin:6px 0;">— ✦ —</div>',
      '</div>',
    ]);
  });

  it('gives only the wrapper and its closing line for no sections', () => {
    expect(compileBuilderHtml([], midnight)).toBe(`${WRAPPER}\n</div>`);
  });

  it('compiles the compatibility test card in its theme byte for byte', () => {
    expect(COMPAT_TEST_THEME_ID).toBe('dossier');
    expect(compileBuilderHtml(COMPAT_TEST_SECTIONS, getBuilderTheme(COMPAT_TEST_THEME_ID))).toBe(COMPAT_CARD_HTML);
  });

  it.each<[string, Record<string, unknown>, string[]]>([
    ['a tag in the title is escaped', { title: '<b>Hi</b>' }, [`<div style="${BOX}">`, `<h3 style="${TITLE}">&lt;b&gt;Hi&lt;/b&gt;</h3>`, '</div>']],
    ['a curly apostrophe in the title is straightened', { title: 'It’s' }, [`<div style="${BOX}">`, `<h3 style="${TITLE}">It's</h3>`, '</div>']],
    ['an empty title still gives its heading line', { title: '' }, [`<div style="${BOX}">`, `<h3 style="${TITLE}"></h3>`, '</div>']],
    ['an ampersand in the body is escaped', { title: 'T', body: 'a & b' }, [`<div style="${BOX}">`, `<h3 style="${TITLE}">T</h3>`, 'a &amp; b', '</div>']],
    ['CR LF, lone CR and lone LF each give one <br>', { title: 'T', body: 'a\r\nb\rc\nd' }, [`<div style="${BOX}">`, `<h3 style="${TITLE}">T</h3>`, 'a<br>b<br>c<br>d', '</div>']],
    ['a body of three spaces leaves no line', { title: 'T', body: '   ' }, [`<div style="${BOX}">`, `<h3 style="${TITLE}">T</h3>`, '</div>']],
    [
      'images come first in a grid, a quotation mark in a URL as &quot;',
      { title: 'T', images: ['https://x/a.png', 'https://x/"b'] },
      [
        `<div style="${imageGridStyle(midnight)}">`,
        '<img src="https://x/a.png" style="width:100%;height:auto;" alt="">',
        '<img src="https://x/&quot;b" style="width:100%;height:auto;" alt="">',
        '</div>',
        `<div style="${BOX}">`,
        `<h3 style="${TITLE}">T</h3>`,
        '</div>',
      ],
    ],
    ['details with an empty body has its summary only', { title: 'T', reveal: 'details' }, [`<details style="${BOX}">`, `<summary style="${TITLE}">T</summary>`, '</details>']],
    [
      'redaction with an empty body still gives the black span',
      { title: 'T', reveal: 'redaction' },
      [
        `<div style="${BOX}">`,
        `<h3 style="${TITLE}">T</h3>`,
        '<span style="background:#000;color:#000;border-radius:3px;padding:2px 6px;"></span>',
        '<span style="display:block;margin-top:4px;font-size:0.8em;">Select the black bar to read.</span>',
        '</div>',
      ],
    ],
    [
      'blur wraps the body in the blur span',
      { title: 'T', body: 'x', reveal: 'blur' },
      [
        `<div style="${BOX}">`,
        `<h3 style="${TITLE}">T</h3>`,
        '<span style="filter:blur(6px);">x</span>',
        '<span style="display:block;margin-top:4px;font-size:0.8em;">Blurred — test reveal behavior on JanitorAI.</span>',
        '</div>',
      ],
    ],
    ['an unknown reveal compiles as always visible', { title: 'T', body: 'x', reveal: 'fade' }, [`<div style="${BOX}">`, `<h3 style="${TITLE}">T</h3>`, 'x', '</div>']],
  ])('%s', (_name, members, lines) => {
    expect(compiledLines(members)).toEqual(lines);
  });

  // A foreign stored state may hold anything; a member that is not text counts as empty text and
  // an image entry that is not text is left out, as the image box leaves out empty lines.
  it.each<[string, Record<string, unknown>, string[]]>([
    ['title a number, body null', { title: 5, body: null }, [`<div style="${BOX}">`, `<h3 style="${TITLE}"></h3>`, '</div>']],
    ['body an object, risky CSS a list', { title: 'T', body: { a: 1 }, riskyCss: ['x'] }, [`<div style="${BOX}">`, `<h3 style="${TITLE}">T</h3>`, '</div>']],
    ['images not a list', { title: 'T', images: 'x' }, [`<div style="${BOX}">`, `<h3 style="${TITLE}">T</h3>`, '</div>']],
    [
      'images holding non-texts',
      { title: 'T', images: [3, null, 'u'], reveal: 7, divider: 'yes' },
      [
        `<div style="${imageGridStyle(midnight)}">`,
        '<img src="u" style="width:100%;height:auto;" alt="">',
        '</div>',
        `<div style="${BOX}">`,
        `<h3 style="${TITLE}">T</h3>`,
        '</div>',
      ],
    ],
  ])('never fails on a foreign section: %s', (_name, members, lines) => {
    expect(compiledLines(members)).toEqual(lines);
  });

  // The user's own CSS sits inside style="…": escaped like every other inserted text, it can
  // neither close the attribute nor add one.
  it.each([
    ['font-family:"Comic Sans MS"', 'font-family:"Comic Sans MS"', 'font-family:&quot;Comic Sans MS&quot;;'],
    ['color:red" onmouseover="alert(1)', 'color:red" onmouseover="alert(1)', 'color:red&quot; onmouseover=&quot;alert(1);'],
    ['background:#000 & more', 'background:#000 & more', 'background:#000 &amp; more;'],
  ])('risky CSS %s stays inside the style attribute', (riskyCss, parsedCss, written) => {
    const lines = compiledLines({ title: 'T', riskyCss });
    expect(lines[0]).toBe(`<div style="${BOX}${written}">`);
    const box = new DOMParser().parseFromString(lines.join('\n'), 'text/html').body.firstElementChild as HTMLElement;
    expect(box.getAttributeNames()).toEqual(['style']);
    expect(box.getAttribute('style')).toBe(`${BOX}${parsedCss};`);
  });

  // A body on a line of its own that started indented would be reported by the bio's own checks
  // right after it is applied (and read as code by the Markdown pass): it compiles unindented.
  it.each([
    ['spaces', '   hello', 'hello'],
    ['a tab', '\tworld', 'world'],
    ['spaces and tabs before a second line', ' \t a\n  b', 'a<br>  b'],
  ])('a body that starts with %s compiles without the indentation', (_name, body, line) => {
    for (const reveal of [undefined, 'details'] as const) {
      const html = compileBuilderHtml([section({ title: 'T', body, reveal })], midnight);
      expect(html.split('\n')).toContain(line);
      expect(lintBio(html).ok).toBe(true);
    }
  });

  it('gives a bio that passes the bio checks for every theme and reveal', () => {
    const sections = [
      ...COMPAT_TEST_SECTIONS,
      section({ id: 'a', title: '  “Quoted” ', body: '\n\n  x\n\n', images: ['https://ella.janitorai.com/media-approved/a.png'] }),
    ];
    for (const theme of BUILDER_THEMES) expect(lintBio(compileBuilderHtml(sections, theme))).toMatchObject({ ok: true });
  });
});

describe('style texts', () => {
  it('gives the box style of the midnight theme without risky CSS', () => {
    expect(sectionBoxStyle(midnight, section())).toBe(BOX);
  });

  it('gives the title style of the dossier theme, uppercase', () => {
    expect(sectionTitleStyle(dossier)).toBe(
      "font-family:'Crimson Text', serif;color:#8a6d3b;margin:0 0 6px 0;font-size:1.15em;text-transform:uppercase;",
    );
  });

  it('gives the image grid style with the border colour', () => {
    expect(imageGridStyle(getBuilderTheme('terminal'))).toBe(
      'display:grid;grid-template-columns:repeat(auto-fit,minmax(200px,1fr));gap:8px;border-color:#065f46;',
    );
  });

  it.each([
    ['color:red;;  ', `${BOX}color:red;`],
    ['color:red', `${BOX}color:red;`],
    ['a:1; b:2 ;', `${BOX}a:1; b:2 ;`],
    ['color:var(--x)', BOX],
    ['background: URL (x)', BOX],
    ['', BOX],
  ])('appends the accepted risky CSS %j', (riskyCss, style) => {
    expect(sectionBoxStyle(midnight, section({ riskyCss }))).toBe(style);
  });
});

describe('validateRiskyCss', () => {
  it.each([
    ['color:red;', null],
    ['font-family:"Comic Sans MS";', null],
    ['a<b', CSS_FORBIDDEN_MESSAGE],
    ['x{y}', CSS_FORBIDDEN_MESSAGE],
    ['background: URL (x)', CSS_FORBIDDEN_MESSAGE],
    ['width:Expression\u00a0(1)', CSS_FORBIDDEN_MESSAGE],
    ['url-ish:curl', null],
    ['color:var(--x)', CSS_VARIABLES_MESSAGE],
    ['--x:1', CSS_VARIABLES_MESSAGE],
    ['color:VAR(x)', null],
  ])('%j gives %j', (css, message) => {
    expect(validateRiskyCss(css)).toBe(message);
  });
});

describe('text escaping', () => {
  it.each([
    ['a & <b> "c" \'d\'', 'a &amp; &lt;b&gt; "c" \'d\'', 'a &amp; &lt;b&gt; &quot;c&quot; \'d\''],
    ['&amp;', '&amp;amp;', '&amp;amp;'],
  ])('%j', (input, html, attribute) => {
    expect(escapeHtml(input)).toBe(html);
    expect(escapeAttribute(input)).toBe(attribute);
  });

  it('turns a body into one line of HTML with straight quotes', () => {
    expect(bodyToHtml('“a” <b>\r\n‘c’')).toBe('"a" &lt;b&gt;<br>\'c\'');
  });
});

describe('sections, themes and moves', () => {
  it('makes a new section with its defaults, a given id replacing the generated one, the counter advancing', () => {
    const first = createBuilderSection();
    const given = createBuilderSection({ id: 'mine', title: 'T' });
    const third = createBuilderSection();
    expect(first).toMatchObject({ title: 'New section', body: '', images: [], divider: false });
    expect(Object.keys(first)).toEqual(['id', 'title', 'body', 'images', 'divider']);
    expect(given).toMatchObject({ id: 'mine', title: 'T' });
    const counter = (id: string): number => Number(id.split('-').at(-1));
    expect(first.id).toMatch(/^section-\d+-\d+$/);
    expect(counter(third.id)).toBe(counter(first.id) + 2);
    expect(first.images).not.toBe(third.images);
  });

  it('keeps the compatibility sections in their order with their fixed ids', () => {
    expect(COMPAT_TEST_SECTIONS.map((s) => s.id)).toEqual([
      'compat-baseline', 'compat-text-shadow', 'compat-gradient', 'compat-rgba', 'compat-spacing',
      'compat-transform', 'compat-spoiler-details', 'compat-spoiler-redaction', 'compat-spoiler-blur',
    ]);
    expect(Object.keys(COMPAT_TEST_SECTIONS[1])).toEqual(['id', 'title', 'body', 'images', 'divider', 'riskyCss']);
  });

  it.each([['midnight', 'Midnight'], ['dossier', 'Dossier'], ['terminal', 'Terminal'], ['neon', 'Midnight']])(
    'theme %j is %j',
    (id, name) => expect(getBuilderTheme(id).name).toBe(name),
  );

  it('offers the reveal choices in order, "Always visible" first', () => {
    expect(REVEAL_OPTIONS.map((o) => o.value)).toEqual(['', 'details', 'redaction', 'blur']);
  });

  const abc = ['a', 'b', 'c'].map((id) => section({ id }));
  it.each([
    [0, 2, 'bca'],
    [2, 0, 'cab'],
    [1, 0, 'bac'],
    [1, 1, 'abc'],
    [2, 3, 'abc'],
    [-1, 0, 'abc'],
    [0, 1.5, 'abc'],
  ])('moves from %i to %i giving %s', (from, to, order) => {
    expect(moveSection(abc, from, to).map((s) => s.id).join('')).toBe(order);
  });

  it.each([
    ['https://a\n', ['https://a']],
    ['https://a\nhttps://b', ['https://a', 'https://b']],
    ['  https://a  \n\n\t\nhttps://b ', ['https://a', 'https://b']],
    ['', []],
  ])('reads the image box %j', (text, urls) => {
    expect(parseImageLines(text)).toEqual(urls);
  });
});

describe('wrapPreviewDocument', () => {
  it.each([
    [false, '#1a1a1a', '#e6e6e6', '#7cb9e8'],
    [true, '#1a1028', '#d4d0e8', '#a78bfa'],
  ])('janitor %s uses its colours around the unchanged bio', (janitor, bg, text, link) => {
    expect(wrapPreviewDocument('<p>x</p>', janitor)).toBe(
      '<!doctype html><html><head><meta charset="utf-8"><meta name="viewport" content="width=device-width,initial-scale=1">' +
        `<style>html,body{margin:0;padding:12px;background:${bg};color:${text};font-family:system-ui,-apple-system,'Segoe UI',Roboto,sans-serif;font-size:15px}` +
        `body{min-height:100vh;box-sizing:border-box;outline:none;cursor:text}img{max-width:100%}a{color:${link}}</style></head><body><p>x</p></body></html>`,
    );
  });

  it('defaults to the plain colours', () => {
    expect(wrapPreviewDocument('')).toBe(wrapPreviewDocument('', false));
  });
});
