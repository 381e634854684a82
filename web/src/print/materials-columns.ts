/**
 * The column layout of the materials table: fixed columns sized to what
 * they hold, and the material and colour name sharing the rest.
 */
import type { ColourKey, ColourKeyRow } from './colour-key';
import type { PrintFonts } from './pdf-page';
import type { PrintWording } from './print-wording';
import { measureText } from './print-text';

export const MATERIALS_GAP = 8;
const SWATCH = 12;
const KEY_MAX = 96;
const CODE_MIN = 50;
const LOT_RANGE = [50, 96] as const;
const FLEX_MIN = 40;
const MATERIAL_SHARE = 0.64;

export interface MaterialsColumn { x: number; width: number }
export interface MaterialsColumns {
  key: MaterialsColumn;
  material: MaterialsColumn | null;
  name: MaterialsColumn;
  code: MaterialsColumn | null;
  /** Right-aligned columns, by their right edge. */
  count: MaterialsColumn;
  fractional: MaterialsColumn | null;
  backstitch: MaterialsColumn | null;
  skeins: MaterialsColumn | null;
  estimate: MaterialsColumn | null;
  lot: MaterialsColumn | null;
  /** Where the letter goes in the key column. */
  letterX: number;
}

export interface MaterialsColumnsInput {
  fonts: PrintFonts;
  wording: PrintWording;
  legend: ColourKey;
  x: number;
  width: number;
  symbols: boolean;
  /** Lots print for yarn when the maker keeps dye lots. */
  lots: boolean;
}

/** The code as printed: "#" and the code, or the item-code form, and "no longer made" when discontinued. */
export function codeText(wording: PrintWording, row: ColourKeyRow): string {
  if (!row.code) return '';
  const code = row.itemCode ? wording.itemCode({ code: row.code }) : `#${row.code}`;
  return row.noLongerMade ? `${code} ${wording.noLongerMade()}` : code;
}

/** Dye lots print when the maker keeps them and some colour is a yarn or has a lot. */
export const printsLots = (dyeLots: boolean, legend: ColourKey) => dyeLots && legend.rows.some((r) => r.lot !== '' || !!r.entry?.yarn);

/** The estimate column holds amounts of colours that have no skein count. */
export const hasEstimateColumn = (legend: ColourKey) => legend.rows.some((r) => r.estimate !== '' && r.skeinCount === undefined);

export function materialsColumns(input: MaterialsColumnsInput): MaterialsColumns {
  const { fonts, wording, legend, x, width, symbols } = input;
  const widest = (texts: Iterable<string>, font: 'mono' | 'monoBold' | 'sans' | 'sansBold', size: number) => {
    let w = 0;
    for (const text of texts) w = Math.max(w, measureText(fonts, text, font, size));
    return w;
  };
  const swatchRight = symbols ? 2 * SWATCH + 3 : SWATCH;
  const letters = widest(legend.rows.map((r) => r.letter), 'monoBold', 8);
  const keyWidth = Math.min(KEY_MAX, Math.max(symbols ? 48 : 32, letters > 0 ? swatchRight + 3 + letters + 2 : 0));
  const codeWidth = legend.hasCode
    ? Math.min(width / 4, Math.max(CODE_MIN, widest(legend.rows.map((r) => codeText(wording, r)), 'mono', 7.5))) : 0;
  const lotWidth = input.lots
    ? Math.min(LOT_RANGE[1], Math.max(LOT_RANGE[0], widest([wording.colLot(), ...legend.rows.map((r) => r.lot)], 'mono', 7.5))) : 0;
  const estimateWidth = hasEstimateColumn(legend) ? (legend.hasSkeins ? 60 : 92) : 0;
  const right = [
    54, legend.hasFractional ? 48 : 0, legend.hasBackstitch ? 52 : 0, legend.hasSkeins ? 46 : 0, estimateWidth, lotWidth,
  ];
  const fixed = keyWidth + codeWidth + right.reduce((a, b) => a + b, 0);
  const columnCount = 2 + (legend.hasMaterial ? 1 : 0) + (codeWidth ? 1 : 0) + right.filter((w) => w > 0).length;
  const flexible = Math.max(FLEX_MIN, width - fixed - MATERIALS_GAP * (columnCount - 1));
  let materialWidth = 0;
  if (legend.hasMaterial) {
    materialWidth = flexible * MATERIAL_SHARE;
    // The material column grows to its longest entry as long as the names still fit beside it.
    const longestMaterial = widest(legend.rows.map((r) => r.material), 'sans', 8);
    const longestName = widest(legend.rows.map((r) => r.name), 'sansBold', 8.5);
    if (longestMaterial > materialWidth) materialWidth = Math.max(materialWidth, Math.min(longestMaterial, flexible - longestName));
  }
  const nameWidth = flexible - materialWidth;

  let at = x;
  const next = (w: number): MaterialsColumn | null => {
    if (w <= 0) return null;
    const column = { x: at, width: w };
    at += w + MATERIALS_GAP;
    return column;
  };
  const key = next(keyWidth)!;
  const material = next(materialWidth);
  const name = next(nameWidth)!;
  const code = next(codeWidth);
  const [count, fractional, backstitch, skeins, estimate, lot] = right.map(next);
  return { key, material, name, code, count: count!, fractional: fractional ?? null, backstitch: backstitch ?? null, skeins: skeins ?? null, estimate: estimate ?? null, lot: lot ?? null, letterX: x + swatchRight + 3 };
}
