// The caret of an editable element, held by the character it stands at rather than by its node,
// so that it survives the element's content being brought to other nodes with (nearly) the same
// text: a whole parse joins text nodes that editing left side by side, and replaces a node whose
// place it rebuilds. A text area given a newer text by script keeps its selection the same way.
import { commonEnds } from '../editing/textChange.ts';

export interface CaretMark {
  /** The node and offset the caret was at. */
  readonly node: Node;
  readonly offset: number;
  /** How many characters of the element's text come before the caret. */
  readonly before: number;
  /** The element's whole text then. */
  readonly text: string;
}

/** The caret of `root`'s document when it lies in `root`, marked by its character; else null. */
export function markCaret(root: Element): CaretMark | null {
  const doc = root.ownerDocument;
  const selection = doc.getSelection();
  const node = selection?.focusNode;
  if (!selection || !node || !root.contains(node)) return null;
  const range = doc.createRange();
  range.setStart(root, 0);
  range.setEnd(node, selection.focusOffset);
  return { node, offset: selection.focusOffset, before: range.toString().length, text: root.textContent ?? '' };
}

/**
 * Where the character at `before` in `old` went in `now`: text that stayed the same before or
 * after it keeps it in place; inside changed text it keeps its distance from the change's end.
 */
export function movedOffset(old: string, now: string, before: number): number {
  const { head, tail } = commonEnds(old, now);
  if (before <= head) return before;
  const fromEnd = old.length - before;
  if (fromEnd <= tail) return now.length - fromEnd;
  return Math.max(head, Math.min(now.length - fromEnd, now.length - tail));
}

/**
 * Gives a text area `text` in place of the text it holds. While it has the focus its selection is
 * carried to the same characters of the new text, both ends and its direction: a caret the user
 * put into the text it showed stays at the character it was put at.
 */
export function writeKeepingSelection(box: HTMLTextAreaElement, text: string): void {
  const old = box.value;
  if (old === text) return;
  const { selectionStart: start, selectionEnd: end, selectionDirection: direction } = box;
  const focused = box === box.ownerDocument.activeElement;
  box.value = text;
  if (focused) box.setSelectionRange(movedOffset(old, text, start), movedOffset(old, text, end), direction);
}

/**
 * Puts the caret back at the character `mark` holds, after `root`'s content changed. An element
 * the caret was in that is still there keeps it (a caret between elements has no character); in
 * text, where two text nodes meet, the node it was in is kept when it is still there, else the
 * one it was at the end or the start of.
 */
export function restoreCaret(root: Element, mark: CaretMark): void {
  const doc = root.ownerDocument;
  const selection = doc.getSelection();
  if (!selection) return;
  const { node } = mark;
  if (node.nodeType !== Node.TEXT_NODE && node.isConnected && root.contains(node)) {
    selection.collapse(node, Math.min(mark.offset, node.childNodes.length));
    return;
  }
  const now = root.textContent ?? '';
  const at = movedOffset(mark.text, now, mark.before);
  const atEnd = node.nodeType === Node.TEXT_NODE && mark.offset === (node as Text).length;
  const walker = doc.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  let start = 0;
  let found: { node: Text; offset: number } | null = null;
  for (let text = walker.nextNode() as Text | null; text; text = walker.nextNode() as Text | null) {
    const end = start + text.length;
    if (at >= start && at <= end) {
      const candidate = { node: text, offset: at - start };
      if (text === node) {
        found = candidate;
        break;
      }
      // At the meeting of two nodes: the first one that holds the place, or the later one when
      // the caret was at the start of its node.
      if (!found || !atEnd) found = candidate;
      if (at < end || atEnd) break;
    } else if (start > at) {
      break;
    }
    start = end;
  }
  if (found) selection.collapse(found.node, found.offset);
  else selection.collapse(root, root.childNodes.length);
}

/**
 * Puts the caret at the end of what changed in `root`'s text since it was `was` (where a step of
 * undo or redo leaves it: after the text it brought back, or where the text it took away stood).
 */
export function caretAfterChange(root: Element, was: string): void {
  const selection = root.ownerDocument.getSelection();
  if (!selection) return;
  const now = root.textContent ?? '';
  const { head, tail } = commonEnds(was, now);
  const at = Math.max(head, now.length - tail);
  const walker = root.ownerDocument.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  let start = 0;
  for (let text = walker.nextNode() as Text | null; text; text = walker.nextNode() as Text | null) {
    if (at <= start + text.length) {
      selection.collapse(text, at - start);
      return;
    }
    start += text.length;
  }
  selection.collapse(root, root.childNodes.length);
}
