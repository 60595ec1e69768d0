// The save bridge client in a real engine: the browser road loads no command bindings and uses the
// browser's own confirmation box; the desktop road, against a stand-in bridge, loads the bindings on
// demand and sends file bytes as raw bytes.
import { describe, expect, it } from 'vitest';
import { useBrowser } from './harness';

type SaveModule = typeof import('../../web/cardfiles/save');

declare global {
  interface Window {
    importSave?: () => Promise<SaveModule>;
    __calls?: { command: string; payload: unknown; bodyType: string; headers: unknown }[];
  }
}

function bindingRequests(names: readonly string[]): string[] {
  return names.filter((name) => /\/cardfiles\/bridge\/(dialog|fs|path)\.ts/.test(name));
}

describe('save bridge in Chromium', () => {
  const fx = useBrowser();

  // Vitest rewrites `import()` inside test functions, so the page gets its own import.
  async function openPage() {
    const page = await fx.newPage();
    await page.evaluate("window.importSave = () => import('/cardfiles/save.ts')");
    return page;
  }

  it('in a browser saves nothing, confirms with the browser box and loads no bindings', async () => {
    const page = await openPage();
    const answers = [true, false];
    page.on('dialog', (dialog) => {
      const yes = answers.shift();
      void (yes ? dialog.accept() : dialog.dismiss());
    });
    const result = await page.evaluate(async () => {
      const m = await window.importSave!();
      return {
        desktop: m.isDesktop(),
        save: await m.saveExport(new Blob(['x']), 'Card.png', [{ name: 'PNG image', extensions: ['png'] }], '/out'),
        folder: await m.chooseExportFolder(),
        first: await m.confirmAction('Replace the card?'),
        second: await m.confirmAction('Replace the card?'),
        resources: performance.getEntriesByType('resource').map((e) => e.name),
      };
    });
    expect(result).toMatchObject({ desktop: false, save: 'web', folder: null, first: true, second: false });
    expect(bindingRequests(result.resources)).toEqual([]);
  });

  it('in the desktop build writes raw bytes into the export folder under a free name', async () => {
    const page = await openPage();
    const result = await page.evaluate(async () => {
      const existing = new Set(['/out/Card.png']);
      window.__calls = [];
      const bridge = {
        invoke(command: string, payload?: unknown, headers?: Record<string, string>) {
          const bytes = payload instanceof Uint8Array ? Array.from(payload) : payload;
          window.__calls?.push({
            command,
            payload: bytes,
            bodyType: payload?.constructor?.name ?? typeof payload,
            headers,
          });
          if (command === 'plugin:path|join') return Promise.resolve((payload as { paths: string[] }).paths.join('/'));
          if (command === 'plugin:fs|exists') return Promise.resolve(existing.has((payload as { path: string }).path));
          if (command === 'plugin:fs|write_file') return Promise.resolve(null);
          return Promise.reject(`Command ${command} not allowed by ACL`);
        },
      };
      Object.defineProperty(window, '__QUORVEL_DESKTOP__', { value: true });
      Object.defineProperty(window, '__QUORVEL_BRIDGE__', { value: Object.freeze(bridge) });

      const m = await window.importSave!();
      const png = new Blob([new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 255])], {
        type: 'image/png',
      });
      const outcome = await m.saveExport(png, 'Card', [{ name: 'PNG image', extensions: ['png'] }], '/out');
      const stamp = m.dateStamp();
      return {
        outcome,
        stamp,
        calls: window.__calls,
        resources: performance.getEntriesByType('resource').map((e) => e.name),
      };
    });

    expect(result.outcome).toBe('saved');
    const write = result.calls?.find((c) => c.command === 'plugin:fs|write_file');
    expect(write).toEqual({
      command: 'plugin:fs|write_file',
      payload: [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 255],
      bodyType: 'Uint8Array',
      headers: { path: encodeURIComponent(`/out/Card ${result.stamp}.png`), options: '{}' },
    });
    const loaded = bindingRequests(result.resources).map((name) => name.replace(/^.*\/bridge\//, ''));
    expect(loaded.sort()).toEqual(['fs.ts', 'path.ts']);
  });
});
