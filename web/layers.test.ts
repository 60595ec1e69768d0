// The page's folders import downwards only: the views' folders never reach into the editor root
// (app), the card files only into the model, and the model into nothing of ours. Test files may reach
// anywhere, so only the page's own modules are read.
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

const WEB = dirname(fileURLToPath(import.meta.url));

/** The page's own modules under `folder`, as paths relative to web/. */
function modules(folder: string): string[] {
  return readdirSync(join(WEB, folder), { recursive: true, encoding: 'utf8' })
    .filter((f) => /\.tsx?$/.test(f) && !/\.test\.tsx?$/.test(f))
    .map((f) => join(folder, f));
}

/** Each relative import of a module, as "module -> folder it reaches". */
function reaches(module: string): string[] {
  const text = readFileSync(join(WEB, module), 'utf8');
  const specifiers = [...text.matchAll(/(?:from|import)\s*\(?\s*'(\.[^']*)'/g)].map((m) => m[1]);
  return specifiers.map((s) => `${module} -> ${relative(WEB, resolve(WEB, dirname(module), s)).split(/[\\/]/)[0]}`);
}

/** Every folder but the editor root's. */
const BELOW_ROOT = ['model', 'cardfiles', 'editing', 'settings', 'bio', 'image', 'sections'];

describe('imports between the page folders', () => {
  it.each<[string, string[]]>([
    ['model', ['model']],
    ['cardfiles', ['model', 'cardfiles']],
    // Undo and redo, which every view's fields share, know only the card files' desktop check.
    ['editing', ['cardfiles', 'editing']],
    ...['image', 'bio', 'settings', 'sections'].map((folder): [string, string[]] => [folder, BELOW_ROOT]),
  ])('%s reaches only %j', (folder, allowed) => {
    const all = modules(folder).flatMap(reaches);
    expect(all.length).toBeGreaterThan(0);
    expect(all.filter((edge) => !allowed.includes(edge.split(' -> ')[1]))).toEqual([]);
  });
});
