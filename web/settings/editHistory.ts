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

  constructor(text: string) {
    this.prints = [textPrint(text)];
  }

  /** The page wrote the field: no step taken before may change it. */
  reset(text: string): void {
    this.prints = [textPrint(text)];
    this.at = 0;
  }

  /** The user's own edit gave the field `text`. */
  typed(text: string): void {
    const print = textPrint(text);
    if (this.prints[this.at] === print) return;
    this.prints.length = this.at + 1;
    this.prints.push(print);
    if (this.prints.length > JOURNAL_LIMIT) this.prints.splice(0, this.prints.length - JOURNAL_LIMIT);
    this.at = this.prints.length - 1;
  }

  /**
   * A step of the engine's history gave the field `text`: kept (true) when it is a text of the
   * journal before the present one for an undo, after it for a redo, or the present one.
   */
  step(kind: HistoryStep, text: string): boolean {
    const print = textPrint(text);
    if (this.prints[this.at] === print) return true;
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
let running: HistoryStep | null = null;
let compensating = false;
/** How to put back what the redo step being taken changed, where it was not kept. */
let refused: (() => void)[] = [];
const places = new Set<HistoryPlace>();

/** True where the page takes the history's steps itself: in the desktop window. */
export function keepsEditJournals(): boolean {
  return installed;
}

/** The step being taken, while the engine takes it; null otherwise (also while a refused redo is taken back). */
export function stepInProgress(): HistoryStep | null {
  return running;
}

/** True while a refused redo is being taken back: what changes then is no edit. */
export function takingBack(): boolean {
  return compensating;
}

/**
 * A place did not keep the step being taken: `putBack` restores the text it held before. A
 * refused undo is put back at once (its step is spent, as the engine's own steps of text the page
 * rewrote are); a refused redo is first taken back by the engine's undo, so the engine's undo
 * history stays as it was and the next Ctrl+Z takes back the user's own last edit, and then put
 * back where that left anything else.
 */
export function refuseStep(putBack: () => void): void {
  if (running === 'redo') refused.push(putBack);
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

/** Takes one step of the engine's history in the document that has the focus. */
export function takeStep(doc: Document, kind: HistoryStep): void {
  if (running || compensating) return;
  const target = focusedDocument(doc);
  for (const place of places) place.before();
  running = kind;
  refused = [];
  try {
    target.execCommand(kind === 'undo' ? 'undo' : 'redo');
    for (const place of places) place.after();
  } finally {
    running = null;
  }
  const putBack = refused;
  refused = [];
  if (putBack.length === 0) return;
  compensating = true;
  try {
    target.execCommand('undo');
    for (const place of places) place.after();
  } finally {
    compensating = false;
    for (const restore of putBack) restore();
  }
}

type TextField = HTMLInputElement | HTMLTextAreaElement;

function textFieldOf(target: EventTarget | null): TextField | null {
  if (typeof HTMLInputElement !== 'undefined' && target instanceof HTMLInputElement) return target;
  if (typeof HTMLTextAreaElement !== 'undefined' && target instanceof HTMLTextAreaElement) return target;
  return null;
}

function historyStepOf(event: Event): HistoryStep | null {
  const type = (event as InputEvent).inputType;
  if (type === 'historyUndo') return 'undo';
  if (type === 'historyRedo') return 'redo';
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
        // A refused redo taken back: the field comes back to the text the page knows.
        event.stopImmediatePropagation();
        return;
      }
      const text = field.value;
      let kept = journals.get(field);
      if (!kept) {
        kept = { journal: new EditJournal(was?.text ?? text), text: was?.text ?? text };
        journals.set(field, kept);
      }
      const { journal } = kept;
      const left = kept.text;
      kept.text = text;
      if (!was) {
        // An edit that was not announced: the field's history starts here.
        journal.reset(text);
        return;
      }
      // The page wrote the field since its last edit: no earlier step reaches it.
      if (was.text !== left) journal.reset(was.text);
      const kind = historyStepOf(event);
      if (!kind) {
        journal.typed(text);
        return;
      }
      if (journal.step(kind, text)) return;
      // A step of text the field no longer holds, or that typing since has ended: nothing of the
      // page's sees it, and the field gets its text back.
      event.stopImmediatePropagation();
      kept.text = was.text;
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
