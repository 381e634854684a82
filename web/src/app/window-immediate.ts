// React's scheduler hands each piece of its work on as a new task: through
// `setImmediate` where there is one, else through a MessageChannel. In the
// desktop's web view a MessageChannel message travels through another process
// before it comes back (10–45 ms a hop while the page starts, under load), so
// the first render waited for it, then its effects, then each render they
// asked for, before the start screen could be painted. A message the window
// posts to itself stays in the page, and comes back in the next task.

type Immediate = (callback: () => void) => number;

interface ImmediateHost {
  setImmediate?: unknown;
  postMessage(message: unknown, targetOrigin: string): void;
  addEventListener(type: 'message', listener: (event: MessageEvent) => void): void;
}

/** The message a queued task is posted as; anything else posted to the window is left alone. */
export const IMMEDIATE_MESSAGE = 'quillora:immediate';

/**
 * Gives the window a `setImmediate` that runs each callback in a task of its
 * own, in the order given, through messages the window posts to itself. Must
 * run before React's scheduler is first loaded (it picks its way once). A host
 * that already has one keeps it.
 */
export function installWindowImmediate(host: ImmediateHost): boolean {
  if (typeof host.setImmediate === 'function' || typeof host.postMessage !== 'function') return false;
  const queue: (() => void)[] = [];
  let next = 1;
  host.addEventListener('message', (event) => {
    // Only the window's own posts: another frame or window cannot run a queued task early.
    if (event.source !== (host as unknown) || event.data !== IMMEDIATE_MESSAGE) return;
    event.stopImmediatePropagation();
    queue.shift()?.();
  });
  const setImmediate: Immediate = (callback) => {
    queue.push(callback);
    host.postMessage(IMMEDIATE_MESSAGE, '*');
    return next++;
  };
  host.setImmediate = setImmediate;
  return true;
}
