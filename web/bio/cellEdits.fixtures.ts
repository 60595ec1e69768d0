// Edits inside a table cell of the bio preview with real keys, which both engines make alike:
// where the caret starts, the keys of each step, and the first cell the bio then holds. Lines
// pasted into the cell stay in it as lines (copiedBlocks.ts); Enter and Shift+Enter give the
// engine's line break there.
import type { PreviewKey } from './previewEdits.fixtures.ts';

/** The bio with `cell` as its table's first cell. */
export const withCell = (cell: string): string =>
  `<p>intro</p><table style="width:100%"><tbody><tr>${cell}<td>two</td></tr></tbody></table><p>end</p>`;

/** The bio the edits start from. */
export const CELL_EDIT_START = withCell('<td>cell <i>one</i></td>');

/** Plain text pasted, as a program other than a browser offers it. */
const lines = (text: string): PreviewKey => ({ paste: text, html: false });

/** A step: keys pressed in the preview (Playwright's key names), then the first cell they give. */
export type CellStep = readonly [keys: readonly PreviewKey[], cell: string];

/** A case: its name, the caret's place (after `offset` characters of a text node), its steps. */
export type CellEdit = readonly [name: string, at: readonly [text: string, offset: number], steps: readonly CellStep[]];

export const CELL_EDITS: readonly CellEdit[] = [
  ['a paste of lines with an empty one, after "cel"', ['cell ', 3], [[[lines('a\n\nb')], '<td>cel<div>a</div><div><br></div><div>b</div>l <i>one</i></td>']]],
  [
    'a paste of a line and a line break inside the italic, then Enter and a letter',
    ['one', 1],
    [
      [[lines('end\n')], '<td>cell <i>o<div>end</div>ne</i></td>'],
      [[{ press: 'Enter' }, { type: 'x' }], '<td>cell <i>o<div>end</div><br>xne</i></td>'],
    ],
  ],
  [
    'Enter, Shift+Enter and a paste of two lines at the end of the cell',
    ['one', 3],
    [
      [[{ press: 'Enter' }], '<td>cell <i>one<br><br></i></td>'],
      [[{ type: 'x' }, { press: 'Shift+Enter' }], '<td>cell <i>one<br>x<br><br></i></td>'],
      [[lines('a\nb')], '<td>cell <i>one<br>x<br><div>a</div><div>b</div></i></td>'],
    ],
  ],
];

/** The bio Ctrl+Z gives after a case's steps: the one before its last step, a paste or keys typed after one, which undo takes back whole. */
export function undoneTo(steps: readonly CellStep[]): string {
  return steps.length > 1 ? withCell(steps[steps.length - 2]![1]) : CELL_EDIT_START;
}
