// Expected compiler output, written out line by line from the builder's line templates: the
// compatibility test card in its own theme ("dossier").

const BOX =
  "border:1px solid #c9b896;border-radius:6px;padding:12px;margin:8px 0;background:#faf6ee;color:#2b2118;font-family:'Crimson Text', serif;";
const TITLE = "font-family:'Crimson Text', serif;color:#8a6d3b;margin:0 0 6px 0;font-size:1.15em;text-transform:uppercase;";
const DIVIDER = '<div style="text-align:center;color:#8a6d3b;margin:6px 0;">— ✦ —</div>';

function plain(title: string, body: string, risky = ''): string[] {
  return [`<div style="${BOX}${risky}">`, `<h3 style="${TITLE}">${title}</h3>`, body, '</div>', DIVIDER];
}

/** compileBuilderHtml(COMPAT_TEST_SECTIONS, dossier), one entry per line. */
export const COMPAT_CARD_LINES: readonly string[] = [
  "<div style=\"max-width:700px;margin:0 auto;padding:8px;font-family:'Crimson Text', serif;color:#2b2118;background:#f3ead8;\">",
  ...plain(
    'Baseline',
    'Plain text baseline.<br>Second line with straight quotes "like this".<br>Smart quotes "should be straightened".',
  ),
  ...plain('Text shadow', 'This title and block test text-shadow rendering.', 'text-shadow:0 0 6px rgba(255,80,80,0.8);'),
  ...plain(
    'Gradient background',
    'This block tests a linear-gradient background.',
    'background:linear-gradient(90deg,#f97316,#db2777);',
  ),
  ...plain(
    'RGBA border and fill',
    'This block tests rgba() colors.',
    'border:1px solid rgba(255,0,0,0.4);background:rgba(255,255,255,0.06);',
  ),
  ...plain('Letter spacing', 'Wide letters test letter-spacing.', 'letter-spacing:2px;'),
  ...plain('Uppercase transform', 'this body should render uppercase.', 'text-transform:uppercase;'),
  `<details style="${BOX}">`,
  `<summary style="${TITLE}">Spoiler: details reveal</summary>`,
  'Hidden behind a clickable summary.',
  '</details>',
  DIVIDER,
  `<div style="${BOX}">`,
  `<h3 style="${TITLE}">Spoiler: redaction</h3>`,
  '<span style="background:#000;color:#000;border-radius:3px;padding:2px 6px;">Classified content under black bars.</span>',
  '<span style="display:block;margin-top:4px;font-size:0.8em;">Select the black bar to read.</span>',
  '</div>',
  DIVIDER,
  `<div style="${BOX}">`,
  `<h3 style="${TITLE}">Spoiler: blur</h3>`,
  '<span style="filter:blur(6px);">Content behind a blur filter.</span>',
  '<span style="display:block;margin-top:4px;font-size:0.8em;">Blurred — test reveal behavior on JanitorAI.</span>',
  '</div>',
  '</div>',
];

/** The compiled compatibility test card as one text. */
export const COMPAT_CARD_HTML = COMPAT_CARD_LINES.join('\n');
