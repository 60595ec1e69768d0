// The WebKitWebDriver set-up every desktop test file shares: one driver per file, and sessions of
// quorvel-test-shell on a data folder of their own.
import { existsSync } from 'node:fs';
import { afterAll, beforeAll } from 'vitest';

import { testShell } from './shell';
import { Driver, PageRejection, type Session } from './webdriver';

export interface ShellSessions {
  /**
   * Opens the test shell on `dataDir`; `answers` pre-answer its native dialogs in order, `extra`
   * are further switches of the test executable.
   */
  readonly open: (dataDir: string, answers?: readonly string[], extra?: readonly string[]) => Promise<Session>;
}

/** Registers beforeAll/afterAll hooks that start and stop one WebKitWebDriver for the file. */
export function useShellSessions(): ShellSessions {
  let driver: Driver | undefined;
  beforeAll(async () => {
    if (!existsSync(testShell)) throw new Error(`${testShell} is missing: build the shell first`);
    driver = await Driver.start();
  });
  afterAll(async () => {
    await driver?.stop();
  });
  return {
    open: async (dataDir, answers = [], extra = []) => {
      if (!driver) throw new Error('the driver is not started');
      const args = ['--automation', `--data-dir=${dataDir}`, ...answers.map((a) => `--dialog-answer=${a}`), ...extra];
      const session = await driver.session(testShell, args);
      // Loaded and drawn: the editor's root holds its first render.
      await session.run(`
        while (document.readyState !== 'complete' || document.querySelector('#root > *') === null) {
          await new Promise((r) => setTimeout(r, 20));
        }
      `);
      return session;
    },
  };
}

/** The error text a page call was refused with; fails when the call succeeded. */
export async function rejection(promise: Promise<unknown>): Promise<string> {
  try {
    await promise;
  } catch (error) {
    if (error instanceof PageRejection) return error.message;
    throw error;
  }
  throw new Error('the call was not refused');
}

/**
 * Opens the editor afresh on the given storage (written from another page of the same origin), and
 * waits until the stored card, named `cardName`, is restored: before that the form shows an empty
 * card, whose lorebook header opens nothing.
 */
export async function reopenOn(session: Session, entries: Record<string, string>, cardName: string): Promise<void> {
  const base = new URL('/', await session.url()).href;
  await session.navigate(`${base}manifest.json`);
  await session.execute(`localStorage.clear(); for (const [k, v] of Object.entries(arguments[0])) localStorage.setItem(k, v);`, entries);
  await session.navigate(base);
  await session.run(
    `while (document.querySelector('[data-testid="character-name"]')?.value !== args[0]) await new Promise((r) => setTimeout(r, 20));`,
    cardName,
  );
}
