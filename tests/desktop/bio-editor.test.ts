// The bio editor in the real shell: mounted in the character section of the window, a bio typed
// into its code box through the X keyboard, its preview frame showing it (exactly what parsing the
// whole bio gives), letters typed into the preview reaching the bio and changing nothing else of it,
// lines pasted (from xclip), Enter and Shift+Enter inside a table cell staying in that cell, keys
// typed into the code box after a preview edit kept as typed (the box follows the preview late),
// a click into the box right after a preview key putting the caret where it was clicked, and the
// template confirmation answered in the toolkit's own warning box.
import type { ChildProcess } from 'node:child_process';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { codeBoxCharRect } from '../browser/editorPage';
import { clickAt, pressKey, sleep, startOwner, tempDir, typeText, waitForTitled, windowTitle } from './shell';
import { useShellSessions } from './session';
import { CELL_EDIT_START, CELL_EDITS, undoneTo, withCell } from '../../web/bio/cellEdits.fixtures';
import type { PreviewKey } from '../../web/bio/previewEdits.fixtures';
import type { Session } from './webdriver';

const { open } = useShellSessions();

describe('the bio editor in the desktop window', () => {
  let session: Session;
  beforeAll(async () => {
    session = await open(tempDir('bio'));
  });
  afterAll(async () => {
    await session?.end();
  });

  const bio = (): Promise<string> =>
    session.execute(`return document.querySelector('[data-testid="bio-input"]').value;`);
  // Polls the page until the script's condition holds; answers the script's last value.
  const until = <T>(expression: string, condition: string): Promise<T> =>
    session.run<T>(
      `for (;;) {
         const value = ${expression};
         if (${condition}) return value;
         await new Promise((r) => setTimeout(r, 20));
       }`,
    );
  const previewBody = `document.querySelector('[data-testid="bio-preview"]')?.contentDocument?.body?.innerHTML ?? null`;
  // The bio, and whether the frame's body is, as a tree, a whole parse of it (names, namespaces,
  // attributes in order, text, template content: equal markup may stand for other trees). Text
  // nodes side by side are one text, as a parse makes them.
  const state = `(() => {
    const tree = (node) => {
      const out = [];
      for (const n of node.childNodes) {
        if (n.nodeType === 3) {
          if (out.length && out[out.length - 1][0] === '#text') out[out.length - 1][1] += n.data;
          else if (n.data !== '') out.push(['#text', n.data]);
        } else {
          out.push(n.nodeType === 8 ? ['#comment', n.data] :
            [n.namespaceURI, n.localName, Array.from(n.attributes, (a) => [a.namespaceURI, a.name, a.value]), tree(n),
             n.localName === 'template' ? tree(n.content) : null]);
        }
      }
      return out;
    };
    const bio = document.querySelector('[data-testid="bio-input"]').value;
    const holder = document.implementation.createHTMLDocument('').createElement('body');
    holder.innerHTML = bio;
    const body = document.querySelector('[data-testid="bio-preview"]').contentDocument.body;
    return { bio, same: JSON.stringify(tree(body)) === JSON.stringify(tree(holder)) };
  })()`;
  type State = { bio: string; same: boolean };
  /** Gives the bio as a paste into the code box would: the box's own value setter, then an input event. */
  const setBio = (text: string): Promise<unknown> =>
    session.execute(
      `const box = document.querySelector('[data-testid="bio-input"]');
       Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(box, arguments[0]);
       box.dispatchEvent(new Event('input', { bubbles: true }));`,
      text,
    );
  /** Focuses the preview and puts the caret at the start or the end of what the selector finds there. */
  const caretIn = async (selector: string, end: boolean): Promise<void> => {
    await session.click(await session.find('css selector', '[data-testid="bio-preview"]'));
    await session.execute(
      `const doc = document.querySelector('[data-testid="bio-preview"]').contentDocument;
       const range = doc.createRange();
       range.selectNodeContents(doc.querySelector(arguments[0]));
       range.collapse(!arguments[1]);
       doc.getSelection().removeAllRanges();
       doc.getSelection().addRange(range);`,
      selector,
      end,
    );
  };

  it('takes a typed bio and shows it in the preview', async () => {
    await until(`document.querySelector('[data-testid="bio-input"]')`, 'value !== null');
    await session.click(await session.find('css selector', '[data-testid="bio-input"]'));
    await pressKey(await waitForTitled(windowTitle), 'End');
    await typeText('<p>Hi there</p>');
    expect(await until<string>(previewBody, "value === '<p>Hi there</p>'")).toBe('<p>Hi there</p>');
    expect(await bio()).toBe('<p>Hi there</p>');
    expect(
      await session.execute(`return document.querySelector('[data-testid="bio-preview"]').getAttribute('sandbox');`),
    ).toBe('allow-same-origin');
  });

  it('asks in the native warning box before a template replaces the bio', async () => {
    await session.click(await session.find('css selector', '[data-testid="insert-template-button"]'));
    await session.click(await session.find('css selector', '[data-testid="insert-starter-template"]'));
    // Escape is no: the bio stays and the menu stays open.
    await pressKey(await waitForTitled('Quorvel'), 'Escape');
    await until(`document.querySelector('[data-testid="insert-starter-template"]')`, 'value !== null');
    expect(await bio()).toBe('<p>Hi there</p>');

    await session.click(await session.find('css selector', '[data-testid="insert-starter-template"]'));
    // Return takes the box's default button, OK: the starter replaces the bio everywhere.
    await pressKey(await waitForTitled('Quorvel'), 'Return');
    expect(await until<string>(`document.querySelector('[data-testid="bio-input"]').value`, "value.includes('Hook line')")).toMatch(
      /made with QUORVEL<\/p>$/,
    );
    expect(await until<string>(previewBody, "value !== null && value.includes('Hook line')")).toContain('Gallery');
    expect(await session.execute(`return document.querySelector('[data-testid="bio-templates-menu"]');`)).toBeNull();
  });

  it("runs none of the bio's script in the preview", async () => {
    const hostile = [
      '<p id="shown">shown</p>',
      '<script>parent.__ran.push("script")</script>',
      '<img src="data:," onerror="parent.__ran.push(\'onerror\')">',
      '<a id="js" href="javascript:parent.__ran.push(\'link\')">go</a>',
      '<iframe srcdoc="<script>parent.parent.__ran.push(\'srcdoc\')</script>"></iframe>',
    ].join('\n');
    // Here the frame's sandbox and the page's policy (inline script only by hash) both stand in
    // the way. As a paste would: the box's own value setter, then an input event.
    await session.execute(
      `window.__ran = [];
       const box = document.querySelector('[data-testid="bio-input"]');
       Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(box, arguments[0]);
       box.dispatchEvent(new Event('input', { bubbles: true }));`,
      hostile,
    );
    await until(previewBody, "value !== null && value.includes('id=\"shown\"')");
    await session.execute(`document.querySelector('[data-testid="bio-preview"]').contentDocument.getElementById('js').click();`);
    await session.run(`await new Promise((r) => setTimeout(r, 300));`);
    expect(await session.execute(`return window.__ran;`)).toEqual([]);
    expect(await bio()).toBe(hostile);
  });

  it('serves a policy under which frames ask for images from the approved-media origin only', async () => {
    const approved = 'https://ella.janitorai.com/media-approved/portrait.png';
    const other = 'https://images.example.org/portrait.png';
    // WebKit reports no violation inside a frame that may run no script, so the probe is a frame
    // made like the preview (a srcdoc document under the page's policy) that keeps its events.
    const refused = await session.run<string[]>(
      `const [approved, other] = args;
       const refused = [];
       const frame = document.createElement('iframe');
       frame.srcdoc = '<p>probe</p>';
       document.body.append(frame);
       await new Promise((r) => (frame.onload = r));
       frame.contentDocument.addEventListener('securitypolicyviolation', (e) => refused.push(e.blockedURI));
       for (const src of [approved, other]) {
         const img = frame.contentDocument.createElement('img');
         img.src = src;
         frame.contentDocument.body.append(img);
       }
       // Time for a refusal of the approved image to show, had there been one.
       await new Promise((r) => setTimeout(r, 500));
       frame.remove();
       return refused;`,
      approved,
      other,
    );
    expect(refused).toEqual([other]);
  });

  it('shows exactly the whole parse of the bio in a frame built by switching views, and after typing', async () => {
    // The preview's body beside the bio parsed whole as a body's content.
    const shown = `(() => {
      const holder = document.implementation.createHTMLDocument('').createElement('body');
      holder.innerHTML = document.querySelector('[data-testid="bio-input"]').value;
      return { body: ${previewBody}, parse: holder.innerHTML };
    })()`;
    await session.click(await session.find('css selector', '[data-testid="view-html"]'));
    // A bio whose open xmp would take in whatever the frame's document put after it.
    await session.execute(
      `const box = document.querySelector('[data-testid="bio-input"]');
       Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(box, arguments[0]);
       box.dispatchEvent(new Event('input', { bubbles: true }));`,
      '<p>a</p><xmp>code',
    );
    await session.click(await session.find('css selector', '[data-testid="view-both"]'));
    await until(`document.querySelector('[data-testid="bio-preview"]')?.contentDocument?.body?.isContentEditable`, 'value === true');
    expect(await session.execute(`return ${shown};`)).toEqual({
      body: '<p>a</p><xmp>code</xmp>',
      parse: '<p>a</p><xmp>code</xmp>',
    });

    // A template typed before it: its content shows as it is typed.
    await session.click(await session.find('css selector', '[data-testid="bio-input"]'));
    await pressKey(await waitForTitled(windowTitle), 'ctrl+Home');
    await typeText('<template>c</template>');
    await until(shown, "value.parse.startsWith('<template>c</template>') && value.body === value.parse");
    expect(await session.execute(`return ${shown};`)).toEqual({
      body: '<template>c</template><p>a</p><xmp>code</xmp>',
      parse: '<template>c</template><p>a</p><xmp>code</xmp>',
    });
  });

  it.each<[name: string, start: string, enterAt: string | null]>([
    ['a pre whose text starts with line feeds', '<p>edit</p>\n<pre>\n\n\nx</pre>', null],
    ['a plaintext', '<p>edit</p>\n<plaintext>ab', null],
    ['a line break Enter put into an xmp', '<p>edit</p><xmp>ab</xmp><p>end</p>', 'xmp'],
    ['carriage returns in text, an attribute, a pre and a textarea', '<p>edit</p><p title="t&#13;u">cr&#13;in text</p><pre>&#13;x</pre><textarea>&#13;t</textarea>', null],
  ])('keeps the rest of a bio with %s as it was through letters typed in the preview', async (_name, start, enterAt) => {
    await setBio(start);
    await until(`(${previewBody})?.startsWith("<p>edit</p>")`, "value === true");
    const caretAtEnd = (selector: string): Promise<void> => caretIn(selector, true);
    let written = start;
    if (enterAt) {
      await caretAtEnd(enterAt);
      await pressKey(await waitForTitled(windowTitle), 'Return');
      written = (await until<State>(state, `value.bio !== ${JSON.stringify(start)} && value.same`)).bio;
    }
    for (let typed = 1; typed <= 3; typed++) {
      await caretAtEnd('p');
      await typeText('a');
      const want = written.replace('<p>edit', `<p>edit${'a'.repeat(typed)}`);
      expect(await until<State>(state, `value.bio === ${JSON.stringify(want)}`)).toEqual({ bio: want, same: true });
    }
  });

  it.each<[name: string, start: string, at: string, keys: readonly string[], first: string, typed: (t: string) => string]>([
    ['after a link, where the next text starts', '<p><a href="#x">link</a> more</p>', 'p', ['Right', 'Right', 'Right', 'Right'], '<p><a href="#x">link</a> more</p>', (t) => `<p><a href="#x">link</a>${t} more</p>`],
    [
      'after a line break in a paragraph that keeps white space',
      '<p style="white-space:pre-wrap">first line</p><p>other</p>',
      'p',
      ['End', 'shift+Return'],
      '<p style="white-space:pre-wrap">first line\n\n</p><p>other</p>',
      (t) => `<p style="white-space:pre-wrap">first line\n${t}</p><p>other</p>`,
    ],
    ['after a line break in a listing', '<listing>first line</listing><p>other</p>', 'listing', ['End', 'shift+Return'], '<listing>first line\n\n</listing><p>other</p>', (t) => `<listing>first line\n${t}</listing><p>other</p>`],
  ])('types each letter where the caret is in the preview %s', async (_name, start, at, keys, first, typed) => {
    await setBio(start);
    await until(state, `value.bio === ${JSON.stringify(start)} && value.same`);
    await caretIn(at, false);
    const window = await waitForTitled(windowTitle);
    for (const key of keys) await pressKey(window, key);
    // Each step waits for the bio to take the keys (or to be what they give), then compares.
    let before = start;
    for (const [want, keys] of [[first, []], ...['a', 'ab', 'abc'].map((t) => [typed(t), [t.at(-1)!]] as const)] as const) {
      for (const key of keys) await typeText(key);
      const now = await until<State>(state, `value.bio === ${JSON.stringify(want)} || value.bio !== ${JSON.stringify(before)}`);
      expect(now).toEqual({ bio: want, same: true });
      before = want;
    }
  });

  const storedBio = `JSON.parse(localStorage.getItem('character-card-editor-state') ?? 'null')?.cardData?.personality ?? null`;

  describe('the code box that follows preview edits late', () => {
    const input = `document.querySelector('[data-testid="bio-input"]')`;
    const box = (): Promise<{ value: string; caret: number }> =>
      session.execute(`const box = document.querySelector('[data-testid="bio-input"]'); return { value: box.value, caret: box.selectionStart };`);
    /** The box takes the focus, its caret at `at`. */
    const caretInBox = async (at: number): Promise<void> => {
      await session.click(await session.find('css selector', '[data-testid="bio-input"]'));
      await session.execute(`document.querySelector('[data-testid="bio-input"]').setSelectionRange(arguments[0], arguments[0]);`, at);
    };
    /** X keys a person types: a letter, or a key name in braces; 100 ms apart. */
    const keys = async (list: readonly string[]): Promise<void> => {
      for (const [i, key] of list.entries()) {
        if (i > 0) await sleep(100);
        if (key.startsWith('{')) await pressKey(await waitForTitled(windowTitle), key.slice(1, -1));
        else await typeText(key);
      }
    };
    /** The box, the preview and the card come to hold `want` (the auto-save follows a moment later). */
    const expectEverywhere = async (want: string, lastKey: string): Promise<void> => {
      await expect.poll(() => session.execute(`return ${storedBio};`), { message: `the stored card after ${lastKey}` }).toBe(want);
      expect(await until<State>(state, `value.same`)).toEqual({ bio: want, same: true });
    };

    it.each([['{BackSpace}'], ['{ctrl+z}']])('keeps a key typed in the box after a preview edit, deleted back with %s', async (back) => {
      const start = '<p>hello</p><p>tail</p>';
      await setBio(start);
      await until(state, `value.bio === ${JSON.stringify(start)} && value.same`);
      await caretIn('p', true);
      await typeText('A');
      const edited = '<p>helloA</p><p>tail</p>';
      await until(`document.querySelector('[data-testid="bio-input"]').value`, `value === ${JSON.stringify(edited)}`);
      await caretInBox(edited.indexOf('</p>'));
      await keys(['x', back, 'y']);
      const want = '<p>helloAy</p><p>tail</p>';
      expect(await box()).toEqual({ value: want, caret: want.indexOf('</p>') });
      await expectEverywhere(want, 'y');
      expect(await box()).toEqual({ value: want, caret: want.indexOf('</p>') });
    });

    it('selects the next link in the bio as it is, right after a preview key', async () => {
      const start = '<p>hello</p><a href="https://janitorai.com/a">L</a>';
      await setBio(start);
      await until(state, `value.bio === ${JSON.stringify(start)} && value.same`);
      await caretIn('p', true);
      await typeText('A');
      await session.click(await session.find('css selector', '[data-testid="link-next"]'));
      await typeText('Z');
      // The X key reaches the page a moment after xdotool has sent it.
      await until(`${input}.value`, `value.includes('Z')`);
      const want = '<p>helloA</p><a href="Z">L</a>';
      expect(await box()).toEqual({ value: want, caret: want.indexOf('Z') + 1 });
      await expectEverywhere(want, 'Z');
    });

    const start = '<p>hello</p><p>tail</p>';
    /** Between the a and the i of "tail", and between the e and the first l of "hello". */
    const inTail = start.indexOf('tail') + 2;
    const inHello = start.indexOf('hello') + 2;
    /** How many times a scenario may be run to click while the box still shows the older text. */
    const TRIES = 12;

    /**
     * Runs `scenario` on the bio `start` until its first press of the pointer on the box comes
     * while the box still shows `start` (on a loaded machine the box may follow the preview's key
     * first; the click then lands in the newer text and tells nothing).
     */
    const pressedOnOlder = async (scenario: () => Promise<void>): Promise<void> => {
      for (let tries = 1; ; tries++) {
        await setBio(start);
        await until(state, `value.bio === ${JSON.stringify(start)} && value.same`);
        await session.execute(
          `const box = ${input};
           delete box.dataset.pressedOn;
           box.addEventListener('mousedown', () => { box.dataset.pressedOn = box.value; }, { capture: true, once: true });`,
        );
        await scenario();
        if ((await session.execute(`return ${input}.dataset.pressedOn ?? null;`)) === start) return;
        if (tries === TRIES) throw new Error(`the box followed the preview before the click, ${TRIES} times`);
      }
    };

    it.each<[name: string, preview: string, previewKey: string, at: number, want: string]>([
      ['a letter before the click', 'p', 'A', inTail, '<p>helloA</p><p>taQil</p>'],
      ['Enter before the click', 'p', '{Return}', inTail, '<p>hello</p><p><br></p><p>taQil</p>'],
      ['Backspace before the click', 'p', '{BackSpace}', inTail, '<p>hell</p><p>taQil</p>'],
      ['a letter after the click', 'p:last-child', 'B', inHello, '<p>heQllo</p><p>tailB</p>'],
      ['Enter after the click', 'p:last-child', '{Return}', inHello, '<p>heQllo</p><p>tail</p><p><br></p>'],
      ['Backspace after the click', 'p:last-child', '{BackSpace}', inHello, '<p>heQllo</p><p>tai</p>'],
    ])('puts the caret where a click right after a preview key put it in the older text: %s', async (_name, preview, previewKey, at, want) => {
      await pressedOnOlder(async () => {
        // Taken before the preview edit: the box shows this text until it follows the edit.
        const char = await session.execute<{ x: number; y: number; height: number }>(
          `return (${codeBoxCharRect.toString()})(arguments[0]);`,
          at,
        );
        await caretIn(preview, true);
        const window = await waitForTitled(windowTitle);
        await keys([previewKey]);
        await clickAt(window, char.x + 1, char.y + char.height / 2);
        await typeText('Q');
      });
      await expectEverywhere(want, 'Q');
      expect(await box()).toEqual({ value: want, caret: want.indexOf('Q') + 1 });
    });
  });

  describe('an edit inside a table cell of the preview', () => {
    /** xclip, while it owns the clipboard with the text a step pastes. */
    const owners = new Set<ChildProcess>();
    afterEach(() => {
      for (const owner of owners) owner.kill();
      owners.clear();
    });
    /** The X names of the keys the steps press. */
    const X_KEYS: Readonly<Record<string, string>> = { Enter: 'Return', 'Shift+Enter': 'shift+Return' };

    /** A key of a step: letters typed, an X key, or plain text put on the clipboard by xclip and pasted with Ctrl+V. */
    async function press(key: PreviewKey): Promise<void> {
      if ('type' in key) {
        await typeText(key.type);
        return;
      }
      if ('paste' in key) await startOwner(owners, 'xclip', ['-quiet', '-selection', 'clipboard'], 'Waiting for selection requests', key.paste);
      await pressKey(await waitForTitled(windowTitle), 'press' in key ? X_KEYS[key.press]! : 'ctrl+v');
    }

    it.each(CELL_EDITS)('%s keeps the table as the user had it', async (_name, [text, offset], steps) => {
      await setBio(CELL_EDIT_START);
      await until(state, `value.bio === ${JSON.stringify(CELL_EDIT_START)} && value.same`);
      await session.click(await session.find('css selector', '[data-testid="bio-preview"]'));
      await session.execute(
        `const doc = document.querySelector('[data-testid="bio-preview"]').contentDocument;
         const walker = doc.createTreeWalker(doc.body, NodeFilter.SHOW_TEXT);
         let node = walker.nextNode();
         while (node && node.data !== arguments[0]) node = walker.nextNode();
         doc.getSelection().collapse(node, arguments[1]);`,
        text,
        offset,
      );
      // The bio, the frame and the stored card follow each step.
      let before = CELL_EDIT_START;
      for (const [keys, cell] of steps) {
        for (const key of keys) await press(key);
        const want = withCell(cell);
        expect(await until<State>(state, `value.bio === ${JSON.stringify(want)} || (value.bio !== ${JSON.stringify(before)} && value.same)`)).toEqual({ bio: want, same: true });
        await expect.poll(() => session.execute(`return ${storedBio};`)).toBe(want);
        before = want;
      }
      // Ctrl+Z (of the last paste, or of the keys typed after one) moves nothing outside the cell
      // either: the row keeps its two cells, the first one its text.
      await session.execute(
        `if (window.__undos === undefined) {
           window.__undos = 0;
           window.addEventListener('quorvel-undo', () => { window.__undos += 1; });
         }
         window.__undosBefore = window.__undos;`,
      );
      await pressKey(await waitForTitled(windowTitle), 'ctrl+z');
      await until('window.__undos', 'value === window.__undosBefore + 1');
      // The page takes the step before this listener hears of it; its write reaches the card later.
      const undone = undoneTo(steps);
      expect(await until<State>(state, `value.bio === ${JSON.stringify(undone)} || value.same`)).toEqual({ bio: undone, same: true });
      await expect.poll(() => session.execute(`return ${storedBio};`)).toBe(undone);
    });
  });

  it('opens and closes a disclosure in the preview without changing the bio', async () => {
    const start = '<details class="a"><summary>More</summary><p>hidden</p></details><p>edit</p>';
    await setBio(start);
    await until(state, `value.bio === ${JSON.stringify(start)} && value.same`);
    const open = `document.querySelector('[data-testid="bio-preview"]').contentDocument.querySelector('details').open`;
    const clickSummary = (): Promise<unknown> =>
      session.run(
        `const frame = document.querySelector('[data-testid="bio-preview"]');
         const box = frame.contentDocument.querySelector('summary').getBoundingClientRect();
         const at = frame.getBoundingClientRect();
         return [at.left + box.left + 10, at.top + box.top + box.height / 2];`,
      );
    for (const want of [true, false, true]) {
      // A real click of the X pointer on the summary.
      const [x, y] = (await clickSummary()) as [number, number];
      await clickAt(await waitForTitled(windowTitle), x, y);
      await until(open, `value === ${want}`);
      await session.run(`await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 300))));`);
      expect(await bio()).toBe(start);
    }
    await caretIn('details p', true);
    await typeText('x');
    const want = start.replace('hidden</p>', 'hiddenx</p>');
    expect(await until<string>(`document.querySelector('[data-testid="bio-input"]').value`, `value !== ${JSON.stringify(start)}`)).toBe(want);
    expect(await session.execute(`return ${open};`)).toBe(true);
  });
});
