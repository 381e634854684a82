// An assembled garment painted onto a canvas: the scene's RGBA picture drawn
// at the device ratio, shown at its CSS size.
import { useEffect, useMemo, useRef, type MouseEvent } from 'react';
import { renderGarmentScene, type GarmentScene, type PieceCharts, type SceneRender, type SceneRenderOptions } from '../garment/scene';

export interface ScenePictureProps {
  scene: GarmentScene;
  charts: PieceCharts;
  /** CSS pixels. */
  width: number;
  height: number;
  /** Device pixels per CSS pixel, at most 2. */
  ratio?: number;
  options: Omit<SceneRenderOptions, 'width' | 'height' | 'ratio'>;
  label: string;
  className?: string;
  /** Called with the picture in device pixels and a point in them. */
  onPoint?: (render: SceneRender, x: number, y: number, click: boolean) => void;
  onLeave?: () => void;
}

export function ScenePicture({ scene, charts, width, height, ratio = 1, options, label, className, onPoint, onLeave }: ScenePictureProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const r = Math.min(2, Math.max(1, ratio));
  const render = useMemo(
    () => renderGarmentScene(scene, charts, { ...options, width: Math.round(width * r), height: Math.round(height * r), ratio: r }),
    [scene, charts, options, width, height, r],
  );
  useEffect(() => {
    const ctx = canvas.current?.getContext('2d');
    if (!ctx || typeof ImageData === 'undefined') return;
    ctx.putImageData(new ImageData(render.data as Uint8ClampedArray<ArrayBuffer>, render.width, render.height), 0, 0);
  }, [render]);
  const at = (e: MouseEvent<HTMLCanvasElement>, click: boolean) => {
    if (!onPoint) return;
    const box = e.currentTarget.getBoundingClientRect();
    const sx = box.width > 0 ? render.width / box.width : r;
    const sy = box.height > 0 ? render.height / box.height : r;
    onPoint(render, (e.clientX - box.left) * sx, (e.clientY - box.top) * sy, click);
  };
  return (
    <canvas
      ref={canvas}
      role="img"
      aria-label={label}
      className={className}
      width={render.width}
      height={render.height}
      style={{ width, height }}
      data-scene-width={render.width}
      onMouseMove={onPoint ? (e) => at(e, false) : undefined}
      onClick={onPoint ? (e) => at(e, true) : undefined}
      onMouseLeave={onLeave}
    />
  );
}
