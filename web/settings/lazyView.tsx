// Views the first screen does not show (the settings panel, the section builder, the crop dialog)
// live in scripts of their own, so start-up neither fetches nor compiles them. Each is fetched
// once the page has loaded and the browser is idle, so it is normally at hand before anyone opens
// it; one opened earlier shows nothing in its place until its script has arrived.
//
// A script that could not be fetched (the network of the browser build gone for a moment) is never
// remembered as failed: every later opening fetches it again. While it is missing, the view's
// place says so.
import { useEffect, useState, type ComponentType, type JSX, type ReactNode } from 'react';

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

/** What stands in a view's place while its script could not be fetched. */
export function ViewLoadFailed({ text }: { readonly text: string }): JSX.Element {
  return (
    <p role="alert" data-testid="view-load-failed" className="rounded-lg border border-gray-700 bg-gray-800 p-4 text-sm text-red-400">
      {text}
    </p>
  );
}

/** A view whose script is fetched apart from the page's. */
export interface LazyView<P> {
  (props: P): JSX.Element | null;
  /**
   * Settles once the view's script is at hand, fetching it if need be; rejects when it could not
   * be fetched. For an opener that shows the view only once it can be drawn.
   */
  readonly load: () => Promise<void>;
}

/**
 * A component that renders the view `load` resolves to. The script is fetched on idle after
 * start-up, or on first render if that comes first. A failed fetch never takes the page down: the
 * place shows `failed` (nothing, if not given), and the next time the view is opened (rendered
 * anew) the script is fetched again.
 */
export function lazyView<P extends object>(
  load: () => Promise<ComponentType<P>>,
  failed?: () => ReactNode,
): LazyView<P> {
  let loaded: ComponentType<P> | null = null;
  let loading: Promise<ComponentType<P>> | null = null;
  const start = (): Promise<ComponentType<P>> =>
    (loading ??= load().then(
      (view) => (loaded = view),
      (error: unknown) => {
        loading = null; // forget the failure: the next call fetches again
        throw error;
      },
    ));
  starts.push(start);
  whenIdle(() => {
    start().catch(() => undefined);
  });

  function Lazy(props: P): JSX.Element | null {
    const [View, setView] = useState<ComponentType<P> | null>(() => loaded);
    const [missing, setMissing] = useState(false);
    useEffect(() => {
      if (View) return undefined;
      let mounted = true;
      start().then(
        (view) => {
          if (mounted) setView(() => view);
        },
        () => {
          if (mounted) setMissing(true);
        },
      );
      return () => {
        mounted = false;
      };
    }, [View]);
    if (View) return <View {...props} />;
    return missing && failed ? <>{failed()}</> : null;
  }
  return Object.assign(Lazy, { load: async (): Promise<void> => void (await start()) });
}
