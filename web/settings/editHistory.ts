// Undo and redo in the desktop window. The engine there keeps one undo history for the whole page
// and keeps steps whose text the page has since rewritten: a redo after another card was loaded
// would write the old step's text into the new card, and typing after an undo does not end redo.
// So each field keeps a journal of the texts the user's own edits gave it since the page last
// wrote it, and a step of the engine's history is kept only when it brings the field to one of
// them: an undo to an earlier one, a redo to a later one. Any other step is taken back at once.
// The shell asks the page to take each step (it runs the engine's command in the document that
// has the focus), so the bio preview, whose frame runs no listener of the page's, knows which of
// its changes are steps of the history.
import { isDesktop } from '../cardfiles/save';

export type HistoryStep = 'undo' | 'redo';

/** The events the shell sends the page for Ctrl+Z and for Ctrl+Shift+Z or Ctrl+Y. */
export const HISTORY_EVENTS: Readonly<Record<HistoryStep, string>> = { undo: 'quorvel-undo', redo: 'quorvel-redo' };

/** How many texts a journal keeps; a step back beyond the oldest does nothing. */
const JOURNAL_LIMIT = 10_000;

/** A text's fingerprint: its length and two 32-bit hashes, so a journal holds no copy of the text. */
export function textPrint(text: string): string {
  let a = 0x811c9dc5;
  let b = 0x9747b28c;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    a = Math.imul(a ^ c, 0x01000193);
    b = Math.imul(b ^ c, 0x5bd1e995);
    b ^= b >>> 15;
  }
  return `${text.length}:${(a >>> 0).toString(36)}:${(b >>> 0).toString(36)}`;
}

/**
 * The texts one field held after each of the user's edits since the page last wrote it, and where
 * in them the field now stands. Typing drops what lies ahead (it ends redo).
 */
export class EditJournal {
  private prints: string[];
  private at = 0;
  /** The count of the page's edits at this journal's last edit or step (see `noteEdit`). */
  private edits = 0;

  constructor(text: string) {
    this.prints = [textPrint(text)];
  }

  /** The page wrote the field: no step taken before may change it. */
  reset(text: string): void {
    this.prints = [textPrint(text)];
    this.at = 0;
  }

  /** The user's own edit gave the field `text`; `edits` counts the page's edits, this one included. */
  typed(text: string, edits = 0): void {
    this.edits = edits;
    const print = textPrint(text);
    if (this.prints[this.at] === print) return;
    this.prints.length = this.at + 1;
    this.prints.push(print);
    if (this.prints.length > JOURNAL_LIMIT) this.prints.splice(0, this.prints.length - JOURNAL_LIMIT);
    this.at = this.prints.length - 1;
  }

  /** Whether any text the user's edits gave lies in the step's direction. */
  canStep(kind: HistoryStep): boolean {
    return kind === 'undo' ? this.at > 0 : this.at < this.prints.length - 1;
  }

  /**
   * A step of the engine's history gave the field `text`: kept (true) when it is a text of the
   * journal before the present one for an undo, or after it for a redo. `edits`
   * is the count of the page's edits so far: one made anywhere since this journal's last edit or
   * step leaves nothing here to redo.
   */
  step(kind: HistoryStep, text: string, edits = 0): boolean {
    // An edit elsewhere since this field's last step ended its redo too, as one edit ends the
    // redo of the whole page in a browser.
    if (edits !== this.edits) this.prints.length = this.at + 1;
    this.edits = edits;
    const print = textPrint(text);
    // The user's own steps change their text; one that changes nothing names text that is gone.
    if (this.prints[this.at] === print) return false;
    if (kind === 'undo') {
      const found = this.prints.lastIndexOf(print, this.at - 1);
      if (this.at === 0 || found < 0) return false;
      this.at = found;
      return true;
    }
    const found = this.prints.indexOf(print, this.at + 1);
    if (found < 0) return false;
    this.at = found;
    return true;
  }
}

/** A place with its own edit watch (the bio preview): it is told when a step starts and ends. */
export interface HistoryPlace {
  /** Before the step: the place takes in what it still owes (edits not written back, a newer text). */
  readonly before: () => void;
  /** After the step: the place takes the step's changes, which `stepInProgress` names. */
  readonly after: () => void;
}

let installed = false;
/** The user's own edits in the page so far (each ends the redo of every field). */
let pageEdits = 0;
let running: HistoryStep | null = null;
/** Whether a place kept the step being taken. */
let kept = false;
let compensating = false;
/** How to put back what the step being taken changed, where it was not kept. */
let refused: (() => void)[] = [];
const places = new Set<HistoryPlace>();

/** True where the page takes the history's steps itself: in the desktop window. */
export function keepsEditJournals(): boolean {
  return installed;
}

/** The step being taken, while the engine takes it; null otherwise (also while a refused step is taken back). */
export function stepInProgress(): HistoryStep | null {
  return running;
}

/** True while a refused step is being taken back: what changes then is no edit. */
export function takingBack(): boolean {
  return compensating;
}

/** The user's own edit gave a field with `journal` the text `text`. */
export function noteEdit(journal: EditJournal, text: string): void {
  pageEdits += 1;
  journal.typed(text, pageEdits);
}

/** A history step gave a field with `journal` the text `text`: whether the step is kept. */
export function noteStep(journal: EditJournal, kind: HistoryStep, text: string): boolean {
  const keep = journal.step(kind, text, pageEdits);
  if (keep && running) kept = true;
  return keep;
}

