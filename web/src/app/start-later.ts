// Parts of the window that need not be there for the start screen's first
// paint (background sync, commands whose code is a chunk of its own) start
// once their chunk is in. A chunk that fails to load is logged and asked for
// again a little later, a few times, so a passing hiccup does not leave the
// part missing for the whole session.
import { afterNextPaint } from '../render/after-paint';

export interface StartLaterOptions {
  /** Called with each failed load; the part is asked for again unless this was the last try. */
  failed: (error: unknown, lastTry: boolean) => void;
  /** Waits between tries. */
  retryMs?: number;
  tries?: number;
  setTimer?: (run: () => void, ms: number) => unknown;
  clearTimer?: (handle: unknown) => void;
}

/** Loads a part and starts it; answers the function that stops it (or the load, when it is not in yet). */
export function startLater<M>(load: () => Promise<M>, start: (module: M) => () => void, options: StartLaterOptions): () => void {
  const { retryMs = 2000, tries = 3 } = options;
  const setTimer = options.setTimer ?? ((run, ms) => setTimeout(run, ms));
  const clearTimer = options.clearTimer ?? ((handle) => clearTimeout(handle as ReturnType<typeof setTimeout>));
  let stopped = false;
  let stop: (() => void) | null = null;
  let timer: unknown = null;
  const attempt = (left: number) => {
    load().then(
      (module) => {
        if (!stopped) stop = start(module);
      },
      (error: unknown) => {
        if (stopped) return;
        options.failed(error, left <= 1);
        if (left > 1) timer = setTimer(() => attempt(left - 1), retryMs);
      },
    );
  };
  attempt(Math.max(1, tries));
  return () => {
    stopped = true;
    if (timer !== null) clearTimer(timer);
    stop?.();
  };
}

/**
 * Resolves once the window has painted the frame now being made and the one
 * after it, so a part started later neither loads nor compiles its chunk while
 * the start screen is being painted. Without frames (no window) it resolves at
 * once; a window that draws none (started hidden) lets it go after `fallbackMs`
 * a frame, so the parts waiting here still start.
 */
export function afterPaint(fallbackMs = 1000): Promise<void> {
  if (typeof requestAnimationFrame !== 'function') return Promise.resolve();
  return new Promise((resolve) => afterNextPaint(() => afterNextPaint(resolve, fallbackMs), fallbackMs));
}

/**
 * Resolves when the window next has nothing to do (the browser's idle callback), or after
 * `fallbackMs` where there is none (WebKitGTK ships it off): for loads wanted soon but not
 * at the cost of a frame. `idleWithin` bounds the wait for an idle moment on a busy window.
 */
export function whenIdle(fallbackMs = 200, idleWithin = 2000): Promise<void> {
  return new Promise((resolve) => {
    if (typeof requestIdleCallback === 'function') requestIdleCallback(() => resolve(), { timeout: idleWithin });
    else setTimeout(resolve, fallbackMs);
  });
}
