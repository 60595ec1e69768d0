// Saving exports and asking yes/no questions. In the desktop build this goes through the shell's
// commands (save dialog, export folder, file writes, message box); in a browser the caller falls back
// to a download and confirmations use the browser's own box.
import {
  loadConfirmDialogBindings,
  loadDialogBindings,
  loadFsBindings,
  loadPathBindings,
} from './bridge/load';
import { hasDesktopFlag } from './bridge/protocol';
import { readBlobBytes } from './blobBytes';
import { isRawNumber } from '../model/json';
import { WHITE_SPACE_CLASS } from '../model/whiteSpace';

/** "saved": written; "cancelled": the user dismissed the save dialog; "web": the caller downloads. */
export type SaveOutcome = 'saved' | 'cancelled' | 'web';

/** One entry of the save dialog's filter list; extensions are given without the dot. */
export interface FileFilter {
  readonly name: string;
  readonly extensions: readonly string[];
}

/** A text is written as its UTF-8 bytes, a blob byte for byte. */
export type ExportData = string | Blob;

/** Longest stem of a cleaned file name, in UTF-16 code units. */
export const MAX_FILE_NAME_LENGTH = 120;

/** Characters no file name may hold: < > : " / \ | ? * and every control character. */
export const FORBIDDEN_NAME_CHARACTERS = /[<>:"/\\|?*\u0000-\u001f\u007f-\u009f]/;

/** Zero-width and text-direction characters that are removed from file names. */
export const INVISIBLE_CHARACTERS = /[\u200b-\u200f\u202a-\u202e\u2060\u2066-\u2069\ufeff]/;

/** Device names Windows reserves, in lower case; compared in any letter case. */
export const RESERVED_DEVICE_NAMES: ReadonlySet<string> = new Set([
  'con',
  'prn',
  'aux',
  'nul',
  ...Array.from({ length: 9 }, (_, i) => `com${i + 1}`),
  ...Array.from({ length: 9 }, (_, i) => `lpt${i + 1}`),
]);

const TRIM_WHITE_SPACE = new RegExp(`^[${WHITE_SPACE_CLASS}]+|[${WHITE_SPACE_CLASS}]+$`, 'g');
const WHITE_SPACE_RUN = new RegExp(`[${WHITE_SPACE_CLASS}]+`, 'g');
const FORBIDDEN_ALL = new RegExp(FORBIDDEN_NAME_CHARACTERS.source, 'g');
const INVISIBLE_ALL = new RegExp(INVISIBLE_CHARACTERS.source, 'g');
const NAME_EXTENSION = /^[A-Za-z0-9]{1,8}$/;
const LEADING_DOTS_SPACES = /^[. ]+/;
const TRAILING_DOTS_SPACES = /[. ]+$/;

const EXPORT_FOLDER_TITLE = 'Choose an export folder';
const DEFAULT_CONFIRM_TITLE = 'Quorvel';

/** True in the desktop build, where the shell has set its flag on the window. */
export function isDesktop(): boolean {
  return hasDesktopFlag();
}

/**
 * The text a card name gives for a file name. Cards read from files may hold any JSON value as
 * their name: a number gives its digits (a big whole number kept as its literal, too), anything
 * else that is not a text counts as no name.
 */
function nameText(name: unknown): string {
  if (typeof name === 'string') return name;
  if (typeof name === 'number' && Number.isFinite(name)) return String(name);
  if (typeof name === 'bigint') return name.toString();
  if (isRawNumber(name)) return name.raw;
  return '';
}

/** A safe file name made from a card name (any value; see `nameText`); keeps a short extension; never fails. */
export function sanitizeFileName(name?: unknown, fallback = 'character'): string {
  const trimmed = nameText(name).replace(TRIM_WHITE_SPACE, '');

  let stem = trimmed;
  let extension = '';
  const dot = trimmed.lastIndexOf('.');
  if (dot > 0 && NAME_EXTENSION.test(trimmed.slice(dot + 1))) {
    stem = trimmed.slice(0, dot);
    extension = trimmed.slice(dot);
  }

  stem = stem
    .replace(FORBIDDEN_ALL, '')
    .replace(INVISIBLE_ALL, '')
    .replace(WHITE_SPACE_RUN, ' ')
    .replace(LEADING_DOTS_SPACES, '')
    .replace(TRAILING_DOTS_SPACES, '');

  if (stem.length > MAX_FILE_NAME_LENGTH) {
    let end = MAX_FILE_NAME_LENGTH;
    const last = stem.charCodeAt(end - 1);
    if (last >= 0xd800 && last <= 0xdbff) end -= 1;
    stem = stem.slice(0, end).replace(TRAILING_DOTS_SPACES, '');
  }

  if (stem === '') stem = fallback;

  const firstDot = stem.indexOf('.');
  const base = firstDot === -1 ? stem : stem.slice(0, firstDot);
  if (RESERVED_DEVICE_NAMES.has(base.toLowerCase())) {
    stem = `${base}_${stem.slice(base.length)}`;
  }

  return stem + extension;
}

/** The path with the extension appended when its last component has none. */
export function ensureExtension(path: string, extension: string): string {
  const lastSlash = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  const last = path.slice(lastSlash + 1);
  if (/\.[^.]+$/.test(last)) return path;
  return path + (extension.startsWith('.') ? extension : `.${extension}`);
}

/** The local calendar date of the moment as YYYY-MM-DD. */
export function dateStamp(moment: Date = new Date()): string {
  const month = String(moment.getMonth() + 1).padStart(2, '0');
  const day = String(moment.getDate()).padStart(2, '0');
  return `${moment.getFullYear()}-${month}-${day}`;
}

/** The name in the user's Downloads folder, or the bare name when that path cannot be had. */
export async function defaultSavePath(fileName: string): Promise<string> {
  try {
    const path = await loadPathBindings();
    const downloads = await path.downloadDir();
    return await path.join(downloads, fileName);
  } catch {
    return fileName;
  }
}

/** Writes the data to the path through the shell; fails with the shell's error. */
export async function writeExportFile(path: string, data: ExportData): Promise<void> {
  const fs = await loadFsBindings();
  if (typeof data === 'string') {
    await fs.writeTextFile(path, data);
  } else {
    await fs.writeFile(path, await readBlobBytes(data));
  }
}

/**
 * The first free path of: the path itself; "stem DATE.ext"; "stem DATE (2).ext", "(3)", ….
 * The date is taken once, at the start.
 */
export async function uniqueExportPath(path: string, moment: Date = new Date()): Promise<string> {
  const stamp = dateStamp(moment);
  const fs = await loadFsBindings();
  if (!(await fs.exists(path))) return path;

  const match = /\.[^./\\]+$/.exec(path);
  const extension = match ? match[0] : '';
  const stem = path.slice(0, path.length - extension.length);

  const dated = `${stem} ${stamp}${extension}`;
  if (!(await fs.exists(dated))) return dated;
  for (let counter = 2; ; counter += 1) {
    const candidate = `${stem} ${stamp} (${counter})${extension}`;
    if (!(await fs.exists(candidate))) return candidate;
  }
}

/** Lets the user pick the export folder; null when cancelled or in a browser. */
export async function chooseExportFolder(): Promise<string | null> {
  if (!isDesktop()) return null;
  const dialog = await loadDialogBindings();
  const answer = await dialog.open({ directory: true, multiple: false, title: EXPORT_FOLDER_TITLE });
  return typeof answer === 'string' ? answer : null;
}

/**
 * Saves an export: into the export folder under a free name, or through the save dialog. In a
 * browser it writes nothing and answers "web" so the caller offers a download. Fails with the error
 * of the step that failed.
 */
export async function saveExport(
  data: ExportData,
  suggestedName: string,
  filters: readonly FileFilter[],
  exportDirectory: string | null,
): Promise<SaveOutcome> {
  if (!isDesktop()) return 'web';

  const extension = filters[0]?.extensions[0] ?? '';
  const withExtension = (path: string): string =>
    extension === '' ? path : ensureExtension(path, extension);
  const name = sanitizeFileName(suggestedName, 'character');

  if (exportDirectory) {
    const path = await loadPathBindings();
    const joined = withExtension(await path.join(exportDirectory, name));
    const target = await uniqueExportPath(joined);
    await writeExportFile(target, data);
    return 'saved';
  }

  const dialog = await loadDialogBindings();
  const chosen = await dialog.save({ defaultPath: await defaultSavePath(name), filters });
  if (!chosen) return 'cancelled';
  await writeExportFile(withExtension(chosen), data);
  return 'saved';
}

/**
 * Asks a yes/no question: the shell's warning box in the desktop build, the browser's confirmation
 * box otherwise. True for yes; a dialog that fails counts as no.
 */
export async function confirmAction(message: string, title = DEFAULT_CONFIRM_TITLE): Promise<boolean> {
  if (!isDesktop()) return window.confirm(message) === true;
  try {
    const dialog = await loadConfirmDialogBindings();
    const reply = await dialog.message(message, { title, kind: 'warning', buttons: 'OkCancel' });
    return reply === 'Ok';
  } catch (error) {
    console.error('Confirmation dialog failed:', error);
    return false;
  }
}
