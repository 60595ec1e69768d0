// The page's white space: the one set of characters it trims and tests for, in every part.

const SPACE = 0x20;
const TAB = 0x09;
const CR = 0x0d;

// The page's white space, wherever it trims text or tests for white space: U+0009–U+000D, space,
// NBSP, U+1680, U+2000–U+200A, U+2028, U+2029, U+202F, U+205F, U+3000 and U+FEFF. This module is its
// one owner; the bio checks' tests hold the code-unit test and the regular-expression class to
// the same set.

/** The white space as the body of a regular-expression character class (`[${WHITE_SPACE_CLASS}]`). */
export const WHITE_SPACE_CLASS = '\\t-\\r \\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000\\ufeff';

/** Whether a UTF-16 code unit is white space. */
export function isWhiteSpaceCode(code: number): boolean {
  if (code <= 0x20) return code === SPACE || (code >= TAB && code <= CR);
  if (code < 0xa0) return false;
  return (
    code === 0xa0 ||
    code === 0x1680 ||
    (code >= 0x2000 && code <= 0x200a) ||
    code === 0x2028 ||
    code === 0x2029 ||
    code === 0x202f ||
    code === 0x205f ||
    code === 0x3000 ||
    code === 0xfeff
  );
}

/** The text without white space at either end. */
export function trimWhiteSpace(text: string): string {
  let start = 0;
  let end = text.length;
  while (start < end && isWhiteSpaceCode(text.charCodeAt(start))) start++;
  while (end > start && isWhiteSpaceCode(text.charCodeAt(end - 1))) end--;
  return start === 0 && end === text.length ? text : text.slice(start, end);
}

/** True when nothing is left of the text after trimming (the empty text included). */
export function isBlank(text: string, start = 0, end = text.length): boolean {
  for (let i = start; i < end; i++) if (!isWhiteSpaceCode(text.charCodeAt(i))) return false;
  return true;
}
