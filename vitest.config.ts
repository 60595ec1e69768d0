import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { availableParallelism } from 'node:os';
import { fileURLToPath } from 'node:url';
import { TEST_LIMIT_MS, WAIT_LIMIT_MS } from './tests/limits.ts';

const here = (p: string): string => fileURLToPath(new URL(p, import.meta.url));

// The projects run one after another (unit, browser, desktop), so that no two kinds of test load
// the machine at once. Each browser test file drives pages of the run's one Chromium against the
// run's one dev server, and each page brings renderer processes of its own: more files at once than
// half the cores only queue behind each other and stretch every wait. The desktop files start a web
// view each and run one at a time.
const browserFiles = Math.max(2, Math.floor(availableParallelism() / 2));

export default defineConfig({
  plugins: [react()],
  test: {
    // Every test waits for what it checks, within the limits of tests/limits.ts.
    expect: { poll: { timeout: WAIT_LIMIT_MS } },
    testTimeout: TEST_LIMIT_MS,
    hookTimeout: TEST_LIMIT_MS,
    projects: [
      {
        extends: true,
        test: {
          name: 'unit',
          environment: 'jsdom',
          include: ['web/**/*.test.{ts,tsx}'],
          setupFiles: [here('./tests/setup-unit.ts')],
          sequence: { groupOrder: 0 },
        },
      },
      {
        extends: true,
        test: {
          name: 'browser',
          environment: 'node',
          include: ['tests/browser/**/*.test.ts'],
          globalSetup: [here('./tests/browser/global-setup.ts')],
          maxWorkers: browserFiles,
          sequence: { groupOrder: 1 },
        },
      },
      {
        extends: true,
        test: {
          name: 'desktop',
          environment: 'node',
          include: ['tests/desktop/**/*.test.ts'],
          fileParallelism: false,
          sequence: { groupOrder: 2 },
        },
      },
    ],
  },
});
