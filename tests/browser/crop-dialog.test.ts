// The crop dialog in Chromium, opened from the portrait panel: the output sizes of the presets,
// what a pan and a zoom do to the output pixels, transparency kept, the wheel, and "Apply Crop"
// while the zoom still eases.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { openPanel, reportedAlpha, reportedImage, reportKinds, waitForReports, type StartImage } from './fixtures/imagePanel';
import { useBrowser } from './harness';

const fx = useBrowser();

const RED = [255, 0, 0, 255];
const BLUE = [0, 0, 255, 255];
const GREEN = [0, 255, 0, 255];
const FILL = [0x1f, 0x29, 0x37, 255];
const CLEAR = [0, 0, 0, 0];

type Action = 'square' | 'zoom-in' | 'zoom-out' | 'drag-right-100' | 'drag-down-50';

/** Opens the crop dialog over the panel's portrait and waits until the image has loaded. */
async function openCrop(start: StartImage): Promise<Page> {
  const page = await openPanel(fx, start);
  await page.getByTestId('crop-image-button').click();
  await page.locator('[data-testid="crop-apply"]:enabled').waitFor();
  return page;
}

async function act(page: Page, action: Action): Promise<void> {
  if (action === 'square') return page.getByTestId('crop-preset-square').click();
  if (action === 'zoom-in' || action === 'zoom-out') return page.getByTestId(`crop-${action}`).click();
  const view = (await page.getByTestId('crop-view').boundingBox())!;
  const [dx, dy] = action === 'drag-right-100' ? [100, 0] : [0, 50];
  const x = view.x + 40;
  const y = view.y + 40;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + dx / 2, y + dy / 2);
  await page.mouse.move(x + dx, y + dy);
  await page.mouse.up();
}

/** Applies the crop and returns the reported output with the chosen pixels. */
async function apply(page: Page, points: readonly (readonly [number, number])[]) {
  const before = (await reportKinds(page)).length;
  await page.getByTestId('crop-apply').click();
  await waitForReports(page, before + 1);
  await page.getByTestId('crop-dialog').waitFor({ state: 'detached' });
  return reportedImage(page, -1, points);
}

