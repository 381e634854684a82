/**
 * A converted stamp as a block the editor can float: colours keyed 1…n in the
 * result's order, named after their matched yarn shade or automatically,
 * lettered and given symbols as new chart colours are; a colour that reused a
 * chart colour takes that colour's record under the block's key and order.
 */
import type { ChartBlock, PaletteEntry } from '../../core';
import type { ArtResult } from '../../clip-art';
import { automaticName } from '../palette-naming';
import { nextLetter, symbolForNewColor } from '../palette-ops';

export function artBlock(result: ArtResult, chartPalette: readonly PaletteEntry[], colourName: (id: string) => string): ChartBlock {
  const palette: PaletteEntry[] = [];
  result.colors.forEach((colour, i) => {
    const key = i + 1;
    const reused = colour.reusedPaletteKey !== undefined ? chartPalette.find((e) => e.key === colour.reusedPaletteKey) : undefined;
    if (reused) {
      palette.push({ ...structuredClone(reused), key, order: i });
      return;
    }
    const shade = colour.catalog && 'name' in colour.catalog ? colour.catalog : null;
    const so = { palette };
    palette.push({
      key,
      name: shade?.name ? shade.name : automaticName(so, colour.rgb, colourName),
      ...(shade?.name ? {} : { nameAuto: true }),
      abbrev: nextLetter(so),
      rgb: { ...colour.rgb },
      symbolId: symbolForNewColor(so, colour.rgb),
      order: i,
      ...(shade
        ? { yarn: { brand: shade.brand, ...(shade.line !== undefined ? { line: shade.line } : {}), colorName: shade.name, colorCode: shade.code, lineId: shade.catalogId } }
        : {}),
    });
  });
  return { cols: result.cols, rows: result.rows, cells: result.cells.slice(), palette };
}

/** The chart's colours as the converter's target palette, yarn colours with their line and code. */
export function artPaletteOf(palette: readonly PaletteEntry[]): { key: number; rgb: { r: number; g: number; b: number }; catalog?: { catalogId: string; code: string } }[] {
  return palette.map((e) => ({
    key: e.key,
    rgb: { ...e.rgb },
    ...(e.yarn?.lineId && e.yarn.colorCode ? { catalog: { catalogId: e.yarn.lineId, code: e.yarn.colorCode } } : {}),
  }));
}

/** "key:r,g,b" for every chart colour, joined by "|": part of a preview's cache key. */
export const paletteSignature = (palette: readonly PaletteEntry[]): string => palette.map((e) => `${e.key}:${e.rgb.r},${e.rgb.g},${e.rgb.b}`).join('|');
