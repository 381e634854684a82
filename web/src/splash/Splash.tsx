import { useEffect, useRef, useState } from 'react';
import { drawSplash, splashColors } from './draw';
import { frameStep, isSkipKey, isSwallowedKey, skipTo, splashOver, timeline, type Playback } from './timeline';

const CROSS_FADE_S = 0.18;

export function choosePlayback(root: HTMLElement, prefersReducedMotion: boolean): Playback {
  return root.dataset.motion === 'reduced' || prefersReducedMotion ? 'still' : 'full';
}

/**
 * Sizes the canvas's bitmap to its box in device pixels. Setting a canvas's width or height clears
 * its bitmap even when the value is the one it has, and the resize observer reports every box once
 * when it starts watching, in the frame the first picture was drawn: only a real change is set.
 */
export function fitCanvas(canvas: { width: number; height: number }, box: { width: number; height: number }, ratio: number): boolean {
  const width = Math.max(1, Math.round(box.width * ratio));
  const height = Math.max(1, Math.round(box.height * ratio));
  if (canvas.width === width && canvas.height === height) return false;
  if (canvas.width !== width) canvas.width = width;
  if (canvas.height !== height) canvas.height = height;
  return true;
}

export interface SplashProps {
  playback: Playback;
  dark: boolean;
  label: string;
  onDone: () => void;
}

/** The start-up animation of the mark; any key or click skips ahead. */
export function Splash({ playback, dark, label, onDone }: SplashProps) {
  const canvasRef = useRef<HTMLCanvasElement | null>(null);
  const [hidden, setHidden] = useState(false);
  const doneRef = useRef(onDone);
  doneRef.current = onDone;

  useEffect(() => {
    const canvas = canvasRef.current;
    const ctx = canvas?.getContext('2d') ?? null;
    const finish = () => {
      setHidden(true);
      doneRef.current();
    };
    if (!canvas || !ctx) {
      finish();
      return;
    }
    const tl = timeline(playback);
    const colors = splashColors(dark);
    let t = 0;
    let last: number | null = null;
    let startedAt: number | null = null;
    let frame = 0;
    let fadeFrom: HTMLCanvasElement | null = null;
    let fadeLeft = 0;
    let stopped = false;

    const resize = () => {
      fitCanvas(canvas, canvas.getBoundingClientRect(), window.devicePixelRatio || 1);
    };
    resize();
    const observer = typeof ResizeObserver !== 'undefined' ? new ResizeObserver(resize) : null;
    observer?.observe(canvas);
    const ratioQuery = window.matchMedia?.(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    ratioQuery?.addEventListener?.('change', resize);

    const skip = () => {
      const target = skipTo(tl, t);
      if (target <= t) return;
      const copy = document.createElement('canvas');
      copy.width = canvas.width;
      copy.height = canvas.height;
      copy.getContext('2d')?.drawImage(canvas, 0, 0);
      fadeFrom = copy;
      fadeLeft = CROSS_FADE_S;
      t = target;
    };
    const onKey = (e: KeyboardEvent) => {
      if (!isSkipKey(e.key)) return;
      if (isSwallowedKey(e.key)) {
        e.preventDefault();
        e.stopPropagation();
      }
      skip();
    };
    window.addEventListener('keydown', onKey, true);
    canvas.addEventListener('pointerdown', skip);

    const tick = (now: number) => {
      if (stopped) return;
      const step = last === null ? 0 : frameStep((now - last) / 1000);
      last = now;
      startedAt ??= now;
      t += step;
      drawSplash(ctx, canvas.width, canvas.height, Math.min(t, tl.total), tl, playback, colors);
      if (fadeFrom && fadeLeft > 0) {
        fadeLeft -= step;
        ctx.save();
        ctx.globalAlpha = Math.max(0, fadeLeft / CROSS_FADE_S);
        ctx.drawImage(fadeFrom, 0, 0);
        ctx.restore();
      }
      if (splashOver(tl, t, (now - startedAt) / 1000)) {
        finish();
        return;
      }
      frame = requestAnimationFrame(tick);
    };
    frame = requestAnimationFrame(tick);
    return () => {
      stopped = true;
      cancelAnimationFrame(frame);
      observer?.disconnect();
      ratioQuery?.removeEventListener?.('change', resize);
      window.removeEventListener('keydown', onKey, true);
      canvas.removeEventListener('pointerdown', skip);
    };
  }, [playback, dark]);

  return (
    <div
      className="ql-splash"
      role="img"
      aria-label={label}
      style={hidden ? { visibility: 'hidden', pointerEvents: 'none' } : undefined}
    >
      <canvas ref={canvasRef} className="ql-splash__canvas" />
    </div>
  );
}
