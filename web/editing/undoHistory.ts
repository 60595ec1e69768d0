// Undo and redo, kept by the page itself for each place the user types in: every text box and
// text area, and the bio preview. The engines keep one history for the whole page instead, with
// steps whose text the page has since rewritten (another card loaded, a tag box emptied, Clean up):
// replayed, such a step brings that old text back ("ab", Enter, Ctrl+Z, Ctrl+Shift+Z gives a tag
// box "abab"; a redo after another card was loaded writes the first card's typing into it), and
// a step the page refuses stays on top of the engine's history, so that no later press reaches
// anything behind it. So the page cancels every step of the engine's and takes its own: each place
// has a history of the user's own edits since the page last wrote it, a step being a run of typing
// until the caret moves, or any other single edit (a paste, a cut, a drop, a format), as the
// engines group them. A page write starts the place's history afresh. Undo is per place: Ctrl+Z
// acts on the place that has the keyboard focus.
import { isDesktop } from '../cardfiles/save';
import { commonEnds } from './textChange';

export type HistoryStep = 'undo' | 'redo';

/** The events the desktop shell sends the page for Ctrl+Z and for Ctrl+Shift+Z or Ctrl+Y. */
export const HISTORY_EVENTS: Readonly<Record<HistoryStep, string>> = { undo: 'quorvel-undo', redo: 'quorvel-redo' };

/**
 * The desktop shell's event for a caret key or a mouse press, sent before the press is handled;
 * its detail is "edit" for a paste or a cut (Ctrl+V, Ctrl+X, Shift+Insert, Shift+Delete, a middle click).
 */
export const CARET_EVENT = 'quorvel-caret';

/** How many steps a place keeps; the oldest go first. */
export const STEP_LIMIT = 1000;

/** One edit: `removed`, found at `start`, became `inserted`. */
export interface Change {
  readonly start: number;
  readonly removed: string;
  readonly inserted: string;
}

/** A selection in a field's text: `start` ≤ `end`; `backward` when its focus is at `start`. */
export interface Span {
  readonly start: number;
  readonly end: number;
  readonly backward?: boolean;
}

/** The change that turns `before` into `after`, their common head and tail left out; null when equal. */
export function changeBetween(before: string, after: string): Change | null {
  if (before === after) return null;
  const { head, tail } = commonEnds(before, after);
  return { start: head, removed: before.slice(head, before.length - tail), inserted: after.slice(head, after.length - tail) };
}

function applyChange(text: string, change: Change): string {
  return text.slice(0, change.start) + change.inserted + text.slice(change.start + change.removed.length);
}

function revertChange(text: string, change: Change): string {
  return text.slice(0, change.start) + change.removed + text.slice(change.start + change.inserted.length);
}

/**
 * How far, in characters, an edit may lie from where the last one ended and still continue its
 * run of typing, where the place cannot tell where the caret was (the bio preview's markup: an
 * Enter rewrites a paragraph's end tag and the next letter its line break).
 */
const NEAR = 32;
/** The most characters a change may replace and add where the place cannot tell typing from other edits. */
const TYPED = 40;

/** Whether `next` starts where `last` left off: within `NEAR` characters of its end. */
export function continuesChange(last: Change, next: Change): boolean {
  const end = last.start + last.inserted.length;
  return next.start <= end + NEAR && next.start + next.removed.length >= end - NEAR;
}

interface Step {
  /** The changes, in the order made. */
  readonly changes: readonly Change[];
  /** The selection before the first change and after the last, where the place knows it. */
  readonly before: Span | null;
  readonly after: Span | null;
  /** Typing may still join the step: the number of caret moves seen when it last grew, or -1. */
  readonly openAt: number;
}

/** What an edit was, as the place saw it. */
export interface EditInfo {
  /** A keystroke of typing (a letter, a deletion, a line break); undefined when the place cannot tell. */
  readonly typing?: boolean;
  /** The selection before and after the edit, where the place knows it. */
  readonly before?: Span | null;
  readonly after?: Span | null;
  /** The count of caret moves, clicks and focus changes seen so far: a run of typing ends at each. */
  readonly moves?: number;
}

/** A step taken: the text it gives, its selection where known, and the change it undid or redid last. */
export interface Taken {
  readonly text: string;
  readonly selection: Span | null;
}

function sameCaret(a: Span | null, b: Span | null | undefined): boolean {
  return !!a && !!b && a.start === a.end && b.start === b.end && a.start === b.start;
}

/** The user's own edits of one place since the page last wrote it, as undo and redo steps. */
export class PlaceHistory {
  private done: Step[] = [];
  private undone: Step[] = [];
  private now: string;

  constructor(text: string) {
    this.now = text;
  }

