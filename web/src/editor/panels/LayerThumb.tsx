/**
 * A layer row's 28 × 28 thumbnail: the layer's squares in their palette
 * colours over the chart backdrop, or the tracing photo itself. Each pixel
 * samples the square under its centre, so a chart of any size costs the same.
 */
import { useEffect, useRef } from 'react';
import type { Layer, Pattern } from '../../core';
import type { EditorController } from '../canvas/controller';
import './yarn-layers.css';
import { layerSquares } from '../layer-ops';

export const THUMB_PX = 28;

/** The thumbnail as RGBA bytes (transparent where the layer is empty), the chart fitted and centred. */
export function thumbPixels(pattern: Pick<Pattern, 'palette' | 'grid'>, squares: ArrayLike<number>, size = THUMB_PX): Uint8ClampedArray<ArrayBuffer> {
  const { cols, rows } = pattern.grid;
  const out = new Uint8ClampedArray(new ArrayBuffer(size * size * 4));
  if (cols <= 0 || rows <= 0) return out;
  const colours = new Map(pattern.palette.map((e) => [e.key, e.rgb]));
  const scale = Math.max(cols, rows) / size;
  const offX = (size - cols / scale) / 2, offY = (size - rows / scale) / 2;
  for (let y = 0; y < size; y++) {
    const row = Math.floor((y + 0.5 - offY) * scale);
    if (row < 0 || row >= rows) continue;
    for (let x = 0; x < size; x++) {
      const col = Math.floor((x + 0.5 - offX) * scale);
      if (col < 0 || col >= cols) continue;
      const rgb = colours.get(squares[row * cols + col] ?? 0);
      if (!rgb) continue;
      const at = (y * size + x) * 4;
      out[at] = rgb.r;
      out[at + 1] = rgb.g;
      out[at + 2] = rgb.b;
      out[at + 3] = 255;
    }
  }
  return out;
}

export function LayerThumb({ ctl, layer }: { ctl: EditorController; layer: Layer }) {
  const ref = useRef<HTMLCanvasElement | null>(null);
  const pattern = ctl.doc.pattern;
  const squares = layerSquares(ctl, layer);
  useEffect(() => {
    const g = ref.current?.getContext?.('2d');
    if (!g || !squares) return;
    g.putImageData(new ImageData(thumbPixels(pattern, squares), THUMB_PX, THUMB_PX), 0, 0);
  });
  if (layer.kind === 'reference') {
    return <img className="ql-layer__thumb" src={layer.reference.image.dataUrl} alt="" width={THUMB_PX} height={THUMB_PX} />;
  }
  if (!squares) return <span className="ql-layer__thumb" aria-hidden="true" />;
  return <canvas ref={ref} className="ql-layer__thumb" width={THUMB_PX} height={THUMB_PX} aria-hidden="true" />;
}
