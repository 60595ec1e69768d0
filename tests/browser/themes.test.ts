// Theme colours as Chromium computes them: elements carrying the hook classes inside a marked
// root, measured with getComputedStyle and reduced to 8-bit sRGB through a canvas.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { useBrowser } from './harness';
import { importInPage } from './fixtures/pageModules';

type ThemeId = 'default' | 'janitor' | 'christmas' | 'custom';
interface ThemeChoice {
  readonly theme: ThemeId;
  readonly customAccent: string;
  readonly customBackground: string;
}

type Role =
  | 'deep background'
  | 'surface'
  | 'raised surface'
  | 'raised surface under the pointer'
  | 'border'
  | 'strong border'
  | 'border under the pointer'
  | 'accent'
  | 'light accent'
  | 'light accent under the pointer'
  | 'accent text'
  | 'light accent text'
  | 'light accent text under the pointer'
  | 'accent border'
  | 'accent border while focused';

type Property = 'backgroundColor' | 'borderTopColor' | 'color';

/** Where each role is read: element, computed property, and the state it is read in. */
const ROLES: Readonly<Record<Role, readonly [selector: string, property: Property, state: 'hover' | 'focus' | null]>> = {
  'deep background': ['#deep', 'backgroundColor', null],
  surface: ['#panel', 'backgroundColor', null],
  'raised surface': ['#raised', 'backgroundColor', null],
  'raised surface under the pointer': ['#raised', 'backgroundColor', 'hover'],
  border: ['#panel', 'borderTopColor', null],
  'strong border': ['#strong', 'borderTopColor', null],
  'border under the pointer': ['#choice', 'borderTopColor', 'hover'],
  accent: ['#primary', 'backgroundColor', null],
  'light accent': ['#badge', 'backgroundColor', null],
  'light accent under the pointer': ['#primary', 'backgroundColor', 'hover'],
  'accent text': ['#link', 'color', null],
  'light accent text': ['#note', 'color', null],
  'light accent text under the pointer': ['#link', 'color', 'hover'],
  'accent border': ['#tab', 'borderTopColor', null],
  'accent border while focused': ['#field', 'borderTopColor', 'focus'],
};

// Every hook of the theme, on the kind of element that carries it in the views.
const FIXTURE = `
  <div id="root" class="min-h-screen bg-gray-900">
    <div id="deep" class="bg-gray-900">dialog</div>
    <div id="panel" class="border bg-gray-800 border-gray-700">panel</div>
    <button id="raised" class="bg-gray-700 hover:bg-gray-600">raised</button>
    <div id="strong" class="border border-gray-600">strong</div>
    <button id="choice" class="border border-gray-700 hover:border-gray-600">choice</button>
    <button id="primary" class="bg-orange-600 hover:bg-orange-500">primary</button>
    <span id="badge" class="bg-orange-500">badge</span>
    <a id="link" class="text-orange-400 hover:text-orange-300">link</a>
    <span id="note" class="text-orange-300">note</span>
    <div id="tab" class="border-b-2 border-orange-500">tab</div>
    <input id="field" class="border bg-gray-800 border-gray-700 focus:border-orange-500 focus:outline-none" />
  </div>
  <div id="away" style="height: 40px">away</div>`;

const CLASSIC: Readonly<Record<Role, string>> = {
  'deep background': '#171717',
  surface: '#262626',
  'raised surface': '#404040',
  'raised surface under the pointer': '#525252',
  border: '#404040',
  'strong border': '#525252',
  'border under the pointer': '#525252',
  accent: 'oklch(64.6% .222 41.116)',
  'light accent': 'oklch(70.5% .213 47.604)',
  'light accent under the pointer': 'oklch(70.5% .213 47.604)',
  'accent text': 'oklch(75% .183 55.934)',
  'light accent text': 'oklch(83.7% .128 66.29)',
  'light accent text under the pointer': 'oklch(83.7% .128 66.29)',
  'accent border': 'oklch(70.5% .213 47.604)',
  'accent border while focused': 'oklch(70.5% .213 47.604)',
};

const GREYS: readonly Role[] = [
  'deep background',
  'surface',
  'raised surface',
  'raised surface under the pointer',
  'border',
  'strong border',
  'border under the pointer',
];

