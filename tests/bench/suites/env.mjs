// What the machine itself costs, to read the other figures against: touching fresh memory (in a
// virtual machine that hands pages back to its host this can dominate everything that allocates),
// copying into memory already touched, and moving bytes into and out of a Blob.
/* global benchTime, benchRandomBytes, MiB */

import { defineBenchmark } from '../registry.mjs';

defineBenchmark({
  name: 'env.memory',
  description: 'fresh memory, warm copies and Blob round trips (20 MB)',
  async run({ page }) {
    return page.evaluate(async () => {
      const n = 20 * MiB;
      const source = benchRandomBytes(n);
      const warm = new Uint8Array(n);
      const blob = new Blob([source]);
      const rows = [];
      const time = async (name, fn) => {
        const t = await benchTime(fn);
        rows.push({ case: name, bytes: n, ms: t.medianMs });
      };
      await time('copy into touched memory', () => warm.set(source));
      await time('new Uint8Array + copy (fresh memory)', () => new Uint8Array(n).set(source));
      await time('Blob.arrayBuffer', () => blob.arrayBuffer());
      await time('new Blob from bytes', () => new Blob([source]));
      return rows;
    });
  },
});