  /** The text the place holds, as its history knows it. */
  get text(): string {
    return this.now;
  }

  /** The page wrote the place: no step taken before reaches the new text. */
  reset(text: string): void {
    this.done = [];
    this.undone = [];
    this.now = text;
  }

  /** Starts afresh when the place holds another text than its history knows (the page wrote it). */
  follow(text: string): void {
    if (text !== this.now) this.reset(text);
  }

  /** Whether a step in that direction would change the text. */
  canStep(kind: HistoryStep): boolean {
    const list = kind === 'undo' ? this.done : this.undone;
    return list.some((step) => step.changes.length > 0 && this.stepped(kind, step) !== this.now);
  }

  /** The user's own edit gave the place `text`. It ends redo, and joins the run of typing it continues. */
  edit(text: string, info: EditInfo = {}): void {
    const change = changeBetween(this.now, text);
    if (!change) return;
    this.now = text;
    this.undone = [];
    const typing = info.typing ?? change.removed.length + change.inserted.length <= TYPED;
    const moves = info.moves ?? 0;
    const last = this.done[this.done.length - 1];
    if (typing && last && last.openAt === moves && this.continues(last, change, info)) {
      this.done[this.done.length - 1] = {
        changes: [...last.changes, change],
        before: last.before,
        after: info.after ?? null,
        openAt: moves,
      };
      return;
    }
    this.done.push({ changes: [change], before: info.before ?? null, after: info.after ?? null, openAt: typing ? moves : -1 });
    if (this.done.length > STEP_LIMIT) this.done.splice(0, this.done.length - STEP_LIMIT);
  }

  /**
   * Takes one step back or forward: the text it gives and the selection to show, or null when
   * there is none in that direction. A step whose changes come to nothing (a letter typed and
   * deleted) is passed over, so a press always changes the text when it can.
   */
  step(kind: HistoryStep): Taken | null {
    const from = kind === 'undo' ? this.done : this.undone;
    const to = kind === 'undo' ? this.undone : this.done;
    for (let step = from.pop(); step; step = from.pop()) {
      // A step taken is whole: typing after it starts a step of its own.
      const closed: Step = { ...step, openAt: -1 };
      to.push(closed);
      const text = this.stepped(kind, closed);
      if (text === this.now) continue;
      this.now = text;
      const last = this.done[this.done.length - 1];
      if (last && last.openAt >= 0) this.done[this.done.length - 1] = { ...last, openAt: -1 };
      return { text, selection: kind === 'undo' ? closed.before : closed.after };
    }
    return null;
  }

  private stepped(kind: HistoryStep, step: Step): string {
    let text = this.now;
    if (kind === 'undo') for (let i = step.changes.length - 1; i >= 0; i--) text = revertChange(text, step.changes[i]!);
    else for (const change of step.changes) text = applyChange(text, change);
    return text;
  }

  private continues(last: Step, change: Change, info: EditInfo): boolean {
    // Where the place knows its selections, the caret must stand where the last edit left it;
    // elsewhere the edit must lie where the last one ended.
    if (last.after && info.before) return sameCaret(last.after, info.before);
    return continuesChange(last.changes[last.changes.length - 1]!, change);
  }
}

// The page's wiring: the keys, the engines' own steps, and the places.

/** A place with its own edit watch (the bio preview), whose document is not the page's. */
export interface UndoPlace {
  /** The document whose focus makes the place the one that steps. */
  readonly doc: Document;
  /** Before a step: the place takes in what it still owes (edits not reported, a newer text). */
  readonly settle: () => void;
  /** Shows a step's text as the user's own edit would be shown and reported. */
  readonly show: (text: string) => void;
}

/** What a place tells its history; answered by `addUndoPlace`. */
export interface PlaceLink {
  /** The user's own edit gave the place `text`. */
  readonly edited: (text: string) => void;
  /** The page gave the place `text`: its history starts afresh. */
  readonly written: (text: string) => void;
  /** The place is gone. */
  readonly remove: () => void;
}

interface PlaceEntry {
  readonly place: UndoPlace;
  readonly history: PlaceHistory;
  /** The kind of the edit the place's document announced, where its listeners run. */
  announced: string | null;
}

type TextField = HTMLInputElement | HTMLTextAreaElement;

/** Edits that a run of typing is made of; any other is a step of its own. */
const TYPING = new Set([
  'insertText',
  'insertCompositionText',
  'insertLineBreak',
  'insertParagraph',
  'deleteContentBackward',
  'deleteContentForward',
  'deleteWordBackward',
  'deleteWordForward',
  'deleteSoftLineBackward',
  'deleteSoftLineForward',
  'deleteHardLineBackward',
  'deleteHardLineForward',
]);

