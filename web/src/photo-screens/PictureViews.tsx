// The two pictures of the photo screens: the turned picture with its crop
// frame (pointer and keys) and the live preview of the chart.
import { useEffect, useRef, useState, type KeyboardEvent, type PointerEvent } from 'react';
import type { PhotoChartResult } from '../photo';
import type { Picture } from '../photo/picture-ops';
import type { Crop } from './screen-state';

const MIN_SIDE = 0.04;
const STEP = 0.02;
const KEY_STEP = 0.02;
const KEY_STEP_FAR = 0.1;

function drawPicture(canvas: HTMLCanvasElement | null, picture: Picture | null): void {
  const ctx = canvas?.getContext('2d');
  if (!canvas || !ctx || !picture) return;
  canvas.width = picture.width;
  canvas.height = picture.height;
  ctx.putImageData(new ImageData(new Uint8ClampedArray(picture.data), picture.width, picture.height), 0, 0);
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** Moves a crop by (dx, dy), or resizes it from its far corner, inside the picture. */
export function movedCrop(crop: Crop, dx: number, dy: number, resize: boolean): Crop {
  if (resize) {
    return { ...crop, width: clamp(crop.width + dx, MIN_SIDE, 1 - crop.x), height: clamp(crop.height + dy, MIN_SIDE, 1 - crop.y) };
  }
  return { ...crop, x: clamp(crop.x + dx, 0, 1 - crop.width), y: clamp(crop.y + dy, 0, 1 - crop.height) };
}

export interface CropViewProps {
  picture: Picture | null;
  crop: Crop;
  label: string;
  hint: string;
  /** Fixed proportion: a resize keeps the frame's width over height. */
  locked: boolean;
  onCrop(crop: Crop): void;
  /** The freehand outline in use, drawn over the picture. */
  lasso?: readonly (readonly [number, number])[] | null;
}

export function CropView({ picture, crop, label, hint, locked, onCrop, lasso }: CropViewProps) {
  const canvasRef = useRef<HTMLCanvasElement | null>(null);
  const boxRef = useRef<HTMLDivElement | null>(null);
  const drag = useRef<{ x: number; y: number; start: Crop; resize: boolean } | null>(null);
  useEffect(() => drawPicture(canvasRef.current, picture), [picture]);

  const keepShape = (next: Crop, dx: number): Crop => {
    if (!locked) return next;
    const ratio = crop.height / crop.width;
    const width = clamp(crop.width + dx, MIN_SIDE, Math.min(1 - crop.x, (1 - crop.y) / ratio));
    return { ...crop, width, height: width * ratio };
  };

  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    const d = { ArrowLeft: [-STEP, 0], ArrowRight: [STEP, 0], ArrowUp: [0, -STEP], ArrowDown: [0, STEP] }[e.key];
    if (!d) return;
    e.preventDefault();
    const next = movedCrop(crop, d[0]!, d[1]!, e.shiftKey);
    onCrop(e.shiftKey ? keepShape(next, d[0]! || d[1]!) : next);
  };

  const fraction = (e: PointerEvent) => {
    const r = boxRef.current!.getBoundingClientRect();
    return { x: (e.clientX - r.left) / Math.max(1, r.width), y: (e.clientY - r.top) / Math.max(1, r.height) };
  };
  const onPointerDown = (e: PointerEvent<HTMLDivElement>) => {
    const at = fraction(e);
    const resize = (e.target as HTMLElement).dataset.handle === 'corner';
    drag.current = { ...at, start: crop, resize };
    (e.currentTarget as HTMLElement).setPointerCapture?.(e.pointerId);
    e.preventDefault();
  };
  const onPointerMove = (e: PointerEvent<HTMLDivElement>) => {
    const d = drag.current;
    if (!d) return;
    const at = fraction(e);
    const next = movedCrop(d.start, at.x - d.x, at.y - d.y, d.resize);
    onCrop(d.resize && locked ? { ...next, height: (next.width * d.start.height) / d.start.width } : next);
  };
  const onPointerUp = () => {
    drag.current = null;
  };

  const pct = (v: number) => `${(v * 100).toFixed(3)}%`;
  return (
    <div className="ql-photo-crop" ref={boxRef} onPointerMove={onPointerMove} onPointerUp={onPointerUp} onPointerCancel={onPointerUp}>
      <canvas ref={canvasRef} className="ql-photo-crop__picture" aria-hidden="true" />
      {lasso && lasso.length >= 3 && (
        <svg className="ql-photo-crop__outline" viewBox="0 0 1 1" preserveAspectRatio="none" aria-hidden="true">
          <polygon points={lasso.map(([x, y]) => `${x},${y}`).join(' ')} vectorEffect="non-scaling-stroke" />
        </svg>
      )}
      <div
        className="ql-photo-crop__frame"
        role="group"
        tabIndex={0}
        aria-label={label}
        aria-description={hint}
        data-crop={[crop.x, crop.y, crop.width, crop.height].map((v) => v.toFixed(4)).join(',')}
        style={{ left: pct(crop.x), top: pct(crop.y), width: pct(crop.width), height: pct(crop.height) }}
        onKeyDown={onKeyDown}
        onPointerDown={onPointerDown}
      >
        <span className="ql-photo-crop__corner" data-handle="corner" aria-hidden="true" />
      </div>
    </div>
  );
}

