// The crop dialog inside the real editor page: it lies over everything, the pinned menu bar
// included, and takes the colours of the chosen theme.
import { describe, expect, it } from 'vitest';
import { DEFAULT_SETTINGS, SETTINGS_STORAGE_KEY } from '../../web/settings/settings';
import { useBrowser } from './harness';

const fx = useBrowser();

describe('crop dialog in the editor', () => {
  it.each([
    ['default', 'rgb(23, 23, 23)'],
    ['christmas', 'rgb(11, 26, 18)'],
    ['custom', 'rgb(0, 0, 0)'],
  ])('under the %s theme covers the pinned menu bar and has the deep background %s', async (theme, deep) => {
    const page = await fx.newPage();
    await page.setViewportSize({ width: 1280, height: 700 });
    await page.evaluate(
      ({ key, settings }) => localStorage.setItem(key, JSON.stringify(settings)),
      {
        key: SETTINGS_STORAGE_KEY,
        settings: { ...DEFAULT_SETTINGS, theme, stickyMenuBar: true, customBackground: '#000000' },
      },
    );
    await page.goto(fx.baseUrl() + '/');
    await page.getByTestId('sticky-menu-bar').waitFor();
    await page.getByTestId('crop-image-button').click();
    await page.locator('[data-testid="crop-apply"]:enabled').waitFor();
    const result = await page.evaluate(() => {
      const dialog = document.querySelector('[data-testid="crop-dialog"]')!;
      const bar = document.querySelector('[data-testid="sticky-menu-bar"]')!.getBoundingClientRect();
      const corners = [
        [bar.left + 5, bar.top + 5],
        [bar.right - 5, bar.top + bar.height / 2],
        [window.innerWidth / 2, 2],
      ].map(([x, y]) => dialog.contains(document.elementFromPoint(x, y)));
      const box = dialog.querySelector('[role="dialog"]')!;
      return { corners, deep: getComputedStyle(box).backgroundColor };
    });
    expect(result).toEqual({ corners: [true, true, true], deep });
  });
});
