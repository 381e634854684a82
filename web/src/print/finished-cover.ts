/**
 * The cover picture of a chart in its finished look: the piece as the
 * finished-look renderer draws it, at most 1800 pixels on its long side.
 * Drawn once when the maker asks for it; a piece that cannot be drawn gives
 * no picture, and the cover shows the chart instead.
 */
import type { Pattern, Rgb } from '../core';
import { finishedImagePixels, renderSourceOf } from '../render';
import type { FinishedEdge } from '../render/finished/piece-geometry';
import type { PrintPicture } from './print-document';

export const FINISHED_COVER_SIDE = 1800;
/** Pixels a stitch at most: a small chart is not blown up past what the renderer draws well. */
const MAX_CELL_PX = 24;

/** How the chart is shown finished: its edge, drape and stitch, as the editor keeps them. */
export interface FinishedCoverLook {
  edge: FinishedEdge;
  drape: boolean;
  stitch: string;
  turned: 'left' | 'right' | null;
  /** With the redesign off the piece stands plain, flat and on white. */
  redesign: boolean;
}

const WHITE: Rgb = { r: 255, g: 255, b: 255 };

export function finishedCoverPicture(pattern: Pattern, look: FinishedCoverLook): PrintPicture | null {
  const { cols, rows, cellAspect } = pattern.grid;
  if (!(cols > 0 && rows > 0)) return null;
  try {
    const across = cols * (cellAspect > 0 ? cellAspect : 1);
    const cellPx = Math.min(MAX_CELL_PX, Math.max(0.5, FINISHED_COVER_SIDE / Math.max(across, rows)));
    const shot = finishedImagePixels(renderSourceOf(pattern), {
      ...(look.redesign ? { edge: look.edge, drape: look.drape } : { edge: { kind: 'plain' }, drape: false, backdrop: WHITE }),
      stitch: look.stitch, turned: look.turned, cellPx, maxSide: FINISHED_COVER_SIDE, maxPixels: FINISHED_COVER_SIDE * FINISHED_COVER_SIDE,
    });
    const { width, height, data } = shot.image;
    if (!(width > 0 && height > 0)) return null;
    return { width, height, rgba: new Uint8Array(data.buffer, data.byteOffset, data.byteLength) };
  } catch {
    return null;
  }
}
