// Charts, documents and a recording page surface for the print plan and painter tests.
import { createPattern, type CraftId, type PaletteEntry, type Pattern } from '../../../src/core';
import type { PageSurface } from '../../../src/print/page-surface';
import { layoutPrintDocument, type PrintDocumentInput } from '../../../src/print/print-document';
import { printInfo } from '../../../src/print/print-info';
import { defaultPrintSettings, type PrintSettings } from '../../../src/print/print-settings';
import { englishPrintTranslator, printWording } from '../../../src/print/print-wording';
import { printFonts } from './print-fonts';

export const translator = englishPrintTranslator();
export const wording = printWording(translator);

export const paletteEntry = (key: number, extra: Partial<PaletteEntry> = {}): PaletteEntry => ({
  key, name: `Colour ${key}`, abbrev: String.fromCharCode(64 + key), rgb: { r: (key * 70) % 256, g: (key * 40) % 256, b: 90 }, symbolId: '', order: key, ...extra,
});

/** A chart whose cells cycle through the colours in stripes of three columns. */
export function stripedChart(craft: CraftId, cols: number, rows: number, colours = 3, extra: Partial<Pattern['meta']> = {}): Pattern {
  const palette = Array.from({ length: colours }, (_, i) => paletteEntry(i + 1));
  const pattern = createPattern({ craft, cols, rows, palette });
  for (let r = 0; r < rows; r++) for (let c = 0; c < cols; c++) pattern.cells[r * cols + c] = 1 + (Math.floor(c / 3) % colours);
  Object.assign(pattern.meta, { title: 'Harbour Lights', designer: 'Ada Lind', copyright: '© 2026 Ada Lind', ...extra });
  return pattern;
}

export function documentFor(pattern: Pattern, settings: Partial<PrintSettings> = {}, extra: Partial<PrintDocumentInput> = {}) {
  return layoutPrintDocument({
    pattern, settings: { ...defaultPrintSettings(pattern.craft, 'en-US'), ...settings }, fonts: printFonts(), wording,
    info: printInfo(translator, pattern), ...extra,
  });
}

export interface Call { op: keyof PageSurface; args: unknown[] }

/** Remembers every call, in order. */
export function recordingSurface(): PageSurface & { calls: Call[]; texts(): string[] } {
  const calls: Call[] = [];
  const record = (op: keyof PageSurface) => (...args: unknown[]) => { calls.push({ op, args }); };
  return {
    calls,
    texts: () => calls.filter((c) => c.op === 'text').map((c) => c.args[0] as string),
    fillRect: record('fillRect'), strokeRect: record('strokeRect'), line: record('line'), polygon: record('polygon'),
    text: record('text'), symbol: record('symbol'), hiddenText: record('hiddenText'), cellsImage: record('cellsImage'), image: record('image'),
  };
}
