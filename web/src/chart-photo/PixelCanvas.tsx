// A canvas showing RGBA pixels or a drawable picture, scaled by CSS.
import { useEffect, useRef, type CSSProperties } from 'react';

export interface PixelCanvasProps {
  width: number;
  height: number;
  pixels?: Uint8ClampedArray | null;
  picture?: CanvasImageSource | null;
  label: string;
  className?: string;
  style?: CSSProperties;
  onPointerDown?: (x: number, y: number) => void;
}

export function PixelCanvas({ width, height, pixels, picture, label, className, style, onPointerDown }: PixelCanvasProps) {
  const ref = useRef<HTMLCanvasElement | null>(null);
  useEffect(() => {
    const canvas = ref.current;
    const g = canvas?.getContext('2d');
    if (!canvas || !g) return;
    canvas.width = Math.max(1, width);
    canvas.height = Math.max(1, height);
    if (pixels && pixels.length === width * height * 4) g.putImageData(new ImageData(new Uint8ClampedArray(pixels), width, height), 0, 0);
    else if (picture) g.drawImage(picture, 0, 0, width, height);
  }, [width, height, pixels, picture]);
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
