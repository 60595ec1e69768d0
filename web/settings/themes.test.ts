import { createElement } from 'react';
import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { DEFAULT_SETTINGS, type Settings, type ThemeId } from './settings.ts';
import {
  applyThemeMarks,
  THEME_HOOKS,
  THEME_MARK_ATTRIBUTES,
  themeMarkAttribute,
  themeRootProps,
  type ThemeSettings,
} from './themes.ts';

const settings = (theme: ThemeId, customAccent = '#8b5cf6', customBackground = '#171717'): ThemeSettings => ({
  theme,
  customAccent,
  customBackground,
});

describe('theme marks for the root element', () => {
  it.each([
    ['default', {}],
    ['janitor', { 'data-janitor-theme': '' }],
    ['christmas', { 'data-christmas-theme': '' }],
    ['custom', { 'data-custom-theme': '' }],
  ] as const)('theme %s sets exactly %o', (theme, attributes) => {
    expect(themeRootProps(settings(theme)).attributes).toEqual(attributes);
  });

  it.each(['default', 'janitor', 'christmas'] as const)('theme %s sets no style variables', (theme) => {
    expect(themeRootProps(settings(theme, '#123456', '#abcdef')).style).toEqual({});
  });

  it('custom puts both colours on the style variables', () => {
    expect(themeRootProps(settings('custom', '#ff0000', '#000000')).style).toEqual({
      '--custom-accent': '#ff0000',
      '--custom-bg': '#000000',
    });
  });

  it('custom colours that are not hex colours fall back to the default custom colours', () => {
    const style = themeRootProps(settings('custom', 'red', '#12')).style;
    expect(style).toEqual({ '--custom-accent': '#8b5cf6', '--custom-bg': '#171717' });
  });

  it('takes the whole settings record as it is held by the root', () => {
    const record: Settings = { ...DEFAULT_SETTINGS, theme: 'christmas' };
    expect(themeRootProps(record).attributes).toEqual({ 'data-christmas-theme': '' });
  });

  it('an unknown theme id is unmarked', () => {
    expect(themeMarkAttribute('Janitor' as ThemeId)).toBeNull();
    expect(themeMarkAttribute('toString' as ThemeId)).toBeNull();
  });

  it('lists every hook once', () => {
    expect(new Set(THEME_HOOKS).size).toBe(THEME_HOOKS.length);
  });
});

describe('applyThemeMarks', () => {
  const marksOf = (el: HTMLElement) => ({
    attributes: THEME_MARK_ATTRIBUTES.filter((a) => el.hasAttribute(a)),
    accent: el.style.getPropertyValue('--custom-accent'),
    bg: el.style.getPropertyValue('--custom-bg'),
  });

  it('switching themes leaves only the marks of the new theme', () => {
    const el = document.createElement('div');
    el.style.setProperty('--sticky-offset', '64px');

    applyThemeMarks(el, settings('custom', '#ff0000', '#000000'));
    expect(marksOf(el)).toEqual({ attributes: ['data-custom-theme'], accent: '#ff0000', bg: '#000000' });
    expect(el.getAttribute('data-custom-theme')).toBe('');

    applyThemeMarks(el, settings('christmas'));
    expect(marksOf(el)).toEqual({ attributes: ['data-christmas-theme'], accent: '', bg: '' });

    applyThemeMarks(el, settings('default'));
    expect(marksOf(el)).toEqual({ attributes: [], accent: '', bg: '' });
    // Style the root set for itself survives.
    expect(el.style.getPropertyValue('--sticky-offset')).toBe('64px');
  });
});

describe('theme marks through React', () => {
  function Root({ theme }: { theme: ThemeSettings }) {
    const marks = themeRootProps(theme);
    return createElement('div', {
      'data-testid': 'root',
      ...marks.attributes,
      style: { ...marks.style, '--sticky-offset': '1rem' },
      className: 'min-h-screen bg-gray-900',
    });
  }

  it('a re-render in another theme drops the old attribute and the custom variables', () => {
    const { getByTestId, rerender } = render(createElement(Root, { theme: settings('custom', '#ff0000', '#000000') }));
    const root = getByTestId('root');
    expect(root).toHaveAttribute('data-custom-theme', '');
    expect(root.style.getPropertyValue('--custom-bg')).toBe('#000000');

    rerender(createElement(Root, { theme: settings('janitor') }));
    expect(root).toHaveAttribute('data-janitor-theme', '');
    expect(root).not.toHaveAttribute('data-custom-theme');
    expect(root.style.getPropertyValue('--custom-accent')).toBe('');
    expect(root.style.getPropertyValue('--custom-bg')).toBe('');
    expect(root.style.getPropertyValue('--sticky-offset')).toBe('1rem');
  });
});
