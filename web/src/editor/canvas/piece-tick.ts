/** Re-rendering the overlays that follow a floating piece. */
import { useEffect, useState } from 'react';
import type { EditorController } from './controller';

/**
 * Renders the caller again, at most once per animation frame, whenever the
 * view, the editor's store or the chart changes: a floating piece moves inside
 * an open transaction, which the throttled document revision would lag behind.
 */
export function usePieceTick(ctl: EditorController): number {
  const [tick, setTick] = useState(0);
  useEffect(() => {
    let queued = false;
    let live = true;
    const bump = () => {
      if (queued) return;
      queued = true;
      requestAnimationFrame(() => {
        queued = false;
        if (live) setTick((n) => n + 1);
      });
    };
    const stops = [ctl.onView(bump), ctl.store.subscribe(bump), ctl.doc.subscribe(bump)];
    return () => {
      live = false;
      for (const stop of stops) stop();
    };
  }, [ctl]);
  return tick;
}
