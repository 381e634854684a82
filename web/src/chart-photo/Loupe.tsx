// The magnifier beside a corner dot while it is dragged: 140 × 140 pixels
// showing a square of 12 % of the picture's shorter side around the dot.
import { useEffect, useRef } from 'react';

export const LOUPE_SIZE = 140;
export const LOUPE_SHARE = 0.12;

export function Loupe({ picture, width, height, x, y }: { picture: CanvasImageSource; width: number; height: number; x: number; y: number }) {
  const ref = useRef<HTMLCanvasElement | null>(null);
  useEffect(() => {
    const g = ref.current?.getContext('2d');
    if (!g) return;
    const side = LOUPE_SHARE * Math.min(width, height);
    g.fillStyle = '#ffffff';
    g.fillRect(0, 0, LOUPE_SIZE, LOUPE_SIZE);
    g.drawImage(picture, x * width - side / 2, y * height - side / 2, side, side, 0, 0, LOUPE_SIZE, LOUPE_SIZE);
    g.strokeStyle = '#d03030';
    g.beginPath();
    g.moveTo(LOUPE_SIZE / 2, 0);
    g.lineTo(LOUPE_SIZE / 2, LOUPE_SIZE);
    g.moveTo(0, LOUPE_SIZE / 2);
    g.lineTo(LOUPE_SIZE, LOUPE_SIZE / 2);
    g.stroke();
  }, [picture, width, height, x, y]);
  return (
    <canvas
      ref={ref}
      width={LOUPE_SIZE}
      height={LOUPE_SIZE}
      aria-hidden="true"
      className="ql-chartphoto__loupe"
      style={{ left: `${x * 100}%`, top: `${y * 100}%` }}
    />
  );
}
