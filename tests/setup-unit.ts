import '@testing-library/jest-dom/vitest';
import { afterEach, beforeAll } from 'vitest';
import { cleanup, configure } from '@testing-library/react';
import { lazyViewsLoaded } from '../web/settings/lazyView';
import { WAIT_LIMIT_MS } from './limits';

// waitFor and findBy* wait as long as any other wait of the tests (their own default is a second).
configure({ asyncUtilTimeout: WAIT_LIMIT_MS });

// The views kept out of the page's first script are at hand before the tests, as they are once
// the page has idled after start-up; web/settings/lazyView.test.tsx covers opening one earlier.
beforeAll(() => lazyViewsLoaded());

afterEach(() => {
  cleanup();
  localStorage.clear();
});