const JANITOR: Readonly<Record<Role, string>> = {
  ...CLASSIC,
  accent: '#7c3aed',
  'light accent': '#8b5cf6',
  'light accent under the pointer': '#8b5cf6',
  'accent text': '#a78bfa',
  'light accent text': '#c4b5fd',
  'light accent text under the pointer': '#c4b5fd',
  'accent border': '#8b5cf6',
  'accent border while focused': '#8b5cf6',
};

const CHRISTMAS: Readonly<Record<Role, string>> = {
  'deep background': '#0b1a12',
  surface: '#12251a',
  'raised surface': '#1a3324',
  'raised surface under the pointer': '#24452f',
  border: '#1f3d2e',
  'strong border': '#2a5239',
  'border under the pointer': '#2a5239',
  accent: '#b91c1c',
  'light accent': '#dc2626',
  'light accent under the pointer': '#dc2626',
  'accent text': '#fbbf24',
  'light accent text': '#fcd34d',
  'light accent text under the pointer': '#fde68a',
  'accent border': '#dc2626',
  'accent border while focused': '#dc2626',
};

// Default custom colours B = #171717, A = #8b5cf6, mixed with white in sRGB.
const CUSTOM_DEFAULT: Readonly<Record<Role, string>> = {
  'deep background': '#171717',
  surface: '#2e2e2e',
  'raised surface': '#454545',
  'raised surface under the pointer': '#585858',
  border: '#454545',
  'strong border': '#585858',
  'border under the pointer': '#585858',
  accent: '#8b5cf6',
  'light accent': '#9c74f7',
  'light accent under the pointer': '#9c74f7',
  'accent text': '#a885f8',
  'light accent text': '#b99dfa',
  'light accent text under the pointer': '#ae8df9',
  'accent border': '#8b5cf6',
  'accent border while focused': '#8b5cf6',
};

// B = #000000 mixes to p × 0 + (1 − p) × 255 per component; A = #ff0000 keeps 255 in red.
const CUSTOM_BLACK: Readonly<Record<Role, string>> = {
  'deep background': '#000000',
  surface: '#1a1a1a',
  'raised surface': '#333333',
  'raised surface under the pointer': '#474747',
  border: '#333333',
  'strong border': '#474747',
  'border under the pointer': '#474747',
  accent: '#ff0000',
  'light accent': '#ff2626',
  'light accent under the pointer': '#ff2626',
  'accent text': '#ff4040',
  'light accent text': '#ff6666',
  'light accent text under the pointer': '#ff4d4d',
  'accent border': '#ff0000',
  'accent border while focused': '#ff0000',
};

const UNMIXED_BLACK: Readonly<Record<Role, string>> = Object.fromEntries(
  (Object.keys(ROLES) as Role[]).map((r) => [r, GREYS.includes(r) ? '#000000' : '#ff0000']),
) as Record<Role, string>;

const choice = (theme: ThemeId, customAccent = '#8b5cf6', customBackground = '#171717'): ThemeChoice => ({
  theme,
  customAccent,
  customBackground,
});

/** Any CSS colour as #rrggbb, as a canvas paints it. */
async function toHex(page: Page, colours: readonly string[]): Promise<string[]> {
  return page.evaluate((list) => {
    const canvas = document.createElement('canvas');
    canvas.width = 1;
    canvas.height = 1;
    const ctx = canvas.getContext('2d', { willReadFrequently: true });
    if (!ctx) throw new Error('no 2d context');
    return list.map((colour) => {
      ctx.clearRect(0, 0, 1, 1);
      ctx.fillStyle = '#00000000';
      ctx.fillStyle = colour;
      ctx.fillRect(0, 0, 1, 1);
      const [r, g, b] = ctx.getImageData(0, 0, 1, 1).data;
      return '#' + [r, g, b].map((v) => v.toString(16).padStart(2, '0')).join('');
    });
  }, colours);
}

async function expectedHex(page: Page, table: Readonly<Record<Role, string>>): Promise<Record<Role, string>> {
  const roles = Object.keys(ROLES) as Role[];
  const hex = await toHex(page, roles.map((r) => table[r]));
  return Object.fromEntries(roles.map((r, i) => [r, hex[i]])) as Record<Role, string>;
}

