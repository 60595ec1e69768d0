import { renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { describe, expect, it } from 'vitest';
import { DEFAULT_AUTO_GROW, type AutoGrowFlags, type AutoGrowKey } from './settings.ts';
import { AutoGrowProvider, minimumGrowHeight, useAutoGrow } from './useAutoGrow.ts';

function withFlags(flags: AutoGrowFlags | null) {
  return ({ children }: { children: ReactNode }) =>
    flags ? <AutoGrowProvider value={flags}>{children}</AutoGrowProvider> : <>{children}</>;
}

const bioOn = { ...DEFAULT_AUTO_GROW, bio: true };

describe('useAutoGrow', () => {
  it.each<[string, AutoGrowFlags | null, AutoGrowKey | undefined, boolean]>([
    ['flag on', bioOn, 'bio', true],
    ['flag off', DEFAULT_AUTO_GROW, 'bio', false],
    ['another key', bioOn, 'scenario', false],
    ['no key', bioOn, undefined, false],
    ['no provider', null, 'bio', false],
    ['a flag that is not exactly true', { ...DEFAULT_AUTO_GROW, bio: 'true' as unknown as boolean }, 'bio', false],
    ['a key the flags do not hold', {} as AutoGrowFlags, 'bio', false],
    ['an inherited name is no key', bioOn, 'constructor' as AutoGrowKey, false],
  ])('%s', (_name, flags, key, expected) => {
    const { result } = renderHook(() => useAutoGrow(key), { wrapper: withFlags(flags) });
    expect(result.current).toBe(expected);
  });
});

describe('minimum height of a growing box', () => {
  const style = (lineHeight: string, paddingTop: string, paddingBottom: string) =>
    ({ lineHeight, paddingTop, paddingBottom }) as CSSStyleDeclaration;

  it.each([
    ['4 rows of 24 px with 8 px padding', style('24px', '8px', '8px'), 4, 112],
    ['line height "normal" counts 20 px', style('normal', '8px', '8px'), 3, 76],
    ['padding that is not a number counts 0', style('20px', '', 'auto'), 5, 100],
    ['fractional lengths are kept', style('17.5px', '4.5px', '4.5px'), 2, 44],
  ])('%s', (_name, computed, rows, expected) => {
    expect(minimumGrowHeight(computed, rows)).toBe(expected);
  });
});
