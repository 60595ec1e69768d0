// The shared form walk in the desktop window through WebKitWebDriver: a V3 card typed into every
// section, "Export JSON" into a granted export folder, and the file on disk checked member by member.
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import {
  button,
  byTestId,
  chooseStandardV3,
  expectExportedCard,
  FORM_WALK_LIMIT_MS,
  fillCardForm,
  TYPED_DATES,
  type CardDates,
  type CardFormDriver,
  type Target,
} from '../cardFormScenario';
import { tempDir } from './shell';
import { useShellSessions } from './session';
import type { Session } from './webdriver';

const { open } = useShellSessions();

// WebDriver's key codes.
const ENTER = '\uE007';
const CONTROL = '\uE009';

/** A page expression for the target's element, or null. */
function elementOf(target: Target): string {
  return 'css' in target
    ? `document.querySelector(${JSON.stringify(target.css)})`
    : `document.evaluate(${JSON.stringify(target.xpath)}, document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue`;
}

function webDriverForm(session: Session): CardFormDriver {
  // Waits until the page shows the element, brings it to the middle of the window (where the
  // driver's own scrolling leaves an element, a click on it can be reported as intercepted), and
  // answers the driver's reference to it.
  const find = async (target: Target): Promise<string> => {
    await session.run(`
      for (;;) {
        const element = ${elementOf(target)};
        if (element) { element.scrollIntoView({ block: 'center' }); return; }
        await new Promise((r) => setTimeout(r, 20));
      }`);
    return 'css' in target ? session.find('css selector', target.css) : session.find('xpath', target.xpath);
  };
  return {
    click: async (target) => session.click(await find(target)),
    // Control+A selects what the box holds, so the typed text replaces it. Control is let go at
    // the end of the first call: WebKitWebDriver keeps it held across the release key (U+E000), so
    // in one call the text would be typed as shortcuts.
    type: async (target, text) => {
      const box = await find(target);
      await session.sendKeys(box, CONTROL + 'a');
      await session.sendKeys(box, text.replaceAll('\n', ENTER));
    },
    pressEnter: async (target) => session.sendKeys(await find(target), ENTER),
    choose: async (target, value) => {
      if (!('css' in target)) throw new Error('a select box is found by CSS');
      await session.click(await find({ css: `${target.css} option[value="${value}"]` }));
    },
    // WebKit's date-time box is a row of fields that takes the text as it shows it, a separator
    // moving to the next field. Under the "C" locale the shell runs in here the fields are
    // month/day/year and a 24-hour time (a 12-hour "PM" typed after it would be dropped).
    setDateTime: async (target, value) => {
      const [, year, month, day, time] = /^(\d{4})-(\d\d)-(\d\d)T(\d\d:\d\d)$/.exec(value) ?? [];
      if (time === undefined) throw new Error(`not a local date-time: ${value}`);
      await session.sendKeys(await find(target), `${month}/${day}/${year}, ${time}`);
    },
  };
}

/** The text of the element once `state` (an expression of `text`) holds. */
function waitForText(session: Session, target: Target, state = 'true'): Promise<string> {
  return session.run<string>(`
    for (;;) {
      const text = ${elementOf(target)}?.textContent ?? null;
      if (text !== null && (${state})) return text;
      await new Promise((r) => setTimeout(r, 20));
    }`);
}

describe('a V3 card typed through the form and exported as JSON in the desktop window', () => {
  const exportDir = tempDir('form-export');
  mkdirSync(exportDir, { recursive: true });
  let session: Session;

  beforeAll(async () => {
    // The one native dialog: the export folder pick.
    session = await open(tempDir('form'), [exportDir]);
  });
  afterAll(async () => {
    await session?.end();
  });

  it('writes the typed card into the export folder, member by member', async () => {
    const form = webDriverForm(session);
    await form.click(button('Settings'));
    await form.click(byTestId('export-folder-choose'));
    expect(await waitForText(session, byTestId('export-folder-path'))).toBe(exportDir);
    await form.click(button('Settings'));

    await chooseStandardV3(form);
    expect(await waitForText(session, byTestId('editing-layout'), `text === 'V3'`)).toBe('V3');
    await fillCardForm(form);

    await form.click(button('Export JSON'));
    expect(await waitForText(session, byTestId('status-message'), `text.startsWith('JSON exported')`)).toBe('JSON exported (V3)');
    const written = join(exportDir, 'Mira.json');
    expect(existsSync(written)).toBe(true);
    const dates = await session.execute<CardDates>(
      `return Object.fromEntries(Object.entries(arguments[0]).map(([k, v]) => [k, Math.floor(new Date(v).getTime() / 1000)]));`,
      TYPED_DATES,
    );
    expectExportedCard(readFileSync(written, 'utf8'), dates);
  }, FORM_WALK_LIMIT_MS);
});
