// Auto-growing text boxes in the desktop window: boxes in a hidden section cost nothing while the
// page is at rest, and grow to their text once they are drawn.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { AUTO_GROW_FIELDS } from '../../web/settings/settings';
import { boxFitsItsText, untilQuiet } from '../browser/editorPage';
import { tempDir } from './shell';
import { reopenOn, useShellSessions } from './session';
import type { Session } from './webdriver';

const { open } = useShellSessions();

const EVERY_FLAG = Object.fromEntries(AUTO_GROW_FIELDS.map((key) => [key, true]));

const lines = (n: number, word: string): string => Array.from({ length: n }, (_, i) => `${word} ${i + 1}`).join('\n');

/** Settings and a card named Mira whose lorebook holds 40 entries of 3 to 11 lines. */
function storage(settings: Record<string, unknown>): Record<string, string> {
  const entries = Array.from({ length: 40 }, (_, i) => ({
    id: i + 1,
    keys: [`key ${i}`],
    content: lines(3 + (i % 9), `entry ${i} line`),
    extensions: {},
    enabled: true,
    insertion_order: i,
  }));
  const cardData = { name: 'Mira', character_book: { extensions: {}, entries } };
  return {
    'quorvel-editor-settings': JSON.stringify(settings),
    'character-card-editor-state': JSON.stringify({ cardData, version: settings.formatVersion, imageData: null, loadedCardId: null, savedAt: 1 }),
  };
}

/**
 * The animation frames the page asks for and the elements its size observers start watching over
 * two seconds, counted once the page has settled (what the last step set going, such as boxes
 * just scrolled into view growing, has ended). (The page makes its observer at its first draw,
 * before any script of the test can run, so its reports are not counted; a box watched anew is
 * what makes one.)
 */
function workAtRest(session: Session): Promise<{ frames: number; watched: number }> {
  return session.run(`
    const untilQuiet = ${untilQuiet.toString()};
    const work = { frames: 0, watched: 0 };
    const frame = window.requestAnimationFrame;
    const observe = ResizeObserver.prototype.observe;
    window.requestAnimationFrame = (callback) => {
      work.frames += 1;
      return frame.call(window, callback);
    };
    ResizeObserver.prototype.observe = function (...args) {
      work.watched += 1;
      return observe.apply(this, args);
    };
    await untilQuiet(() => work.frames + work.watched);
    work.frames = 0;
    work.watched = 0;
    await new Promise((r) => setTimeout(r, 2000));
    window.requestAnimationFrame = frame;
    ResizeObserver.prototype.observe = observe;
    return work;`);
}

/** Clicks the button with the given text once the page holds it, then waits two frames. */
async function press(session: Session, selector: string, text?: string): Promise<void> {
  await session.run(
    `const [selector, text] = args;
     const find = () => [...document.querySelectorAll(selector)].find((el) => text === null || el.textContent === text);
     while (!find()) await new Promise((r) => setTimeout(r, 20));
     find().click();
     await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));`,
    selector,
    text ?? null,
  );
}

describe('auto-growing boxes in the desktop window', () => {
  let session: Session;
  beforeAll(async () => {
    session = await open(tempDir('autogrow'));
  });
  afterAll(async () => {
    await session?.end();
  });

  it('at rest in V1 with every flag on, the page asks for no frame and watches nothing anew', async () => {
    await reopenOn(session, storage({ janitorMode: true, allowOtherFormats: false, formatVersion: 'v1', autoGrow: EVERY_FLAG }), 'Mira');
    expect(await workAtRest(session)).toEqual({ frames: 0, watched: 0 });
  });

  it('a lorebook hidden by a switch to V1 costs nothing at rest, and its boxes, set growing meanwhile, fit their texts when shown', async () => {
    const autoGrow = { ...EVERY_FLAG, lorebookContent: false };
    await reopenOn(session, storage({ janitorMode: false, allowOtherFormats: true, formatVersion: 'v2', autoGrow }), 'Mira');
    await press(session, '[data-testid="lorebook-header"]');
    await press(session, 'button', 'V1');
    await press(session, 'button', 'Settings');
    await press(session, '[data-testid="auto-grow-lorebookContent"]');
    await press(session, 'button', 'Settings');
    expect(await workAtRest(session)).toEqual({ frames: 0, watched: 0 });

    await press(session, 'button', 'V2');
    const fits = await session.run<boolean[]>(
      `const fits = ${boxFitsItsText.toString()};
       const result = [];
       for (const i of [0, 1, 20, 39]) {
         const box = document.querySelectorAll('[data-testid="entry-content"]')[i];
         box.scrollIntoView({ block: 'center' });
         let fit = false;
         for (let tries = 0; tries < 3000 && !fit; tries += 1) {
           await new Promise((r) => setTimeout(r, 20));
           fit = fits(box);
         }
         result.push(fit);
       }
       return result;`,
    );
    expect(fits).toEqual([true, true, true, true]);
    expect(await workAtRest(session)).toEqual({ frames: 0, watched: 0 });
  });
});