describe('crop output', () => {
  it.each([
    ['Portrait', [], [400, 600], 192],
    ['Square', ['square'], [600, 600], 192],
  ] as const)('"%s" gives a PNG of its own size whatever the image size', async (_name, actions, size, boxWidth) => {
    const page = await openCrop({ pattern: [1000, 1500] });
    for (const a of actions) await act(page, a);
    const out = await apply(page, []);
    expect([out.type, out.width, out.height]).toEqual(['image/png', ...size]);
    expect(out.dataUrl.startsWith('data:image/png;base64,')).toBe(true);
    // The portrait is replaced by the crop and the box re-fits to it.
    await expect
      .poll(async () => (await page.getByTestId('card-image-preview').boundingBox())?.height)
      .toBe(size[0] === size[1] ? boxWidth : 288);
  });

  // An 800 x 600 image fits the portrait output at zoom 1: image x 200..600 is shown, so the red
  // half ends at output x 200; the green band covers the top 100 rows.
  it.each<[string, Action[], [number, number][], number[][]]>([
    ['as fitted', [], [[150, 300], [250, 300], [200, 50], [150, 150]], [RED, BLUE, GREEN, RED]],
    ['panned 100 px right', ['drag-right-100'], [[250, 300], [350, 300], [20, 50]], [RED, BLUE, GREEN]],
    ['panned 50 px down', ['drag-down-50'], [[150, 20], [150, 140], [150, 160]], [FILL, GREEN, RED]],
    // Zoom 0.8: the picture is 640 x 480, centred, so 60 rows of fill above and below.
    ['zoomed out one step', ['zoom-out'], [[200, 30], [200, 90], [200, 580], [150, 300]], [FILL, GREEN, FILL, RED]],
    // Zoom 1.2: 960 x 720 from y -60; the band now ends at row 60.
    ['zoomed in one step', ['zoom-in'], [[150, 50], [150, 70], [150, 300]], [GREEN, RED, RED]],
  ])('the output %s', async (_name, actions, points, pixels) => {
    const page = await openCrop({ pattern: [800, 600], band: 100 });
    for (const a of actions) await act(page, a);
    const out = await apply(page, points);
    expect(out.pixels).toEqual(pixels);
  });

  it.each<[string, Action[], [number, number][], number[][]]>([
    ['fitted', [], [[10, 10], [200, 300], [390, 590]], [CLEAR, CLEAR, CLEAR]],
    ['zoomed out', ['zoom-out'], [[200, 30], [200, 300], [200, 580]], [FILL, CLEAR, FILL]],
  ])('keeps a transparent portrait transparent when %s; only the uncovered part is filled', async (_n, actions, points, pixels) => {
    const page = await openCrop({ transparent: [800, 600] });
    for (const a of actions) await act(page, a);
    const out = await apply(page, points);
    expect(out.pixels).toEqual(pixels);
  });

  // Zoomed out three steps, a 333 x 517 picture is 200.2 x 310.8 output pixels at x 99.9, y 144.6:
  // every edge falls between pixels. The fill lies under those edge pixels, so an opaque portrait
  // leaves no half-clear seam, and a transparent one is clear on the 200 x 310 pixels it fully covers.
  it.each([
    ['an opaque portrait gives an opaque crop', { pattern: [333, 517] }, { opaque: 240000, clear: 0 }],
    ['a transparent portrait stays clear inside its edge', { transparent: [333, 517] }, { opaque: 178000, clear: 62000 }],
  ] as const)('at a fractional offset %s', async (_name, start, alpha) => {
    const page = await openCrop(start);
    for (let i = 0; i < 3; i++) await act(page, 'zoom-out');
    await expect.poll(() => page.getByTestId('crop-zoom-value').textContent()).toBe('60%');
    await apply(page, []);
    expect(await reportedAlpha(page, -1)).toEqual({ ...alpha, total: 400 * 600 });
  });

  it('"Apply Crop" while the zoom still eases uses the target zoom', async () => {
    const page = await openCrop({ pattern: [800, 600], band: 100 });
    // Both presses in one task: not a single display frame of easing has run.
    await page.evaluate(() => {
      const button = (id: string) => document.querySelector<HTMLButtonElement>(`[data-testid="${id}"]`)!;
      button('crop-zoom-in').click();
      button('crop-apply').click();
    });
    await waitForReports(page, 1);
    const out = await reportedImage(page, -1, [[150, 50], [150, 70]]);
    expect(out.pixels).toEqual([GREEN, RED]); // drawn at 1.2, not at the shown 1.0
  });
});

