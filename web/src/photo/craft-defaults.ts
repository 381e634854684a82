/** What a photo conversion starts from for each craft: width in squares, most colours, cleanup, and the squares' shape. */
import { cellAspect, defaultGauge, isCraft } from '../core';

export interface CraftPhotoDefaults {
  widthCells: number;
  maxColors: number;
  cleanup: number;
  mode: 'auto';
  maxColorsPerRow?: number;
  /** Width of one square divided by its height. */
  cellAspect: number;
}

const TABLE: Readonly<Record<string, readonly [number, number, number]>> = Object.freeze({
  crossStitch: [40, 8, 1],
  c2c: [40, 5, 2],
  graphghan: [40, 6, 2],
  tapestry: [30, 4, 2],
  mosaicOverlay: [40, 2, 2],
  mosaicInset: [40, 2, 2],
  filet: [30, 1, 1],
  tunisian: [40, 6, 2],
  grannyPixel: [16, 6, 1],
  knitStranded: [32, 4, 2],
  knitIntarsia: [40, 6, 2],
  diamondPainting: [60, 12, 1],
  beadLoom: [30, 8, 1],
  beadPeyote: [30, 8, 1],
  beadBrick: [30, 8, 1],
  weaving: [30, 4, 2],
});

export function craftPhotoDefaults(craft: string): CraftPhotoDefaults {
  const row = Object.prototype.hasOwnProperty.call(TABLE, craft) ? TABLE[craft] : undefined;
  if (!row || !isCraft(craft)) throw new RangeError(`Unknown craft ${JSON.stringify(String(craft))}.`);
  const gauge = defaultGauge(craft);
  return {
    widthCells: row[0],
    maxColors: row[1],
    cleanup: row[2],
    mode: 'auto',
    ...(craft === 'knitStranded' ? { maxColorsPerRow: 2 } : {}),
    cellAspect: gauge ? cellAspect(gauge) : 1,
  };
}
