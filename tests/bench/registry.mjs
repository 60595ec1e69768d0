// The benchmark registry: each suite file in ./suites registers named benchmarks here, and
// run.mjs runs the ones asked for in a Chromium page served by a Vite dev server.
//
// A benchmark is { name, description, run }. `run(ctx)` receives
//   ctx.page   a playwright Page at a blank page of the dev server; page modules load with
//              `await import('/cardfiles/crc32.ts')` inside `page.evaluate`, and the page has a
//              timer `window.benchTime(fn, options?)` (see run.mjs) that returns
//              { runs, medianMs, bestMs } for an async or sync function;
//   ctx.log    a function for progress lines;
// and returns rows: { case, bytes, ms, aimMBps? } (bytes processed per run, median ms per run).

const registry = new Map();

export function defineBenchmark(benchmark) {
  const { name, description, run } = benchmark;
  if (typeof name !== 'string' || !name) throw new Error('a benchmark needs a name');
  if (typeof run !== 'function') throw new Error(`benchmark ${name} needs a run function`);
  if (registry.has(name)) throw new Error(`benchmark ${name} is defined twice`);
  registry.set(name, { name, description: description ?? '', run });
}

export function listBenchmarks() {
  return [...registry.values()];
}
