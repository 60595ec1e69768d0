// Path commands of the desktop shell. Loaded on demand; never loaded in a browser.
import { expectText, invoke } from './protocol';

/** Numbers by which the shell names the user's well-known folders. */
export const BaseDirectory = {
  Download: 7,
} as const;

export type BaseDirectory = (typeof BaseDirectory)[keyof typeof BaseDirectory];

const RESOLVE_DIRECTORY = 'plugin:path|resolve_directory';
const JOIN = 'plugin:path|join';

/** The absolute path of one of the user's well-known folders. */
export async function resolveDirectory(directory: BaseDirectory): Promise<string> {
  return expectText(RESOLVE_DIRECTORY, await invoke(RESOLVE_DIRECTORY, { directory }));
}

/** The user's Downloads folder. */
export function downloadDir(): Promise<string> {
  return resolveDirectory(BaseDirectory.Download);
}

/** The parts joined with the platform's path separator, in order. */
export async function join(...paths: readonly string[]): Promise<string> {
  return expectText(JOIN, await invoke(JOIN, { paths }));
}