/** The chart's squares drawn one pixel each, scaled up by the page. */
export function ChartPreview({ result, label }: { result: PhotoChartResult | null; label: string }) {
  const ref = useRef<HTMLCanvasElement | null>(null);
  useEffect(() => {
    const canvas = ref.current;
    const ctx = canvas?.getContext('2d');
    if (!canvas || !ctx || !result) return;
    canvas.width = result.cols;
    canvas.height = result.rows;
    const data = new Uint8ClampedArray(result.cols * result.rows * 4);
    for (let i = 0; i < result.cells.length; i++) {
      const k = result.cells[i]!;
      if (k === 0) continue;
      const c = result.colors[k - 1]?.rgb;
      if (!c) continue;
      data[i * 4] = c.r;
      data[i * 4 + 1] = c.g;
      data[i * 4 + 2] = c.b;
      data[i * 4 + 3] = 255;
    }
    ctx.putImageData(new ImageData(data, result.cols, result.rows), 0, 0);
  }, [result]);
  return (
    <canvas
      ref={ref}
      className="ql-photo-preview__chart"
      role="img"
      aria-label={label}
      data-size={result ? `${result.cols}x${result.rows}` : ''}
      data-colors={result ? result.colors.length : 0}
    />
  );
}

/** Overlay colours (RGBA) by the value of a painted mask pixel. */
export type OverlayColours = Readonly<Record<number, readonly [number, number, number, number]>>;

export interface PaintCanvasProps {
  picture: Picture | null;
  /** A mask drawn over the picture, stretched to it. */
  overlay: { width: number; height: number; data: Uint8Array } | null;
  colours: OverlayColours;
  /** Changes whenever the overlay's pixels change. */
  version: number;
  label: string;
  hint: string;
  /** A finished stroke, its points as fractions of the picture. */
  onStroke?(points: [number, number][]): void;
  /** A click, as fractions of the picture. */
  onClick?(x: number, y: number): void;
  /** A box dragged from one corner to the other (by keys: B at each corner), as fractions; a drag too short to be a box is a click. */
  onBox?(x0: number, y0: number, x1: number, y1: number): void;
  /** The pointer (or the keys' cursor) rests at a point; `onHoverEnd` when it leaves. */
  onHover?(x: number, y: number): void;
  onHoverEnd?(): void;
  /** A box drawn over the picture (fractions). */
  box?: { x: number; y: number; width: number; height: number } | null;
}

/** A drag shorter than this (a fraction of the picture, either way) stays a click. */
const DRAG_BOX = 0.01;

/**
 * The picture with a painted mask over it; pointer strokes or clicks go to
 * the caller. By keys, the arrows move a cursor (Shift: further), Space adds
 * the cursor to the stroke and Enter ends it (or clicks at the cursor).
 */
