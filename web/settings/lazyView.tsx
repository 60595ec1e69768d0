// Views the first screen does not show (the settings panel, the section builder, the crop dialog)
// live in scripts of their own, so start-up neither fetches nor compiles them. Each is fetched
// once the page has loaded and the browser is idle, so it is normally at hand before anyone opens
// it; one opened earlier shows nothing in its place until its script has arrived.
import { useEffect, useState, type ComponentType, type JSX } from 'react';

/** Runs `task` once the page's load event has passed and the browser has a quiet moment. */
export function whenIdle(task: () => void): void {
  const schedule = (): void => {
    if (typeof window.requestIdleCallback === 'function') window.requestIdleCallback(() => task());
    else window.setTimeout(task, 0);
  };
  if (document.readyState === 'complete') schedule();
  else window.addEventListener('load', schedule, { once: true });
}

const starts: (() => Promise<unknown>)[] = [];

/** Settles once every view made by `lazyView` so far has loaded (fetching those not yet asked for). */
export async function lazyViewsLoaded(): Promise<void> {
  await Promise.all(starts.map((start) => start()));
}

/**
 * A component that renders the view `load` resolves to. The script is fetched on idle after
 * start-up, or on first render if that comes first. A failed fetch leaves the place empty and is
 * tried again the next time the view is opened; it never takes the page down.
 */
export function lazyView<P extends object>(load: () => Promise<ComponentType<P>>): (props: P) => JSX.Element | null {
  let loaded: ComponentType<P> | null = null;
  let loading: Promise<ComponentType<P>> | null = null;
  const start = (): Promise<ComponentType<P>> =>
    (loading ??= load().then(
      (view) => (loaded = view),
      (error: unknown) => {
        loading = null;
        throw error;
      },
    ));
  starts.push(start);
  whenIdle(() => {
    start().catch(() => undefined);
  });

  function LazyView(props: P): JSX.Element | null {
    const [View, setView] = useState<ComponentType<P> | null>(() => loaded);
    useEffect(() => {
      if (View) return undefined;
      let mounted = true;
      start().then(
        (view) => {
          if (mounted) setView(() => view);
        },
        () => undefined,
      );
      return () => {
        mounted = false;
      };
    }, [View]);
    return View ? <View {...props} /> : null;
  }
  return LazyView;
}
