import { act, fireEvent, render, screen } from '@testing-library/react';
import { useState, type ComponentType, type JSX } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { lazyView } from './lazyView';

/** A view with state of its own, to show whether it was remounted. */
function Counter({ label }: { readonly label: string }): JSX.Element {
  const [count, setCount] = useState(0);
  return (
    <button type="button" data-testid="counter" onClick={() => setCount((c) => c + 1)}>
      {label} {count}
    </button>
  );
}

/** A script load that the test settles by hand. */
function manualLoad(): {
  load: () => Promise<ComponentType<{ readonly label: string }>>;
  resolve: () => void;
  reject: () => void;
} {
  let settle = { resolve: (): void => undefined, reject: (): void => undefined };
  const load = vi.fn(
    () =>
      new Promise<ComponentType<{ readonly label: string }>>((resolve, reject) => {
        settle = { resolve: () => resolve(Counter), reject: () => reject(new Error('the script did not load')) };
      }),
  );
  return { load, resolve: () => settle.resolve(), reject: () => settle.reject() };
}

afterEach(() => {
  vi.restoreAllMocks();
});

describe('a view in a script of its own', () => {
  it('opened before its script has arrived, shows nothing, then the view, and keeps its state', async () => {
    const { load, resolve } = manualLoad();
    const View = lazyView(load);
    const { rerender } = render(<View label="a" />);
    expect(screen.queryByTestId('counter')).toBeNull();

    await act(async () => resolve());
    fireEvent.click(await screen.findByTestId('counter'));
    rerender(<View label="b" />);
    expect(screen.getByTestId('counter')).toHaveTextContent('b 1');
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('opened after the idle-time load, is there on its first render', async () => {
    const { load, resolve } = manualLoad();
    const View = lazyView(load);
    await vi.waitFor(() => expect(load).toHaveBeenCalledTimes(1));
    await act(async () => resolve());

    render(<View label="a" />);
    expect(screen.getByTestId('counter')).toHaveTextContent('a 0');
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('is fetched only after the page has loaded', async () => {
    const readyState = vi.spyOn(document, 'readyState', 'get').mockReturnValue('loading');
    const { load } = manualLoad();
    lazyView(load);
    expect(load).not.toHaveBeenCalled();

    readyState.mockReturnValue('complete');
    window.dispatchEvent(new Event('load'));
    await vi.waitFor(() => expect(load).toHaveBeenCalledTimes(1));
  });

  it('whose script fails to load leaves the page standing, says so, and is tried again when opened again', async () => {
    const { load, resolve, reject } = manualLoad();
    const View = lazyView(load, () => <p data-testid="failed">not loaded</p>);
    await vi.waitFor(() => expect(load).toHaveBeenCalledTimes(1));
    await act(async () => reject());

    const page = (open: boolean): JSX.Element => (
      <div>
        <p data-testid="page">page</p>
        {open && <View label="a" />}
      </div>
    );
    const { rerender } = render(page(true));
    expect(load).toHaveBeenCalledTimes(2);
    expect(screen.queryByTestId('failed')).toBeNull(); // still fetching
    await act(async () => reject());
    expect(screen.getByTestId('page')).toBeInTheDocument();
    expect(screen.getByTestId('failed')).toHaveTextContent('not loaded');
    expect(screen.queryByTestId('counter')).toBeNull();

    rerender(page(false));
    rerender(page(true));
    expect(load).toHaveBeenCalledTimes(3);
    expect(screen.queryByTestId('failed')).toBeNull();
    await act(async () => resolve());
    expect(await screen.findByTestId('counter')).toHaveTextContent('a 0');
  });

  it('asked to load by its opener, fetches again after a failure and settles once the view is at hand', async () => {
    const { load, resolve, reject } = manualLoad();
    const View = lazyView(load);
    await vi.waitFor(() => expect(load).toHaveBeenCalledTimes(1));
    await act(async () => reject());

    const first = View.load();
    expect(load).toHaveBeenCalledTimes(2);
    reject();
    await expect(first).rejects.toThrow('the script did not load');

    const second = View.load();
    const third = View.load(); // a second click while the fetch runs asks for nothing more
    expect(load).toHaveBeenCalledTimes(3);
    resolve();
    await expect(Promise.all([second, third])).resolves.toEqual([undefined, undefined]);
    render(<View label="a" />);
    expect(screen.getByTestId('counter')).toHaveTextContent('a 0');
    await View.load();
    expect(load).toHaveBeenCalledTimes(3);
  });
});