export function PaintCanvas({ picture, overlay, colours, version, label, hint, onStroke, onClick, onBox, onHover, onHoverEnd, box }: PaintCanvasProps) {
  const pictureRef = useRef<HTMLCanvasElement | null>(null);
  const overlayRef = useRef<HTMLCanvasElement | null>(null);
  const stroke = useRef<[number, number][] | null>(null);
  const [cursor, setCursor] = useState<[number, number]>([0.5, 0.5]);
  const keyed = useRef<[number, number][]>([]);
  /** A box being dragged (pointer) or marked (keys): its first corner and, while dragging, the other. */
  const [boxDrag, setBoxDrag] = useState<{ from: [number, number]; to: [number, number] | null; keys: boolean } | null>(null);
  useEffect(() => drawPicture(pictureRef.current, picture), [picture]);
  useEffect(() => {
    const canvas = overlayRef.current;
    const ctx = canvas?.getContext('2d');
    if (!canvas || !ctx || !overlay) return;
    canvas.width = overlay.width;
    canvas.height = overlay.height;
    const data = new Uint8ClampedArray(overlay.width * overlay.height * 4);
    for (let i = 0; i < overlay.data.length; i++) {
      const c = colours[overlay.data[i]!];
      if (c) data.set(c, i * 4);
    }
    ctx.putImageData(new ImageData(data, overlay.width, overlay.height), 0, 0);
    // The overlay's pixels are read at every version.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [overlay, version]);

  const at = (e: PointerEvent<HTMLElement>): [number, number] => {
    const r = e.currentTarget.getBoundingClientRect();
    return [clamp((e.clientX - r.left) / Math.max(1, r.width), 0, 1), clamp((e.clientY - r.top) / Math.max(1, r.height), 0, 1)];
  };
  const onPointerDown = (e: PointerEvent<HTMLDivElement>) => {
    e.preventDefault();
    if (onClick && onBox) {
      // A click or a box: told apart when the pointer comes up.
      setBoxDrag({ from: at(e), to: null, keys: false });
      e.currentTarget.setPointerCapture?.(e.pointerId);
      return;
    }
    if (onClick) {
      const [x, y] = at(e);
      onClick(x, y);
      return;
    }
    stroke.current = [at(e)];
    e.currentTarget.setPointerCapture?.(e.pointerId);
  };
  const onPointerMove = (e: PointerEvent<HTMLDivElement>) => {
    if (boxDrag && !boxDrag.keys) {
      const to = at(e);
      if (boxDrag.to || Math.abs(to[0] - boxDrag.from[0]) >= DRAG_BOX || Math.abs(to[1] - boxDrag.from[1]) >= DRAG_BOX) setBoxDrag({ ...boxDrag, to });
      return;
    }
    if (stroke.current) {
      stroke.current.push(at(e));
      return;
    }
    if (onHover && e.buttons === 0) onHover(...at(e));
  };
  const onPointerUp = (e: PointerEvent<HTMLDivElement>) => {
    if (boxDrag && !boxDrag.keys) {
      setBoxDrag(null);
      const [x0, y0] = boxDrag.from;
      if (boxDrag.to && e.type === 'pointerup') onBox!(x0, y0, ...at(e));
      else if (e.type === 'pointerup') onClick!(x0, y0);
      return;
    }
    const points = stroke.current;
    stroke.current = null;
    if (points && onStroke) onStroke(points);
  };
  const moveCursor = (next: [number, number]) => {
    setCursor(next);
    onHover?.(next[0], next[1]);
  };
  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    const step = e.shiftKey ? KEY_STEP_FAR : KEY_STEP;
    const d = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step], ArrowDown: [0, step] }[e.key];
    if (d) {
      e.preventDefault();
      moveCursor([clamp(cursor[0] + d[0]!, 0, 1), clamp(cursor[1] + d[1]!, 0, 1)]);
    } else if ((e.key === 'b' || e.key === 'B') && onBox && !e.ctrlKey && !e.metaKey && !e.altKey) {
      e.preventDefault();
      if (boxDrag?.keys) {
        setBoxDrag(null);
        onBox(boxDrag.from[0], boxDrag.from[1], cursor[0], cursor[1]);
      } else setBoxDrag({ from: cursor, to: null, keys: true });
    } else if (e.key === ' ' && onStroke) {
      e.preventDefault();
      keyed.current.push(cursor);
    } else if (e.key === 'Enter') {
      e.preventDefault();
      if (onClick) onClick(cursor[0], cursor[1]);
      else if (onStroke) onStroke(keyed.current.length ? [...keyed.current, cursor] : [cursor]);
      keyed.current = [];
    } else if (e.key === 'Escape' && (keyed.current.length || boxDrag)) {
      e.preventDefault();
      e.stopPropagation();
      keyed.current = [];
      setBoxDrag(null);
    }
  };
  // The box shown: one being drawn (to the pointer, or to the keys' cursor), else the one in use.
  const live = boxDrag ? (boxDrag.keys ? cursor : boxDrag.to) : null;
  const shownBox = boxDrag && live
    ? { x: Math.min(boxDrag.from[0], live[0]), y: Math.min(boxDrag.from[1], live[1]), width: Math.abs(live[0] - boxDrag.from[0]), height: Math.abs(live[1] - boxDrag.from[1]) }
    : (box ?? null);
  const pct = (v: number) => `${(v * 100).toFixed(3)}%`;
  return (
    <div
      className="ql-photo-paint"
      role="application"
      tabIndex={0}
      aria-label={label}
      aria-description={hint}
      data-version={version}
      data-cursor={cursor.map((v) => v.toFixed(2)).join(',')}
      onKeyDown={onKeyDown}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerUp}
      onPointerCancel={onPointerUp}
      onPointerLeave={() => {
        if (!stroke.current && !(boxDrag && !boxDrag.keys)) onHoverEnd?.();
      }}
      onBlur={() => onHoverEnd?.()}
    >
      <canvas ref={pictureRef} className="ql-photo-paint__picture" aria-hidden="true" />
      <canvas ref={overlayRef} className="ql-photo-paint__overlay" aria-hidden="true" />
      {shownBox && (
        <span
          className="ql-photo-paint__box"
          aria-hidden="true"
          data-box={[shownBox.x, shownBox.y, shownBox.width, shownBox.height].map((v) => v.toFixed(3)).join(',')}
          style={{ left: pct(shownBox.x), top: pct(shownBox.y), width: pct(shownBox.width), height: pct(shownBox.height) }}
        />
      )}
      <span className="ql-photo-paint__cursor" aria-hidden="true" style={{ left: pct(cursor[0]), top: pct(cursor[1]) }} />
    </div>
  );
}

