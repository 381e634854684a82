/**
 * The first edit of a chart made from a photo: grid size, squares, palette,
 * the import settings record and, where the craft has them, No stitch marks
 * on the squares the background removal emptied — one undoable step.
 */
import { applyExtensionValue, combineChanges, type Edit } from './changes';
import { CoreError } from './errors';
import { checkImportedCells, importChartCommand } from './import-chart';
import type { PaletteEntry } from './model';
import { NO_STITCH_KEY } from './no-stitch';
import { encodeRle } from './rle';

export const IMPORT_SETTINGS_KEY = 'quillora.import.settings';

export interface PhotoImportPayload {
  cols: number;
  rows: number;
  cells: Uint16Array;
  palette: readonly PaletteEntry[];
  /** The import settings record, stored as it is. */
  settings: Record<string, unknown>;
  /** One byte a square, 1 = marked No stitch; null for none. */
  noStitch?: Uint8Array | null;
  /** Further records of the run (the kept-details mask) by key, written and undone with the rest. */
  extensions?: Readonly<Record<string, unknown>>;
}

export function importPhotoCommand(payload: PhotoImportPayload, label: string): Edit & { readonly timelapse: 'whole' } {
  const { cols, rows, cells, palette, noStitch } = payload;
  const records: Record<string, unknown> = {};
  if (noStitch) records[NO_STITCH_KEY] = { version: 1, cols, rows, mask: encodeRle(noStitch) };
  const swap = importChartCommand({ cols, rows, cells, palette, records }, label);
  return {
    type: 'photo',
    label,
    timelapse: 'whole',
    apply(state, context) {
      checkImportedCells('importPhotoCommand', payload);
      if (noStitch && noStitch.length !== cells.length) {
        throw new CoreError('INVALID_ARGUMENT', 'importPhotoCommand: cells length does not match the grid.');
      }
      const content = swap.apply(state, context);
      const settings = applyExtensionValue(state.pattern, IMPORT_SETTINGS_KEY, structuredClone(payload.settings));
      const extras = Object.entries(payload.extensions ?? {}).map(([key, value]) => applyExtensionValue(state.pattern, key, structuredClone(value)));
      return combineChanges([content, settings, ...extras])!;
    },
  };
}