describe('crop view', () => {
  it('a wheel step over the view zooms by 10 % without scrolling the page behind', async () => {
    const page = await openCrop({ pattern: [800, 600] });
    await page.evaluate(() => {
      document.body.style.height = '4000px';
    });
    const value = page.getByTestId('crop-zoom-value');
    const view = (await page.getByTestId('crop-view').boundingBox())!;
    await page.mouse.move(view.x + view.width / 2, view.y + view.height / 2);
    await expect.poll(() => value.textContent()).toBe('100%');
    await page.mouse.wheel(0, 120);
    await expect.poll(() => value.textContent()).toBe('90%');
    await page.mouse.wheel(0, -120);
    await page.mouse.wheel(0, -120);
    await expect.poll(() => value.textContent()).toBe('110%');
    expect(await page.evaluate(() => window.scrollY)).toBe(0);
  });

  // Real touch input: two fingers around the view's centre, both moving in every step.
  it.each([
    ['apart', '200%', [20, 0], [40, 0]],
    ['together', '50%', [40, 0], [20, 0]],
    ['apart along a slant', '200%', [12, 16], [24, 32]],
    ['side by side without changing their distance', '100%', [20, 0], [20, 0]],
  ] as const)('a pinch with both fingers moving %s reads %s', async (_name, expected, from, to) => {
    const page = await openCrop({ pattern: [800, 600] });
    const view = (await page.getByTestId('crop-view').boundingBox())!;
    const [cx, cy] = [view.x + view.width / 2, view.y + view.height / 2];
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 2 });
    const fingers = (t: number, slide: number) => {
      const [dx, dy] = [from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t];
      return [
        { x: cx - dx + slide, y: cy - dy, id: 0 },
        { x: cx + dx + slide, y: cy + dy, id: 1 },
      ];
    };
    const slide = from[0] === to[0] ? 30 : 0;
    // The fingers' distance as the page receives it. A busy browser may merge or shift touch
    // events a little; the zoom must follow what the page was given.
    await page.evaluate(() => {
      const seen: number[] = [];
      (window as unknown as { __pinch: number[] }).__pinch = seen;
      const record = (e: TouchEvent): void => {
        if (e.touches.length !== 2) return;
        const [a, b] = [e.touches[0]!, e.touches[1]!];
        seen.push(Math.hypot(a.clientX - b.clientX, a.clientY - b.clientY));
      };
      window.addEventListener('touchstart', record, { capture: true });
      window.addEventListener('touchmove', record, { capture: true });
    });
    // Many small steps, as fingers give them: each builds on the zoom the one before set, so a
    // step that lands while the page is still drawing the last one must not lose anything.
    const STEPS = 20;
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: fingers(0, 0) });
    for (let step = 1; step <= STEPS; step += 1) {
      const t = step / STEPS;
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: fingers(t, slide * t) });
    }
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    const seen = await page.evaluate(() => (window as unknown as { __pinch: number[] }).__pinch);
    const received = `${Math.round((100 * seen.at(-1)!) / seen[0]!)}%`;
    // Within a few percent of the fingers' own path, and exactly what the page was given.
    expect(Math.abs(parseInt(received, 10) - parseInt(expected, 10))).toBeLessThanOrEqual(parseInt(expected, 10) / 20);
    await expect.poll(() => page.getByTestId('crop-zoom-value').textContent()).toBe(received);
  });

  it.each([
    ['Portrait', [], 200],
    ['Square', ['square'], 300],
  ] as const)('the %s view has the output proportions, 300 CSS pixels high', async (_name, actions, width) => {
    const page = await openCrop({ pattern: [800, 600] });
    for (const a of actions) await act(page, a);
    await expect
      .poll(async () => {
        const b = (await page.getByTestId('crop-canvas').boundingBox())!;
        return [Math.round(b.width), Math.round(b.height)];
      })
      .toEqual([width - 4, 296]);
  });
});

describe('crop dialog and the keyboard', () => {
  const focused = (page: Page): Promise<string | null> =>
    page.evaluate(() => {
      const active = document.activeElement;
      return active?.getAttribute('data-testid') ?? active?.getAttribute('role') ?? active?.tagName ?? null;
    });
  const RING = ['crop-preset-square', 'crop-preset-portrait', 'crop-zoom-out', 'crop-zoom-in', 'crop-cancel', 'crop-apply'];

  it.each([
    ['Tab', [...RING, RING[0]]],
    ['Shift+Tab', [...RING].reverse().concat(RING.at(-1)!)],
  ])('%s goes round the dialog\'s own controls from the dialog itself', async (key, expected) => {
    const page = await openCrop({ pattern: [800, 600] });
    expect(await focused(page)).toBe('dialog');
    const seen: (string | null)[] = [];
    for (const _ of expected) {
      await page.keyboard.press(key);
      seen.push(await focused(page));
    }
    expect(seen).toEqual(expected);
  });

  it('Escape and a click on the dimmed layer close nothing and Tab stays inside; Cancel gives focus back to the crop button', async () => {
    const page = await openCrop({ pattern: [800, 600] });
    await page.keyboard.press('Tab');
    await page.keyboard.press('Escape');
    expect(await focused(page)).toBe('crop-preset-square');
    await page.mouse.click(5, 5); // on the dimmed layer: focus falls to the page's body
    expect(await focused(page)).toBe('BODY');
    await page.keyboard.press('Shift+Tab');
    expect(await focused(page)).toBe('crop-apply');
    await page.keyboard.press('Escape');
    expect(await page.getByTestId('crop-dialog').isVisible()).toBe(true);
    expect(await reportKinds(page)).toEqual([]);
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Enter'); // on "Cancel"
    await page.getByTestId('crop-dialog').waitFor({ state: 'detached' });
    expect(await focused(page)).toBe('crop-image-button');
  });
});
