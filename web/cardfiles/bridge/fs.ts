// File commands of the desktop shell. Loaded on demand; never loaded in a browser.
import { invoke } from './protocol';

// The file bindings name base folders with the path bindings' numbers, so loading these loads those.
export { BaseDirectory } from './path';

const WRITE_FILE = 'plugin:fs|write_file';
const WRITE_TEXT_FILE = 'plugin:fs|write_text_file';
const EXISTS = 'plugin:fs|exists';

// Default write options: create or truncate, never append.
const NO_OPTIONS = '{}';

function writeHeaders(path: string): Readonly<Record<string, string>> {
  return { path: encodeURIComponent(path), options: NO_OPTIONS };
}

/** Creates or replaces the file at the path with exactly these bytes. */
export async function writeFile(path: string, bytes: Uint8Array): Promise<void> {
  await invoke(WRITE_FILE, bytes, writeHeaders(path));
}

/** Creates or replaces the file at the path with the UTF-8 bytes of the text. */
export async function writeTextFile(path: string, text: string): Promise<void> {
  await invoke(WRITE_TEXT_FILE, new TextEncoder().encode(text), writeHeaders(path));
}

/** True when something exists at the path. A path the page may not touch fails instead. */
export async function exists(path: string): Promise<boolean> {
  const answer = await invoke(EXISTS, { path });
  if (typeof answer !== 'boolean') {
    throw new Error(`Unexpected answer from ${EXISTS}: ${JSON.stringify(answer)}`);
  }
  return answer;
}
