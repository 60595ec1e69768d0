// The first-message preview's renderer: a small Markdown subset turned into HTML.
//
// Every character of the message is escaped before any markup is added, so the only elements in
// the output are the ones written here. Class names and element names are a fixed format that the
// preview's style sheet targets.

/** Escapes "&", "<" and ">" (in that order); everything else passes unchanged. */
export function escapeMessageHtml(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

// Emphasis runs: at least one character, the shortest one, never across a line feed.
const INLINE_RULES: readonly (readonly [RegExp, string])[] = [
  [/\*\*\*([^\n]+?)\*\*\*/g, '<strong><em>$1</em></strong>'],
  [/___([^\n]+?)___/g, '<strong><em>$1</em></strong>'],
  [/\*\*([^\n]+?)\*\*/g, '<strong>$1</strong>'],
  [/__([^\n]+?)__/g, '<strong>$1</strong>'],
  [/\*([^\n]+?)\*/g, '<em>$1</em>'],
  // A single underscore only at word edges, so snake_case_name stays as typed.
  [/(?<![A-Za-z0-9_])_([^\n]+?)_(?![A-Za-z0-9_])/g, '<em>$1</em>'],
  [/~~([^\n]+?)~~/g, '<del>$1</del>'],
];

/** A character the text does not contain, to build the markers that hold code spans' places. */
function markerCharacter(text: string): string {
  let code = 0xe000; // private use: no rule below matches it, and it is no word character
  while (text.includes(String.fromCharCode(code))) code += 1;
  return String.fromCharCode(code);
}

/**
 * The inline rules over already escaped text: code spans are set aside first and put back last,
 * untouched; in between strong-emphasis, strong, emphasis and strike-through, in that order.
 */
export function renderInlineMarkdown(escaped: string): string {
  const held: string[] = [];
  const mark = markerCharacter(escaped);
  let html = escaped.replace(/`([^`\n]+)`/g, (_span, inner: string) => {
    held.push(inner);
    return `${mark}${held.length - 1}${mark}`;
  });
  for (const [pattern, replacement] of INLINE_RULES) html = html.replace(pattern, replacement);
  if (held.length === 0) return html;
  return html.replace(new RegExp(`${mark}(\\d+)${mark}`, 'g'), (_m, index: string) => {
    return `<code class="preview-code">${held[Number(index)]}</code>`;
  });
}

/** A fence opens with three or more backquotes and holds no further backquote on its line. */
function isFenceOpening(line: string): boolean {
  const trimmed = line.trim();
  if (!trimmed.startsWith('```')) return false;
  return !trimmed.replace(/^`+/, '').includes('`');
}

const isFenceClosing = (line: string): boolean => line.trim().startsWith('```');
const isRule = (line: string): boolean => /^(?:\*{3,}|-{3,}|_{3,})$/.test(line.trim());
const isQuote = (line: string): boolean => line.startsWith('>');
const LIST_ITEM = /^\s*[-*]\s+/;
const isBlank = (line: string): boolean => line.trim() === '';

/** Whether a line starts a block other than a paragraph. */
const startsBlock = (line: string): boolean =>
  isFenceOpening(line) || isRule(line) || isQuote(line) || LIST_ITEM.test(line);

/** A quote line without its ">" and one white-space character after it. */
const unquote = (line: string): string => line.slice(1).replace(/^\s/, '');

const inline = (text: string): string => renderInlineMarkdown(escapeMessageHtml(text));

interface Level {
  readonly lines: readonly string[];
  next: number;
  /** Blocks written at this level so far (they are separated by line feeds). */
  blocks: number;
}

/**
 * The block rules over a raw message: fences, rules, quotes, lists and paragraphs, joined by line
 * feeds. Quotes hold whole messages of their own; they are walked with an explicit stack of
 * levels writing into one output list, so thousands of nested ">" need neither a deeper call
 * stack nor copies of the inner HTML.
 */
export function renderMessageMarkdown(message: string): string {
  const out: string[] = [];
  const stack: Level[] = [{ lines: message.split('\n'), next: 0, blocks: 0 }];
  const emit = (level: Level, html: string): void => {
    if (level.blocks > 0) out.push('\n');
    level.blocks += 1;
    out.push(html);
  };
  while (stack.length > 0) {
    const level = stack[stack.length - 1]!;
    const { lines } = level;
    if (level.next >= lines.length) {
      stack.pop();
      if (stack.length > 0) out.push('</blockquote>');
      continue;
    }
    let i = level.next;
    const line = lines[i]!;
    if (isFenceOpening(line)) {
      const content: string[] = [];
      for (i += 1; i < lines.length && !isFenceClosing(lines[i]!); i += 1) content.push(lines[i]!);
      level.next = i + 1; // past the closing fence, or the end
      emit(level, `<pre class="preview-pre"><code>${escapeMessageHtml(content.join('\n'))}</code></pre>`);
    } else if (isRule(line)) {
      level.next = i + 1;
      emit(level, '<hr class="preview-hr">');
    } else if (isQuote(line)) {
      const inner: string[] = [];
      for (; i < lines.length && isQuote(lines[i]!); i += 1) inner.push(unquote(lines[i]!));
      level.next = i;
      emit(level, '<blockquote class="preview-quote">');
      stack.push({ lines: inner, next: 0, blocks: 0 });
    } else if (LIST_ITEM.test(line)) {
      const items: string[] = [];
      for (; i < lines.length && LIST_ITEM.test(lines[i]!); i += 1) {
        items.push(`<li>${inline(lines[i]!.replace(LIST_ITEM, ''))}</li>`);
      }
      level.next = i;
      emit(level, `<ul class="preview-ul">${items.join('')}</ul>`);
    } else if (isBlank(line)) {
      level.next = i + 1;
    } else {
      const paragraph: string[] = [line];
      for (i += 1; i < lines.length && !isBlank(lines[i]!) && !startsBlock(lines[i]!); i += 1) paragraph.push(lines[i]!);
      level.next = i;
      emit(level, `<p>${inline(paragraph.join('\n')).replace(/\n/g, '<br>')}</p>`);
    }
  }
  return out.join('');
}
