import { describe, expect, it } from 'vitest';
import { commonEnds } from './textChange';

describe('commonEnds', () => {
  const long = 'x'.repeat(2000);
  it.each([
    ['', '', 0, 0],
    ['abc', 'abc', 3, 0],
    ['abc', 'abXc', 2, 1],
    ['aaa', 'aaaa', 3, 0],
    [`${long}A${long}`, `${long}B${long}`, 2000, 2000],
    [`${long}A${long}`, `${long}${long}`, 2000, 2000],
    [`${long}${long}`, `${long}QQ${long}`, 2000, 2000],
    [long, `${long}QQ`, 2000, 0],
    [`a${long}z`, `b${long}y`, 0, 0],
  ])('case %#', (a, b, head, tail) => {
    expect(commonEnds(a, b)).toEqual({ head: Number(head), tail: Number(tail) });
  });
});