/** Reads every role's computed colour, hovering or focusing where the role asks for it. */
async function measure(page: Page): Promise<Record<Role, string>> {
  const result: Partial<Record<Role, string>> = {};
  for (const [role, [selector, property, state]] of Object.entries(ROLES) as [Role, (typeof ROLES)[Role]][]) {
    if (state === 'hover') await page.hover(selector);
    if (state === 'focus') await page.focus(selector);
    const computed = await page.$eval(selector, (el, p) => getComputedStyle(el)[p as Property], property);
    [result[role]] = await toHex(page, [computed]);
    if (state === 'hover') await page.hover('#away');
    if (state === 'focus') await page.$eval(selector, (el) => (el as HTMLElement).blur());
  }
  return result as Record<Role, string>;
}

async function applyTheme(page: Page, settings: ThemeChoice): Promise<void> {
  await page.evaluate((s) => {
    const modules = (window as unknown as { __modules: Record<string, Record<string, unknown>> }).__modules;
    const apply = modules['/settings/themes.ts'].applyThemeMarks as (el: HTMLElement, s: ThemeChoice) => void;
    const root = document.getElementById('root');
    if (!root) throw new Error('no root');
    apply(root, s);
  }, settings);
}

describe('colour themes in Chromium', () => {
  const fx = useBrowser();

  async function themedPage(): Promise<Page> {
    const page = await fx.newPage();
    await importInPage(page, '/styles.css');
    await importInPage(page, '/settings/themes.ts');
    await page.evaluate((html) => {
      document.body.innerHTML = html;
    }, FIXTURE);
    return page;
  }

  it.each([
    ['Classic', choice('default'), CLASSIC],
    ['JanitorAI', choice('janitor'), JANITOR],
    ['Christmas', choice('christmas'), CHRISTMAS],
    ['Custom with the default colours', choice('custom'), CUSTOM_DEFAULT],
    ['Custom on black with a red accent', choice('custom', '#ff0000', '#000000'), CUSTOM_BLACK],
  ])('%s colours every hook', async (_name, settings, table) => {
    const page = await themedPage();
    await applyTheme(page, settings);
    expect(await measure(page)).toEqual(await expectedHex(page, table));
  });

  it('switching themes on the same root recolours at once and back', async () => {
    const page = await themedPage();
    const primary = async () =>
      (await toHex(page, [await page.$eval('#primary', (el) => getComputedStyle(el).backgroundColor)]))[0];
    const [classicOrange] = await toHex(page, [CLASSIC.accent]);
    for (const [settings, colour] of [
      [choice('janitor'), '#7c3aed'],
      [choice('christmas'), '#b91c1c'],
      [choice('custom', '#00ff00', '#000000'), '#00ff00'],
      [choice('default'), classicOrange],
    ] as const) {
      await applyTheme(page, settings);
      expect(await primary()).toBe(colour);
    }
  });

  it.each([choice('default'), choice('janitor'), choice('christmas'), choice('custom', '#ff0000', '#000000')])(
    'the marked root and the body keep #171717 ($theme)',
    async (settings) => {
      const page = await themedPage();
      await applyTheme(page, settings);
      const colours = await page.evaluate(() => [
        getComputedStyle(document.getElementById('root') as HTMLElement).backgroundColor,
        getComputedStyle(document.body).backgroundColor,
      ]);
      expect(await toHex(page, colours)).toEqual(['#171717', '#171717']);
    },
  );

  it('a theme colour wins over later or weightier rules for the same class', async () => {
    const page = await themedPage();
    await page.evaluate(() => {
      const style = document.createElement('style');
      style.textContent = `
        @layer utilities { html body div.bg-gray-800.bg-gray-800 { background-color: red; } }
        @layer late-rules { .bg-gray-800 { background-color: blue; } }
        .bg-gray-800 { background-color: green; }`;
      document.head.append(style);
    });
    await applyTheme(page, choice('christmas'));
    const colour = await page.$eval('#panel', (el) => getComputedStyle(el).backgroundColor);
    expect(await toHex(page, [colour])).toEqual(['#12251a']);
  });

  it('leaving Custom removes both colour variables from the root', async () => {
    const page = await themedPage();
    await applyTheme(page, choice('custom', '#ff0000', '#000000'));
    await applyTheme(page, choice('janitor'));
    const vars = await page.$eval('#root', (el) => [
      getComputedStyle(el).getPropertyValue('--custom-accent'),
      getComputedStyle(el).getPropertyValue('--custom-bg'),
    ]);
    expect(vars).toEqual(['', '']);
  });

  it('page base rules: document, body, the fade-in and the sticky portrait column', async () => {
    const page = await themedPage();
    await page.setViewportSize({ width: 1280, height: 720 });
    const wide = await page.evaluate(() => {
      const root = document.getElementById('root') as HTMLElement;
      const notice = document.createElement('div');
      notice.className = 'animate-fade-in';
      const column = document.createElement('div');
      column.className = 'portrait-sticky';
      root.append(notice, column);
      const html = getComputedStyle(document.documentElement);
      const body = getComputedStyle(document.body);
      const fade = getComputedStyle(notice);
      const sticky = () => [getComputedStyle(column).position, getComputedStyle(column).top];
      const before = sticky();
      root.style.setProperty('--sticky-offset', '72px');
      return {
        touchAction: html.touchAction,
        textSizeAdjust: html.getPropertyValue('text-size-adjust') || html.getPropertyValue('-webkit-text-size-adjust'),
        bodyColour: body.color,
        bodyMinHeight: body.minHeight,
        tapHighlight: body.getPropertyValue('-webkit-tap-highlight-color'),
        overscroll: [body.overscrollBehaviorX, body.overscrollBehaviorY],
        fade: [fade.animationName, fade.animationDuration, fade.animationTimingFunction, fade.animationIterationCount],
        sticky: [before, sticky()],
      };
    });
    expect(wide).toEqual({
      touchAction: 'manipulation',
      textSizeAdjust: '100%',
      bodyColour: 'rgb(245, 245, 245)',
      bodyMinHeight: '720px',
      tapHighlight: 'rgba(0, 0, 0, 0)',
      overscroll: ['none', 'none'],
      fade: ['fade-in', '0.2s', 'ease-out', '1'],
      sticky: [
        ['sticky', '16px'],
        ['sticky', '72px'],
      ],
    });

    await page.setViewportSize({ width: 1000, height: 720 });
    expect(await page.$eval('.portrait-sticky', (el) => getComputedStyle(el).position)).toBe('static');
  });

  describe('Custom where the engine cannot mix colours', () => {
    const FEATURE_TEST = '@supports (color: color-mix(in srgb, red 50%, white))';

    // The theme rules alone, as written, with the mixing feature test forced to fail or left be.
    async function pageWithThemeRules(mixing: boolean): Promise<Page> {
      const page = await fx.newPage();
      await importInPage(page, '/settings/themes.css?raw');
      await importInPage(page, '/settings/themes.ts');
      await page.evaluate(
        ({ html, featureTest, mixing }) => {
          const modules = (window as unknown as { __modules: Record<string, { default: string }> }).__modules;
          const css = modules['/settings/themes.css?raw'].default;
          if (!css.includes(featureTest)) throw new Error('feature test not found');
          const style = document.createElement('style');
          style.textContent = mixing ? css : css.replaceAll(featureTest, '@supports (not (color: red))');
          document.head.append(style);
          document.body.innerHTML = html;
        },
        { html: FIXTURE, featureTest: FEATURE_TEST, mixing },
      );
      return page;
    }

    it('every role takes the background or the accent unmixed', async () => {
      const page = await pageWithThemeRules(false);
      await applyTheme(page, choice('custom', '#ff0000', '#000000'));
      expect(await measure(page)).toEqual(UNMIXED_BLACK);
    });

    it('the same rules mix where the feature test passes', async () => {
      const page = await pageWithThemeRules(true);
      await applyTheme(page, choice('custom', '#ff0000', '#000000'));
      expect(await measure(page)).toEqual(CUSTOM_BLACK);
    });
  });
});
