// Form controls as the desktop window draws them: every drop-down list readable in every theme,
// every check box drawn dark as in Chromium, with a clear focus ring and a look under the pointer,
// measured from screenshots of the real web view, and an empty date box that shows no date.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import {
  BUILDER_CHECKBOX,
  expectDarkCheckboxes,
  expectFocusRingAndHover,
  FORM_CHECKBOXES,
  returningUser,
  RING_MARGIN,
  THEMES,
  type CheckboxStates,
  type ThemeId,
} from '../formControlsScenario';
import { checkboxLook, decodePng, inkPixels, inset, textContrast, type CheckboxLook, type Picture } from './pixels';
import { pressKey, tempDir, typeText, waitForTitled, windowTitle } from './shell';
import { reopenOn, useShellSessions } from './session';
import type { Session } from './webdriver';

const { open } = useShellSessions();

// WebDriver's key codes.
const [TAB, SHIFT] = ['\uE004', '\uE008'];

/** Opens the editor afresh on the given storage, once its stored card is restored. */
const load = (session: Session, entries: Record<string, string>): Promise<void> => reopenOn(session, entries, 'Mira');

/** Clicks the element once the page holds it, and waits for `then` to appear. */
async function expand(session: Session, testId: string, then: string): Promise<void> {
  await session.run(
    `const [testId, then] = args;
     while (!document.querySelector('[data-testid="' + testId + '"]')) await new Promise((r) => setTimeout(r, 20));
     if (!document.querySelector(then)) document.querySelector('[data-testid="' + testId + '"]').click();
     while (!document.querySelector(then)) await new Promise((r) => setTimeout(r, 20));`,
    testId,
    then,
  );
}

/**
 * The element as drawn on screen, with `margin` pixels around it: scrolled to the middle of the
 * view and painted, then cut out of a screenshot of the whole view.
 */
async function shoot(session: Session, selector: string, margin = 0): Promise<Picture> {
  const box = await session.run<{ x: number; y: number; width: number; height: number }>(
    `const el = document.querySelector(args[0]);
     el.scrollIntoView({ block: 'center' });
     await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
     const rect = el.getBoundingClientRect();
     const scale = window.devicePixelRatio;
     return { x: Math.round(rect.x * scale), y: Math.round(rect.y * scale), width: Math.round(rect.width * scale), height: Math.round(rect.height * scale) };`,
    selector,
  );
  const view = decodePng(await session.screenshot());
  const [top, left] = [box.y - margin, box.x - margin];
  return inset(view, { top, left, right: view.width - left - box.width - 2 * margin, bottom: view.height - top - box.height - 2 * margin });
}

// The box without its border and, on the right, without the drop-down chevron: the text on its
// background.
const TEXT_AREA = { top: 4, right: 36, bottom: 4, left: 4 };

/** The contrast of a list's text, measured again while the view may still be painting it. */
async function listContrast(session: Session, selector: string): Promise<ReturnType<typeof textContrast>> {
  let measured = textContrast(inset(await shoot(session, selector), TEXT_AREA));
  for (let attempt = 1; attempt < 5 && measured.ratio < 4.5; attempt += 1) {
    measured = textContrast(inset(await shoot(session, selector), TEXT_AREA));
  }
  return measured;
}

/** The `data-testid` of every drop-down list in the page, in page order. */
const listIds = (session: Session): Promise<string[]> =>
  session.execute(`return [...document.querySelectorAll('select')].map((s) => s.dataset.testid);`);

describe('drop-down lists in the desktop window', () => {
  let session: Session;
  beforeAll(async () => {
    session = await open(tempDir('form-controls'));
  });
  afterAll(async () => {
    await session?.end();
  });

  it.each(THEMES)('%s theme: the text of every list stands out from its box by at least 4.5 : 1', async (_name, theme) => {
    const seen: Record<string, ReturnType<typeof textContrast>> = {};

    // The standard form in V3: an asset's Type and a lorebook entry's Position.
    await load(session, returningUser(theme, false));
    await expand(session, 'assets-header', '[data-testid="asset-type"]');
    await expand(session, 'lorebook-header', '[data-testid="entry-position"]');
    const form = await listIds(session);
    expect(form).toEqual(['asset-type', 'entry-position']);
    for (const id of form) seen[id] = await listContrast(session, `[data-testid="${id}"]`);

    // JanitorAI mode, the bio builder: its Theme and a section's Reveal.
    await load(session, returningUser(theme, true));
    await session.run(`while (!document.querySelector('[data-testid="section-reveal-s1"]')) await new Promise((r) => setTimeout(r, 20));`);
    const builder = await listIds(session);
    expect(builder).toEqual(['bio-theme-select', 'section-reveal-s1']);
    for (const id of builder) seen[id] = await listContrast(session, `[data-testid="${id}"]`);

    for (const [id, measured] of Object.entries(seen)) {
      expect(measured.ratio, `${id}: ${measured.text} on ${measured.background}`).toBeGreaterThanOrEqual(4.5);
    }
  });
});