/** Keys that move the caret: a run of typing ends at each. */
const CARET_KEYS = new Set(['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End', 'PageUp', 'PageDown']);

const TEXT_TYPES = new Set(['text', 'search', 'url', 'tel', 'email', 'password', 'number']);

/** The undo or redo step an input event of this `inputType` is; null for an edit. */
export function historyStepOf(inputType: string): HistoryStep | null {
  if (inputType === 'historyUndo') return 'undo';
  if (inputType === 'historyRedo') return 'redo';
  return null;
}

/**
 * The step a key chord asks for: Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo (the letter in either
 * case, so Caps Lock changes nothing; with Alt or Meta held it is none of them).
 */
export function chordStep(event: Pick<KeyboardEvent, 'key' | 'code' | 'ctrlKey' | 'shiftKey' | 'altKey' | 'metaKey'>): HistoryStep | null {
  if (!event.ctrlKey || event.altKey || event.metaKey) return null;
  const letter = /^[a-z]$/i.test(event.key) ? event.key.toLowerCase() : event.code === 'KeyZ' ? 'z' : event.code === 'KeyY' ? 'y' : '';
  if (letter === 'z') return event.shiftKey ? 'redo' : 'undo';
  if (letter === 'y' && !event.shiftKey) return 'redo';
  return null;
}

function textFieldOf(target: EventTarget | null): TextField | null {
  if (typeof HTMLTextAreaElement !== 'undefined' && target instanceof HTMLTextAreaElement) return target;
  if (typeof HTMLInputElement !== 'undefined' && target instanceof HTMLInputElement && TEXT_TYPES.has(target.type)) return target;
  return null;
}

function selectionOf(field: TextField): Span | null {
  try {
    const { selectionStart: start, selectionEnd: end } = field;
    if (start === null || end === null) return null;
    return { start, end, backward: field.selectionDirection === 'backward' };
  } catch {
    return null;
  }
}

let installed = false;
const fields = new WeakMap<TextField, PlaceHistory>();
const places = new Set<PlaceEntry>();
/** What each text field held, and its selection, as an edit of it was announced. */
const announced = new WeakMap<TextField, { readonly text: string; readonly selection: Span | null; readonly type: string }>();
/** Caret moves, clicks and focus changes seen so far: each ends the run of typing. */
let moves = 0;
/** True while a step is being shown: what changes then is no edit. */
let showing = false;
/** The shell told of a paste or a cut that no place has reported yet. */
let pasting = false;

/** The text field or place that has the keyboard focus in `doc`, looking into frames of the page's origin. */
function focusedPlace(doc: Document): TextField | PlaceEntry | null {
  for (;;) {
    const element = doc.activeElement;
    if (!element) return null;
    if (element.localName === 'iframe' || element.localName === 'frame') {
      let inner: Document | null = null;
      try {
        inner = (element as HTMLIFrameElement).contentDocument;
      } catch {
        inner = null;
      }
      if (!inner || inner === doc) return null;
      for (const entry of places) if (entry.place.doc === inner) return entry;
      doc = inner;
      continue;
    }
    const field = textFieldOf(element);
    return field && !field.readOnly && !field.disabled ? field : null;
  }
}

/** Gives a text field a step's text as the user's edit would: the page's handlers see an input. */
function showInField(field: TextField, taken: Taken, kind: HistoryStep): void {
  const proto = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  // The prototype's setter, so that a view that tracks the value it set sees the change as an edit.
  Object.getOwnPropertyDescriptor(proto, 'value')?.set?.call(field, taken.text);
  const at = taken.selection;
  try {
    if (at) field.setSelectionRange(at.start, at.end, at.backward ? 'backward' : 'forward');
  } catch {
    // A box without a selection (a number box) keeps the engine's caret.
  }
  field.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: kind === 'undo' ? 'historyUndo' : 'historyRedo' }));
}

/**
 * Takes one step of the history of the place that has the focus in `doc`'s window. Answers false
 * when the focus is in no place the page edits (the step is then not the page's to take).
 */
export function takeStep(doc: Document, kind: HistoryStep): boolean {
  const target = focusedPlace(doc);
  if (!target) return false;
  if (showing) return true;
  moves += 1;
  showing = true;
  try {
    if ('place' in target) {
      target.place.settle();
      const taken = target.history.step(kind);
      if (taken) target.place.show(taken.text);
    } else {
      const history = fields.get(target);
      if (!history) return true;
      history.follow(target.value);
      const taken = history.step(kind);
      if (taken) showInField(target, taken, kind);
    }
  } finally {
    showing = false;
  }
  return true;
}

