import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useStatusMessage } from './useStatusMessage';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('useStatusMessage', () => {
  it('clears a message 3 s after it was set', () => {
    const { result } = renderHook(() => useStatusMessage());
    act(() => result.current[1]('Saved "Mira"'));
    act(() => vi.advanceTimersByTime(2999));
    expect(result.current[0]).toBe('Saved "Mira"');
    act(() => vi.advanceTimersByTime(1));
    expect(result.current[0]).toBe('');
  });

  it('clears at the earlier message time: timers are never restarted', () => {
    const { result } = renderHook(() => useStatusMessage());
    act(() => result.current[1]('first'));
    act(() => vi.advanceTimersByTime(2000));
    act(() => result.current[1]('second'));
    expect(result.current[0]).toBe('second');
    act(() => vi.advanceTimersByTime(1000));
    expect(result.current[0]).toBe('');
    // The second message's own timer later clears an empty status again; nothing reappears.
    act(() => vi.advanceTimersByTime(2000));
    expect(result.current[0]).toBe('');
  });
});
