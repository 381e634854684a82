/**
 * Runs `run` once the page has had the chance to draw: a task after its next
 * frame, or after `fallbackMs` when no frame comes (a hidden window draws
 * none). Work that would hold a change off the screen waits here instead.
 */
export function afterNextPaint(run: () => void, fallbackMs: number): void {
  let done = false;
  const go = () => {
    if (done) return;
    done = true;
    setTimeout(run, 0);
  };
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(go);
  setTimeout(go, fallbackMs);
}