/** Listens in `doc` for the keys, the engine's own steps and what ends a run of typing. */
function listen(doc: Document, keys: boolean): void {
  doc.addEventListener(
    'keydown',
    (event) => {
      if (CARET_KEYS.has(event.key)) moves += 1;
      const kind = keys ? chordStep(event) : null;
      if (kind && takeStep(doc.defaultView?.top?.document ?? doc, kind)) event.preventDefault();
    },
    true,
  );
  doc.addEventListener(
    'mousedown',
    () => {
      moves += 1;
    },
    true,
  );
}

/**
 * A script's undo or redo command (`execCommand`) takes the page's step as well: Chromium runs it
 * without a `beforeinput`, so it could not be cancelled.
 */
function takeOverCommands(doc: Document): void {
  const run = doc.execCommand as Document['execCommand'] | undefined;
  const command = function (this: Document, name: string, ...rest: [boolean?, string?]): boolean {
    const kind = name.toLowerCase();
    if (kind === 'undo' || kind === 'redo') return takeStep(doc.defaultView?.top?.document ?? doc, kind);
    return typeof run === 'function' ? run.call(this, name, ...rest) : false;
  };
  Object.defineProperty(doc, 'execCommand', { value: command, configurable: true, writable: true });
}

/** Cancels an engine's own undo or redo (a menu's, a script's) and takes the page's step instead. */
function takeOverEngineStep(event: InputEvent, doc: Document): boolean {
  const kind = historyStepOf(event.inputType);
  if (!kind) return false;
  event.preventDefault();
  takeStep(doc.defaultView?.top?.document ?? doc, kind);
  return true;
}

/**
 * Takes over undo and redo in `win`'s page: the keys (in a browser; in the desktop window the
 * shell binds them and sends its events), the engines' own steps, and the history of every text
 * box and text area, which is noted as the user edits it.
 */
export function installUndoHistory(win: Window): void {
  if (installed) return;
  installed = true;
  const doc = win.document;
  listen(doc, !isDesktop());
  takeOverCommands(doc);
  // The desktop shell tells of caret keys and mouse presses also where the page's listeners do not
  // run (the bio preview's frame in WebKit).
  for (const type of ['focusin', CARET_EVENT])
    win.addEventListener(type, (event) => {
      moves += 1;
      // A paste or a cut is coming: where the place cannot tell its edits apart, it is no typing.
      if (event instanceof CustomEvent) pasting = event.detail === 'edit';
    });

  win.addEventListener(
    'beforeinput',
    (event) => {
      if (takeOverEngineStep(event, doc)) return;
      const field = textFieldOf(event.target);
      if (!field) return;
      let history = fields.get(field);
      if (history) history.follow(field.value);
      else fields.set(field, (history = new PlaceHistory(field.value)));
      announced.set(field, { text: field.value, selection: selectionOf(field), type: event.inputType });
    },
    true,
  );

  win.addEventListener(
    'input',
    (event) => {
      if (showing) return;
      const field = textFieldOf(event.target);
      if (!field) return;
      const was = announced.get(field);
      announced.delete(field);
      const history = fields.get(field);
      const type = (event as InputEvent).inputType ?? '';
      if (!was || !history || historyStepOf(type) || history.text !== was.text) {
        // An edit that was not announced, or a step an engine took all the same: the field's
        // history starts here.
        fields.set(field, new PlaceHistory(field.value));
        return;
      }
      pasting = false;
      history.edit(field.value, { typing: TYPING.has(type), before: was.selection, after: selectionOf(field), moves });
    },
    true,
  );

  for (const kind of ['undo', 'redo'] as const) {
    // The desktop shell's keys: the page takes every step while the focus is in editable content.
    win.addEventListener(HISTORY_EVENTS[kind], (event) => {
      event.preventDefault();
      takeStep(doc, kind);
    });
  }
}

/**
 * Adds a place that watches its own edits (the bio preview, whose frame is a document of its own):
 * its history starts from `text`. Where the page's listeners run in the place's document (not in
 * WebKit's script-less frames), the keys and the kinds of edits are seen there too.
 */
export function addUndoPlace(place: UndoPlace, text: string): PlaceLink {
  const entry: PlaceEntry = { place, history: new PlaceHistory(text), announced: null };
  places.add(entry);
  const { doc } = place;
  listen(doc, installed && !isDesktop());
  if (installed) takeOverCommands(doc);
  doc.addEventListener(
    'beforeinput',
    (event) => {
      if (!takeOverEngineStep(event, doc)) entry.announced = event.inputType;
    },
    true,
  );
  return {
    edited: (next) => {
      if (showing) return;
      const type = entry.announced;
      entry.announced = null;
      const typing = type !== null ? TYPING.has(type) : pasting ? false : undefined;
      pasting = false;
      entry.history.edit(next, { typing, moves });
    },
    written: (next) => entry.history.reset(next),
    remove: () => {
      places.delete(entry);
    },
  };
}
