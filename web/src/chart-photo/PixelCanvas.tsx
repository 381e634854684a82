// A canvas showing RGBA pixels or a drawable picture, scaled by CSS.
import { useEffect, useRef, type CSSProperties } from 'react';
import { UNSURE_RED } from './display';

export interface PixelCanvasProps {
  width: number;
  height: number;
  pixels?: Uint8ClampedArray | null;
  picture?: CanvasImageSource | null;
  label: string;
  className?: string;
  style?: CSSProperties;
  onPointerDown?: (x: number, y: number) => void;
  /** Marks drawn over the picture, at fractions of its size; the current one is drawn dark. */
  dots?: readonly { x: number; y: number; current?: boolean }[];
}

export function PixelCanvas({ width, height, pixels, picture, label, className, style, onPointerDown, dots }: PixelCanvasProps) {
  const ref = useRef<HTMLCanvasElement | null>(null);
  useEffect(() => {
    const canvas = ref.current;
    const g = canvas?.getContext('2d');
    if (!canvas || !g) return;
    canvas.width = Math.max(1, width);
    canvas.height = Math.max(1, height);
    if (pixels && pixels.length === width * height * 4) g.putImageData(new ImageData(new Uint8ClampedArray(pixels), width, height), 0, 0);
    else if (picture) g.drawImage(picture, 0, 0, width, height);
    if (dots?.length) {
      const radius = Math.max(2, Math.min(width, height) / 150);
      for (const dot of dots) {
        g.beginPath();
        g.arc(dot.x * width, dot.y * height, dot.current ? radius * 1.6 : radius, 0, Math.PI * 2);
        g.fillStyle = dot.current ? 'rgb(0, 0, 0)' : `rgb(${UNSURE_RED.join(', ')})`;
        g.fill();
        g.lineWidth = Math.max(1, radius / 3);
        g.strokeStyle = 'rgb(255, 255, 255)';
        g.stroke();
      }
    }
  }, [width, height, pixels, picture, dots]);
  return (
    <canvas
      ref={ref}
      role="img"
      aria-label={label}
      className={className}
      style={style}
      onPointerDown={onPointerDown ? (e) => {
        const box = e.currentTarget.getBoundingClientRect();
        onPointerDown((e.clientX - box.left) / box.width, (e.clientY - box.top) / box.height);
      } : undefined}
    />
  );
}
