// The Vite dev server that serves the page's own modules to the browser tests. One server is
// started for the whole browser test run (global-setup.ts) and shared by every test file.
import { createServer, type Plugin, type ViteDevServer } from 'vite';
import { fileURLToPath } from 'node:url';

/** An empty page under the dev server's origin, for tests that import page modules directly. */
const blankPage: Plugin = {
  name: 'quorvel-test-blank-page',
  configureServer(server) {
    server.middlewares.use('/__blank', (_req, res) => {
      res.setHeader('Content-Type', 'text/html; charset=utf-8');
      res.end('<!doctype html><html><head><meta charset="utf-8"><title>test</title></head><body></body></html>');
    });
  },
};

export async function startDevServer(): Promise<ViteDevServer> {
  const server = await createServer({
    configFile: fileURLToPath(new URL('../../vite.config.ts', import.meta.url)),
    plugins: [blankPage],
    server: { port: 0, host: '127.0.0.1', strictPort: false, hmr: false, watch: null },
    // Dependencies are pre-bundled once, from a scan of every page a test opens: the editor and
    // the test pages beside these tests. Were a page to import one the scan had not seen, a fresh
    // clone's first run would bundle again in the middle of a test, and modules the open pages
    // still ask for would be refused as outdated. Test files that import page modules by address
    // load none beyond those pages'.
    optimizeDeps: { entries: ['index.html', '../tests/browser/fixtures/*.tsx'] },
    logLevel: 'error',
    clearScreen: false,
  });
  await server.listen();
  return server;
}

export function serverUrl(server: ViteDevServer): string {
  const address = server.httpServer?.address();
  if (!address || typeof address === 'string') throw new Error('dev server has no port');
  return `http://127.0.0.1:${address.port}`;
}
