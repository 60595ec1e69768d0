// On-demand loading of the shell's command bindings. Each binding module is its own script, so a
// browser never loads any of them and the desktop build loads none at start-up.

/**
 * Wraps a load so it runs once: every later call shares the first call's promise, and a load that
 * failed stays failed for the life of the page.
 */
export function memoizeLoad<T>(load: () => Promise<T>): () => Promise<T> {
  let pending: Promise<T> | undefined;
  return () => {
    pending ??= load();
    return pending;
  };
}

export type DialogBindings = typeof import('./dialog');
export type FsBindings = typeof import('./fs');
export type PathBindings = typeof import('./path');

/** Dialog bindings for saving and folder picking. */
export const loadDialogBindings: () => Promise<DialogBindings> = memoizeLoad(() => import('./dialog'));

/** Dialog bindings for confirmations, a load of their own. */
export const loadConfirmDialogBindings: () => Promise<DialogBindings> = memoizeLoad(
  () => import('./dialog'),
);

/** File bindings; they bring the path bindings along. */
export const loadFsBindings: () => Promise<FsBindings> = memoizeLoad(() => import('./fs'));

/** Path bindings, requested anew at each use. */
export function loadPathBindings(): Promise<PathBindings> {
  return import('./path');
}