export interface PlacesViewProps {
  /** The composed picture's width over height. */
  aspect: number;
  places: readonly { id: number; name: string; place: Crop }[];
  /** The accessible name of one picture's place. */
  label(name: string): string;
  hint: string;
  onPlace(id: number, place: Crop): void;
}

/**
 * Where each picture sits in the composed picture: a frame per picture, moved
 * by dragging it (its corner resizes) or, focused, by the arrows (Shift
 * resizes). Later pictures lie on top, as they are composed.
 */
export function PlacesView({ aspect, places, label, hint, onPlace }: PlacesViewProps) {
  const boxRef = useRef<HTMLDivElement | null>(null);
  const drag = useRef<{ id: number; x: number; y: number; start: Crop; resize: boolean } | null>(null);
  const fraction = (e: PointerEvent) => {
    const r = boxRef.current!.getBoundingClientRect();
    return { x: (e.clientX - r.left) / Math.max(1, r.width), y: (e.clientY - r.top) / Math.max(1, r.height) };
  };
  const onPointerMove = (e: PointerEvent<HTMLDivElement>) => {
    const d = drag.current;
    if (!d) return;
    const at = fraction(e);
    onPlace(d.id, movedCrop(d.start, at.x - d.x, at.y - d.y, d.resize));
  };
  const end = () => {
    drag.current = null;
  };
  const pct = (v: number) => `${(v * 100).toFixed(3)}%`;
  const ratio = Number.isFinite(aspect) && aspect > 0 ? aspect : 1;
  return (
    <div
      className="ql-photo-places"
      ref={boxRef}
      // At most 320 × 240 pixels, in the composed picture's shape.
      style={{ aspectRatio: String(ratio), width: `min(100%, ${Math.round(Math.min(320, 240 * ratio))}px)` }}
      onPointerMove={onPointerMove}
      onPointerUp={end}
      onPointerCancel={end}
    >
      {places.map(({ id, name, place }) => (
        <div
          key={id}
          className="ql-photo-places__frame"
          role="group"
          tabIndex={0}
          aria-label={label(name)}
          aria-description={hint}
          data-layer={id}
          data-place={[place.x, place.y, place.width, place.height].map((v) => v.toFixed(4)).join(',')}
          style={{ left: pct(place.x), top: pct(place.y), width: pct(place.width), height: pct(place.height) }}
          onKeyDown={(e) => {
            const d = { ArrowLeft: [-STEP, 0], ArrowRight: [STEP, 0], ArrowUp: [0, -STEP], ArrowDown: [0, STEP] }[e.key];
            if (!d) return;
            e.preventDefault();
            onPlace(id, movedCrop(place, d[0]!, d[1]!, e.shiftKey));
          }}
          onPointerDown={(e) => {
            const at = fraction(e);
            drag.current = { id, ...at, start: place, resize: (e.target as HTMLElement).dataset.handle === 'corner' };
            boxRef.current?.setPointerCapture?.(e.pointerId);
            e.preventDefault();
          }}
        >
          <span className="ql-photo-places__name" aria-hidden="true">{name}</span>
          <span className="ql-photo-crop__corner" data-handle="corner" aria-hidden="true" />
        </div>
      ))}
    </div>
  );
}
