// Dialog commands of the desktop shell. Loaded on demand; never loaded in a browser.
import { invoke } from './protocol';

export interface DialogFilter {
  readonly name: string;
  readonly extensions: readonly string[];
}

export interface OpenDialogOptions {
  readonly directory?: boolean;
  readonly multiple?: boolean;
  readonly title?: string;
  readonly defaultPath?: string;
  readonly filters?: readonly DialogFilter[];
  readonly recursive?: boolean;
  readonly canCreateDirectories?: boolean;
}

export interface SaveDialogOptions {
  readonly title?: string;
  readonly defaultPath?: string;
  readonly filters?: readonly DialogFilter[];
  readonly canCreateDirectories?: boolean;
}

export type MessageKind = 'info' | 'warning' | 'error';
export type MessageButtons = 'Ok' | 'OkCancel' | 'YesNo' | 'YesNoCancel';

export interface MessageOptions {
  readonly title?: string;
  readonly kind?: MessageKind;
  readonly buttons?: MessageButtons;
}

const OPEN = 'plugin:dialog|open';
const SAVE = 'plugin:dialog|save';
const MESSAGE = 'plugin:dialog|message';

/** The picked path (or paths), or null when the user cancels. */
export async function open(options: OpenDialogOptions): Promise<unknown> {
  return invoke(OPEN, { options });
}

/** The chosen file's path, or null when the user cancels. */
export async function save(options: SaveDialogOptions): Promise<string | null> {
  const answer = await invoke(SAVE, { options });
  return typeof answer === 'string' ? answer : null;
}

/** Shows a modal message box; answers the pressed button ("Ok", "Cancel", "Yes", "No"). */
export async function message(text: string, options: MessageOptions = {}): Promise<unknown> {
  return invoke(MESSAGE, { message: text, ...options });
}
