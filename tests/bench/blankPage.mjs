// A Vite plugin that serves an empty page at /__blank, on the dev server and on the preview
// server alike: a page of the editor's origin where the benchmarks set up storage before the
// editor opens (an editor open there would save its own working state over what they store).

const BLANK_HTML = '<!doctype html><html><head><meta charset="utf-8"><title>bench</title></head><body></body></html>';

function serveBlank(server) {
  server.middlewares.use('/__blank', (_req, res) => {
    res.setHeader('Content-Type', 'text/html; charset=utf-8');
    res.end(BLANK_HTML);
  });
}

export const blankPage = {
  name: 'quorvel-bench-blank-page',
  configureServer: serveBlank,
  configurePreviewServer: serveBlank,
};
