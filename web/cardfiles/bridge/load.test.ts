import { describe, expect, it, vi } from 'vitest';
import { loadDialogBindings, loadFsBindings, loadPathBindings, memoizeLoad } from './load';

describe('memoizeLoad', () => {
  it('loads once and shares the load with every later call', async () => {
    const load = vi.fn(() => Promise.resolve({ ready: true }));
    const get = memoizeLoad(load);
    const [a, b] = await Promise.all([get(), get()]);
    expect(await get()).toBe(a);
    expect(b).toBe(a);
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('keeps a failed load failed without trying again', async () => {
    const load = vi.fn(() => Promise.reject(new Error('chunk missing')));
    const get = memoizeLoad(load);
    await expect(get()).rejects.toThrow('chunk missing');
    await expect(get()).rejects.toThrow('chunk missing');
    expect(load).toHaveBeenCalledTimes(1);
  });
});

describe('binding loaders', () => {
  it('give the command bindings, the file bindings carrying the path numbers', async () => {
    expect(await loadDialogBindings()).toBe(await loadDialogBindings());
    const fs = await loadFsBindings();
    expect(fs.BaseDirectory.Download).toBe(7);
    expect(typeof (await loadPathBindings()).join).toBe('function');
  });
});
