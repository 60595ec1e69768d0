// A small W3C WebDriver client over fetch, enough to drive the desktop shell through
// WebKitWebDriver: start the driver, open a session on our own binary, run scripts, end it.
import { spawn, type ChildProcess } from 'node:child_process';
import { createServer } from 'node:net';
import { LONG_TEST_LIMIT_MS, WAIT_LIMIT_MS } from '../limits';

export async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address !== null ? address.port : 0;
      server.close(() => resolve(port));
    });
  });
}

const sleep = (ms: number): Promise<void> => new Promise((resolve) => setTimeout(resolve, ms));

// A script may run as long as any test may (the test's limit is what ends one that never ends);
// finding an element or loading the page is one wait.
const SCRIPT_TIMEOUT_MS = LONG_TEST_LIMIT_MS;
const ELEMENT_WAIT_MS = WAIT_LIMIT_MS;

interface WireAnswer {
  readonly value: unknown;
}

export class WebDriverError extends Error {
  constructor(
    readonly error: string,
    message: string,
  ) {
    super(`${error}: ${message}`);
  }
}

async function wire(base: string, method: string, path: string, body?: unknown): Promise<unknown> {
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json; charset=utf-8' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = (await response.json()) as WireAnswer;
  const value = answer.value as { error?: string; message?: string } | null;
  if (!response.ok || (value !== null && typeof value === 'object' && typeof value.error === 'string')) {
    throw new WebDriverError(value?.error ?? String(response.status), value?.message ?? '');
  }
  return answer.value;
}

export class Driver {
  private constructor(
    readonly url: string,
    private readonly process: ChildProcess,
  ) {}

  static async start(): Promise<Driver> {
    const port = await freePort();
    const child = spawn('WebKitWebDriver', [`--port=${port}`], { stdio: ['ignore', 'ignore', 'inherit'] });
    const url = `http://127.0.0.1:${port}`;
    for (let attempt = 0; attempt < 100; attempt += 1) {
      if (child.exitCode !== null) throw new Error(`WebKitWebDriver ended with ${child.exitCode}`);
      try {
        await wire(url, 'GET', '/status');
        return new Driver(url, child);
      } catch {
        await sleep(100);
      }
    }
    child.kill();
    throw new Error('WebKitWebDriver did not answer');
  }

  // Starts `binary` with `args` and opens a session on its web view. A loaded machine can take
  // many seconds to render the page or to open a native dialog, so the session waits for what it
  // needs instead of WebDriver's defaults (30 s for a script, no wait for an element): finding an
  // element waits until the page holds it, and a script may wait as long as its test allows.
  async session(binary: string, args: readonly string[]): Promise<Session> {
    const value = (await wire(this.url, 'POST', '/session', {
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': { binary, args: [...args] },
          timeouts: { script: SCRIPT_TIMEOUT_MS, implicit: ELEMENT_WAIT_MS, pageLoad: WAIT_LIMIT_MS },
        },
      },
    })) as { sessionId: string };
    return new Session(this.url, value.sessionId);
  }

  async stop(): Promise<void> {
    if (this.process.exitCode !== null) return;
    const ended = new Promise((resolve) => this.process.once('exit', resolve));
    this.process.kill();
    await ended;
  }
}

// The member name under which W3C WebDriver hands out element references.
const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';

export class Session {
  constructor(
    private readonly base: string,
    readonly id: string,
  ) {}

  private call(method: string, path: string, body?: unknown): Promise<unknown> {
    return wire(this.base, method, `/session/${this.id}${path}`, body);
  }

  // How long one script (execute, run) may take before the driver gives up on it; a session
  // starts with SCRIPT_TIMEOUT_MS.
  async setScriptTimeout(ms: number): Promise<void> {
    await this.call('POST', '/timeouts', { script: ms });
  }

  async url(): Promise<string> {
    return (await this.call('GET', '/url')) as string;
  }

  async navigate(url: string): Promise<void> {
    await this.call('POST', '/url', { url });
  }

  // Runs a function body in the page; `arguments` holds args.
  async execute<T>(script: string, ...args: unknown[]): Promise<T> {
    return (await this.call('POST', '/execute/sync', { script, args })) as T;
  }

  // Runs an async function body in the page and returns what it resolves to. Rejections come
  // back as { rejected: message } so tests can look at the error text.
  async run<T>(body: string, ...args: unknown[]): Promise<T> {
    const script = `const done = arguments[arguments.length - 1];
      (async (...args) => { ${body} })(...Array.prototype.slice.call(arguments, 0, -1))
        .then((value) => done({ value }), (error) => done({ rejected: typeof error === 'string' ? error : String(error) }));`;
    const result = (await this.call('POST', '/execute/async', { script, args })) as { value?: T; rejected?: string };
    if (result.rejected !== undefined) throw new PageRejection(result.rejected);
    return result.value as T;
  }

  // Finds one element by a W3C locator strategy and answers its reference; fails when none matches.
  async find(using: 'css selector' | 'xpath', value: string): Promise<string> {
    const found = (await this.call('POST', '/element', { using, value })) as Record<string, string>;
    const reference = found[ELEMENT_KEY];
    if (reference === undefined) throw new Error(`no element reference for ${value}`);
    return reference;
  }

  // Clicks the element the way a user would (scrolled into view, through the input pipeline).
  async click(element: string): Promise<void> {
    await this.call('POST', `/element/${element}/click`, {});
  }

  // Moves the pointer, as the user's mouse would, to the middle of the element, or to a place in the
  // view (x, y) when no element is given.
  async movePointer(element?: string, x = 0, y = 0): Promise<void> {
    const origin = element === undefined ? 'viewport' : { [ELEMENT_KEY]: element };
    const move = { type: 'pointerMove', duration: 0, origin, x, y };
    await this.call('POST', '/actions', { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [move] }] });
  }

  // Presses the keys one after another and lets them go in the opposite order (a chord such as
  // Shift+Tab), as WebDriver's key codes ("\uE004" is Tab, "\uE008" Shift).
  async pressKeys(...keys: string[]): Promise<void> {
    const actions = [...keys.map((value) => ({ type: 'keyDown', value })), ...keys.reverse().map((value) => ({ type: 'keyUp', value }))];
    await this.call('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
  }

  // Types text into the element; for a file input the text is the path of the file to pick.
  async sendKeys(element: string, text: string): Promise<void> {
    await this.call('POST', `/element/${element}/value`, { text });
  }

  // The element as the user sees it, scrolled into view: PNG bytes.
  async elementScreenshot(element: string): Promise<Buffer> {
    return Buffer.from((await this.call('GET', `/element/${element}/screenshot`)) as string, 'base64');
  }

  // The visible part of the page: PNG bytes.
  async screenshot(): Promise<Buffer> {
    return Buffer.from((await this.call('GET', '/screenshot')) as string, 'base64');
  }

  // Answers the reference of the element a page script returns (an async function body).
  async element(body: string, ...args: unknown[]): Promise<string> {
    const found = await this.run<Record<string, string> | null>(body, ...args);
    const reference = found?.[ELEMENT_KEY];
    if (reference === undefined) throw new Error('the script answered no element');
    return reference;
  }

  async end(): Promise<void> {
    try {
      await this.call('DELETE', '');
    } catch {
      // The program may already be gone.
    }
  }
}

export class PageRejection extends Error {}
