// What the first chart needs (the chart core, the chart view with the editor's texts, the
// editor) comes in once the start screen is painted, one part at a time as the window idles, so
// "Start blank", a template or a recent chart does not wait for its chunks. Each part is a
// load-once value that forgets a failure: a part that does not come here tells nobody, and the
// chart's own ask loads it again (and is the one that tells the user if that fails too). Each is
// started ahead (`ahead`), so a chart that joined a part on its way and saw it fail loads it afresh.
import { afterPaint, whenIdle } from './start-later';

export interface LoadAheadOptions {
  /** Resolves once the start screen is painted. */
  painted?: () => Promise<void>;
  /** Resolves when the window is next idle. */
  idle?: () => Promise<void>;
}

/** Starts the parts in order, each at an idle moment; answers the function that stops the rest. */
export function loadAhead(parts: readonly (() => Promise<unknown>)[], options: LoadAheadOptions = {}): () => void {
  const { painted = afterPaint, idle = whenIdle } = options;
  let stopped = false;
  void (async () => {
    await painted();
    for (const part of parts) {
      await idle();
      if (stopped) return;
      await part().catch(() => undefined);
    }
  })();
  return () => {
    stopped = true;
  };
}