/**
 * Opens the views that hold the check boxes (the standard form with the settings panel, its Advanced
 * part and a lorebook entry open; then the bio builder in JanitorAI mode) and calls `visit` for
 * each box there, with its selector.
 */
async function visitCheckboxes(session: Session, theme: ThemeId, visit: (selector: string, id: string) => Promise<void>): Promise<void> {
  await load(session, returningUser(theme, false));
  await expand(session, 'lorebook-header', '[data-testid="entry-case-sensitive"]');
  await session.run(`while (!document.querySelector('[data-testid="editor-root"] header button')) await new Promise((r) => setTimeout(r, 20));
    [...document.querySelectorAll('button')].find((b) => b.textContent === 'Settings').click();`);
  await expand(session, 'advanced-toggle', '[data-testid="toggle-allow-other-formats"]');
  for (const id of [...FORM_CHECKBOXES.unticked, ...FORM_CHECKBOXES.ticked]) await visit(`[data-testid="${id}"]`, id);

  await load(session, returningUser(theme, true));
  await session.run(`while (!document.querySelector(args[0])) await new Promise((r) => setTimeout(r, 20));`, `[data-testid="${BUILDER_CHECKBOX}"]`);
  await visit(`[data-testid="${BUILDER_CHECKBOX}"]`, BUILDER_CHECKBOX);
}

describe('check boxes in the desktop window', () => {
  let session: Session;
  beforeAll(async () => {
    session = await open(tempDir('check-boxes'));
  });
  afterAll(async () => {
    await session?.end();
  });

  it.each(THEMES)('%s theme: an unticked box is the dark box Chromium draws, a ticked one shows its mark', async (_name, theme) => {
    const looks: Record<string, { look: CheckboxLook; ticked: boolean }> = {};
    await visitCheckboxes(session, theme, async (selector, id) => {
      const ticked = await session.execute<boolean>(`return document.querySelector(arguments[0]).checked;`, selector);
      looks[id] = { look: checkboxLook(await shoot(session, selector)), ticked };
    });
    expect(Object.entries(looks).filter(([, v]) => v.ticked).map(([id]) => id)).toEqual([...FORM_CHECKBOXES.ticked]);
    expectDarkCheckboxes(looks);
  });

  it.each(THEMES)('%s theme: a box focused from the keyboard shows a clear ring, and a box under the pointer changes', async (_name, theme) => {
    const states: Record<string, CheckboxStates> = {};
    await visitCheckboxes(session, theme, async (selector, id) => {
      const box = await session.find('css selector', selector);
      await session.movePointer();
      const rest = await shoot(session, selector, RING_MARGIN);
      // Onto the box with the keyboard: to the next element and back.
      await session.execute(`document.querySelector(arguments[0]).focus();`, selector);
      await session.pressKeys(TAB);
      await session.pressKeys(SHIFT, TAB);
      expect(await session.execute(`const el = document.querySelector(arguments[0]); return el === document.activeElement && el.matches(':focus-visible');`, selector)).toBe(true);
      const focused = await shoot(session, selector, RING_MARGIN);
      await session.execute(`document.activeElement.blur();`);
      await session.movePointer(box);
      const hovered = await shoot(session, selector, RING_MARGIN);
      await session.movePointer();
      states[id] = { rest, focused, hovered };
    });
    expectFocusRingAndHover(states);
  });
});

describe('date boxes in the desktop window', () => {
  let session: Session;
  beforeAll(async () => {
    session = await open(tempDir('date-boxes'));
  });
  afterAll(async () => {
    await session?.end();
  });

  it('an empty date box shows no date, and the date the user types shows readably', async () => {
    await load(session, returningUser('janitor', false));
    const empty = inset(await shoot(session, '[data-testid="creation-date"]'), { top: 3, right: 3, bottom: 3, left: 3 });

    // A date typed with the keyboard into the other box, part by part.
    await session.execute(`document.querySelector('[data-testid="modification-date"]').focus();`);
    const window = await waitForTitled(windowTitle);
    for (const [i, part] of ['01', '02', '2030', '03', '04'].entries()) {
      if (i > 0) await pressKey(window, 'Tab');
      else await pressKey(window, 'shift');
      await typeText(part);
    }
    expect(
      await session.run<string>(`for (let i = 0; ; i += 1) {
        const value = document.querySelector('[data-testid="modification-date"]').value;
        if (value === '2030-01-02T03:04' || i === 1500) return value;
        await new Promise((r) => setTimeout(r, 20));
      }`),
    ).toBe('2030-01-02T03:04');
    await session.execute(`document.activeElement.blur();`);
    const set = inset(await shoot(session, '[data-testid="modification-date"]'), { top: 3, right: 3, bottom: 3, left: 3 });

    const typed = textContrast(set);
    expect(typed.ratio, `${typed.text} on ${typed.background}`).toBeGreaterThanOrEqual(4.5);
    // The empty box draws at most its separators: far less than the same box holding a date.
    expect(inkPixels(empty)).toBeLessThan(inkPixels(set) / 3);
  });
});