/**
 * A place did not keep the step being taken: `putBack` restores the text it held before. The
 * step is first taken back by the engine's opposite command, so that the engine's history stays
 * as it was (a step the engine takes is never dropped, only moved to the other list, where it
 * would stand before the user's own steps) and the field keeps its own text nodes, which its
 * other steps name; `putBack` then mends whatever that left. Outside a step taken here it mends
 * at once.
 */
export function refuseStep(putBack: () => void): void {
  if (running) refused.push(putBack);
  else putBack();
}

/** Registers a place that watches its own edits; answers the function that removes it. */
export function addHistoryPlace(place: HistoryPlace): () => void {
  places.add(place);
  return () => {
    places.delete(place);
  };
}

/** The document holding the keyboard focus: the page's, or a frame's of the page's origin. */
function focusedDocument(doc: Document): Document {
  for (;;) {
    const element = doc.activeElement;
    if (!element || (element.localName !== 'iframe' && element.localName !== 'frame')) return doc;
    let inner: Document | null = null;
    try {
      inner = (element as HTMLIFrameElement).contentDocument;
    } catch {
      inner = null;
    }
    if (!inner || inner === doc) return doc;
    doc = inner;
  }
}

/**
 * Takes one step of the engine's history in the document that has the focus. A step no place kept
 * (refused, or one that changed no text: its text is gone) is taken back at once by the opposite
 * command, so the engine's history stays as it was.
 */
export function takeStep(doc: Document, kind: HistoryStep): void {
  if (running || compensating) return;
  const target = focusedDocument(doc);
  for (const place of places) place.before();
  running = kind;
  refused = [];
  kept = false;
  let taken = false;
  try {
    taken = target.execCommand(kind === 'undo' ? 'undo' : 'redo');
    for (const place of places) place.after();
  } finally {
    running = null;
  }
  const putBack = refused;
  refused = [];
  if (taken && !kept) {
    compensating = true;
    try {
      target.execCommand(kind === 'undo' ? 'redo' : 'undo');
      for (const place of places) place.after();
    } finally {
      compensating = false;
    }
  }
  for (const restore of putBack) restore();
}

type TextField = HTMLInputElement | HTMLTextAreaElement;

function textFieldOf(target: EventTarget | null): TextField | null {
  if (typeof HTMLInputElement !== 'undefined' && target instanceof HTMLInputElement) return target;
  if (typeof HTMLTextAreaElement !== 'undefined' && target instanceof HTMLTextAreaElement) return target;
  return null;
}

/** The undo or redo step an input event of this `inputType` is; null for an edit. */
export function historyStepOf(inputType: string): HistoryStep | null {
  if (inputType === 'historyUndo') return 'undo';
  if (inputType === 'historyRedo') return 'redo';
  return null;
}

/** What a field held just before an edit, and where its selection was. */
interface Before {
  readonly text: string;
  readonly start: number | null;
  readonly end: number | null;
}

/**
 * Watches the text boxes and text areas of `win`'s document: every edit is noted in the field's
 * journal, and a history step that brings a field to a text not in it is taken back before the
 * page's own handlers see it. The shell's step events are answered by taking the step here.
 */
export function installEditHistory(win: Window): void {
  if (installed) return;
  installed = true;
  /** Each field's journal, and the text its last edit left (what the page may have rewritten since). */
  const journals = new WeakMap<TextField, { readonly journal: EditJournal; text: string }>();
  const before = new WeakMap<TextField, Before>();

  win.addEventListener(
    'beforeinput',
    (event) => {
      const field = textFieldOf(event.target);
      if (field) before.set(field, { text: field.value, start: field.selectionStart, end: field.selectionEnd });
    },
    true,
  );

  win.addEventListener(
    'input',
    (event) => {
      const field = textFieldOf(event.target);
      if (!field) return;
      const was = before.get(field);
      before.delete(field);
      if (compensating) {
        // A refused step taken back: the field comes back to the text the page knows.
        event.stopImmediatePropagation();
        return;
      }
      const text = field.value;
      let entry = journals.get(field);
      if (!entry) {
        entry = { journal: new EditJournal(was?.text ?? text), text: was?.text ?? text };
        journals.set(field, entry);
      }
      const { journal } = entry;
      const left = entry.text;
      entry.text = text;
      if (!was) {
        // An edit that was not announced: the field's history starts here.
        journal.reset(text);
        return;
      }
      // The page wrote the field since its last edit: no earlier step reaches it.
      if (was.text !== left) journal.reset(was.text);
      const kind = historyStepOf((event as InputEvent).inputType ?? '');
      if (!kind) {
        noteEdit(journal, text);
        return;
      }
      if (noteStep(journal, kind, text)) return;
      // A step of text the field no longer holds, or that typing since has ended: nothing of the
      // page's sees it, and the field gets its text back.
      event.stopImmediatePropagation();
      entry.text = was.text;
      refuseStep(() => {
        if (field.value === was.text) return;
        field.value = was.text;
        if (was.start !== null && was.end !== null) field.setSelectionRange(was.start, was.end);
      });
    },
    true,
  );

  for (const kind of ['undo', 'redo'] as const) {
    win.addEventListener(HISTORY_EVENTS[kind], (event) => {
      event.preventDefault();
      takeStep(win.document, kind);
    });
  }
}

/** Installs the journals in the desktop window; the browser's own history needs none. */
export function installEditHistoryInDesktop(win: Window): void {
  if (isDesktop()) installEditHistory(win);
}
