// How long the tests wait, for every project and harness in one place. The machine running them
// may be loaded many times over (other builds, other test runs): a page load that takes a second
// on a quiet machine can take a minute there. Each limit only ends a wait for something that never
// comes, so it is set well above what a loaded machine needs, never tuned to a quiet one; and the
// limits nest, so that the innermost wait that gives up is the one whose message says what was
// missing: one wait < one test < one long test.

/**
 * One wait for one thing: an expect.poll, a playwright action or navigation (page.goto included),
 * an element the desktop window's WebDriver looks for, a window or file the desktop harness waits
 * for.
 */
export const WAIT_LIMIT_MS = 3 * 60_000;

/** One test, or one hook, of any project: room for several waits in a row. */
export const TEST_LIMIT_MS = 10 * 60_000;

/**
 * A test that walks through a long run of steps (a form filled field by field, seeded runs of
 * edits, local storage filled to its quota), given as the test's own limit.
 */
export const LONG_TEST_LIMIT_MS = 30 * 60_000;
