// A value that takes on each new value only after the screen has been painted with the change,
// for what may show a frame late: work done for it then never delays the paint of a keystroke.
import { useEffect, useState } from 'react';

/** `value`, one paint behind; while changes come faster than frames, the latest once they pause. */
export function useAfterPaint<T>(value: T): T {
  const [shown, setShown] = useState(value);
  useEffect(() => {
    if (Object.is(shown, value)) return undefined;
    let live = true;
    // Frame callbacks run before the paint; a task posted from one runs after it.
    const frame = requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        channel.port1.close();
        if (live) setShown(() => value);
      };
      channel.port2.postMessage(null);
    });
    return () => {
      live = false;
      cancelAnimationFrame(frame);
    };
  }, [value, shown]);
  return shown;
}
