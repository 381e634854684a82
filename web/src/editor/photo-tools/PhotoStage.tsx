/**
 * A photo shown to fit, with what the tool found drawn over it (outlines,
 * lines and boxes in photo fractions) and handles the person moves: by
 * pointer drag, or focused and moved with the arrow keys (Shift for bigger
 * steps). A click on the photo itself reports where, as fractions.
 */
import { useEffect, useRef, type KeyboardEvent, type PointerEvent } from 'react';
import type { RgbaPicture } from '../../photo';

export interface StageHandle {
  id: string;
  /** Fractions of the photo. */
  x: number;
  y: number;
  label: string;
}

export interface StageMarks {
  /** Segments [x0, y0, x1, y1] in fractions, with their colour. */
  segments?: { list: readonly (readonly number[])[]; colour: string }[];
  /** Boxes in fractions. */
  boxes?: { x: number; y: number; width: number; height: number; colour: string }[];
  /** Straight lines between handles, by their ids. */
  joins?: { from: string; to: string; colour: string }[];
}

const STAGE_W = 520;
const STAGE_H = 360;
const clamp01 = (v: number) => Math.min(1, Math.max(0, v));

export function stageSize(photo: { width: number; height: number }): { width: number; height: number } {
  const scale = Math.min(STAGE_W / photo.width, STAGE_H / photo.height);
  return { width: Math.max(1, Math.round(photo.width * scale)), height: Math.max(1, Math.round(photo.height * scale)) };
}

/** A handle's next place for an arrow key: a small step, or a big one with Shift; null for other keys. */
export function nudged(h: { x: number; y: number }, key: string, big: boolean): { x: number; y: number } | null {
  const step = big ? 0.05 : 0.005;
  const d = key === 'ArrowLeft' ? [-step, 0] : key === 'ArrowRight' ? [step, 0] : key === 'ArrowUp' ? [0, -step] : key === 'ArrowDown' ? [0, step] : null;
  return d ? { x: clamp01(h.x + d[0]!), y: clamp01(h.y + d[1]!) } : null;
}

export function PhotoStage(props: {
  photo: RgbaPicture;
  label: string;
  marks?: StageMarks;
  handles?: StageHandle[];
  onMove?: (id: string, x: number, y: number) => void;
  /** A click on the photo, or Enter on a handle: where, as fractions. */
  onTap?: (x: number, y: number) => void;
}) {
  const { photo, marks, handles = [] } = props;
  const size = stageSize(photo);
  const canvas = useRef<HTMLCanvasElement | null>(null);
  const picture = useRef<HTMLCanvasElement | null>(null);
  const dragging = useRef<string | null>(null);

  // The photo is put on a canvas of its own once, then drawn scaled with the marks over it.
  useEffect(() => {
    picture.current = null;
    if (typeof document === 'undefined') return;
    const c = document.createElement('canvas');
    c.width = photo.width;
    c.height = photo.height;
    const g = c.getContext('2d');
    if (!g) return;
    g.putImageData(new ImageData(new Uint8ClampedArray(photo.data), photo.width, photo.height), 0, 0);
    picture.current = c;
  }, [photo]);

  useEffect(() => {
    const g = canvas.current?.getContext('2d');
    if (!g) return;
    const { width: w, height: h } = size;
    g.clearRect(0, 0, w, h);
    if (picture.current) g.drawImage(picture.current, 0, 0, w, h);
    g.lineWidth = 2;
    for (const s of marks?.segments ?? []) {
      g.strokeStyle = s.colour;
      g.beginPath();
      for (const [x0, y0, x1, y1] of s.list) {
        g.moveTo(x0! * w, y0! * h);
        g.lineTo(x1! * w, y1! * h);
      }
      g.stroke();
    }
    for (const b of marks?.boxes ?? []) {
      g.strokeStyle = b.colour;
      g.strokeRect(b.x * w, b.y * h, b.width * w, b.height * h);
    }
    const at = new Map(handles.map((hd) => [hd.id, hd]));
    for (const j of marks?.joins ?? []) {
      const a = at.get(j.from), b = at.get(j.to);
      if (!a || !b) continue;
      g.strokeStyle = j.colour;
      g.beginPath();
      g.moveTo(a.x * w, a.y * h);
      g.lineTo(b.x * w, b.y * h);
      g.stroke();
    }
  });

  const fractionAt = (ev: PointerEvent<HTMLElement>) => {
    const r = canvas.current!.getBoundingClientRect();
    return { x: clamp01((ev.clientX - r.left) / Math.max(1, r.width)), y: clamp01((ev.clientY - r.top) / Math.max(1, r.height)) };
  };
  const onHandleKey = (hd: StageHandle) => (ev: KeyboardEvent<HTMLButtonElement>) => {
    const next = nudged(hd, ev.key, ev.shiftKey);
    if (next) {
      ev.preventDefault();
      props.onMove?.(hd.id, next.x, next.y);
    } else if (ev.key === 'Enter' && props.onTap) {
      ev.preventDefault();
      ev.stopPropagation();
      props.onTap(hd.x, hd.y);
    }
  };

  return (
    <div
      className="ql-photo-stage"
      style={{ position: 'relative', width: size.width, height: size.height }}
      onPointerMove={(ev) => {
        if (!dragging.current) return;
        const f = fractionAt(ev);
        props.onMove?.(dragging.current, f.x, f.y);
      }}
      onPointerUp={() => {
        dragging.current = null;
      }}
    >
      <canvas
        ref={canvas}
        width={size.width}
        height={size.height}
        role="img"
        aria-label={props.label}
        onPointerDown={(ev) => {
          if (!props.onTap || ev.button !== 0) return;
          const f = fractionAt(ev);
          props.onTap(f.x, f.y);
        }}
      />
      {handles.map((hd) => (
        <button
          key={hd.id}
          type="button"
          className="ql-photo-stage__handle"
          aria-label={hd.label}
          title={hd.label}
          style={{ position: 'absolute', left: hd.x * size.width - 7, top: hd.y * size.height - 7, width: 14, height: 14 }}
          onKeyDown={onHandleKey(hd)}
          onPointerDown={(ev) => {
            ev.preventDefault();
            (ev.currentTarget as HTMLElement).setPointerCapture?.(ev.pointerId);
            dragging.current = hd.id;
          }}
        />
      ))}
    </div>
  );
}
