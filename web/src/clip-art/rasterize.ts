/** Drawing an SVG text into RGBA pixels, its longer side at the asked size, on a cleared canvas. */
import type { RgbaPicture } from '../photo';

export const RASTER_FAILED = 'Clip art SVG failed to rasterize.';
export const NO_2D_CONTEXT = 'Clip art rasterize: 2D canvas context unavailable.';

/** The pixel size of a w × h drawing whose longer side becomes `size`. */
export function rasterSize(w: number, h: number, size: number): { width: number; height: number } {
  const scale = size / Math.max(w, h);
  return { width: Math.max(1, Math.round(w * scale)), height: Math.max(1, Math.round(h * scale)) };
}

export interface RasterPlatform {
  loadImage(url: string): Promise<{ naturalWidth: number; naturalHeight: number; source: CanvasImageSource }>;
  makeCanvas(width: number, height: number): { getContext(kind: '2d'): CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D | null };
}

const browser: RasterPlatform = {
  loadImage: (url) =>
    new Promise((resolve, reject) => {
      const img = new Image();
      img.onload = () => resolve({ naturalWidth: img.naturalWidth, naturalHeight: img.naturalHeight, source: img });
      img.onerror = () => reject(new Error(RASTER_FAILED));
      img.src = url;
    }),
  makeCanvas: (width, height) => {
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    return canvas;
  },
};

export async function rasterizeClipArt(svg: string, size = 256, platform: RasterPlatform = browser): Promise<RgbaPicture> {
  const url = URL.createObjectURL(new Blob([svg], { type: 'image/svg+xml' }));
  try {
    let image;
    try {
      image = await platform.loadImage(url);
    } catch {
      throw new Error(RASTER_FAILED);
    }
    const w = image.naturalWidth || size, h = image.naturalHeight || size;
    const { width, height } = rasterSize(w, h, size);
    const context = platform.makeCanvas(width, height).getContext('2d');
    if (!context) throw new Error(NO_2D_CONTEXT);
    context.clearRect(0, 0, width, height);
    context.drawImage(image.source, 0, 0, width, height);
    const data = context.getImageData(0, 0, width, height).data;
    return { width, height, data: new Uint8ClampedArray(data.buffer.slice(0)) };
  } finally {
    URL.revokeObjectURL(url);
  }
}
