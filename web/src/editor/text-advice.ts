/**
 * What the text panel says under the size and about the font: the size
 * advice (the stitch font's sizes, an outline font's readable minimum, a
 * pixel font's exact sizes, a warning with a better font for small words),
 * notes about the grid and the font's letters, and what to do when the
 * words' font is not on this computer. Italic that needs a download.
 */
import { measureTargetFor } from '../fonts';
import { coverage, downloadSize, stitchFonts } from '../lettering';
import { refreshDraft, stitchFontById } from './drafts';
import { editorFonts, fontHasItalic, fontName, letteringOf } from './font-choice';
import { browseCatalogue } from './font-get';
import { textSpecOf, updateTextSpec } from './text-place';
import type { ToolHost } from './tools/tool-host';

export interface TextNote {
  key: string;
  vars?: Record<string, string | number>;
  /** A button under the note: what it says and what it does. */
  actions?: { label: string; run: () => void | Promise<void> }[];
}

const hasLowercase = (glyphs: Record<string, unknown>) => Object.keys(glyphs).some((ch) => ch >= 'a' && ch <= 'z');

/** The readable minimum of an outline font in rows: shipped fonts by their catalogue, others once measured; undefined while unknown. */
export function outlineMinimum(host: ToolHost, id: string): number | undefined {
  const lettering = letteringOf(host);
  if (!lettering) return undefined;
  const shipped = lettering.shipped.get(id);
  if (shipped) return shipped.minReadableRows;
  const target = measureTargetFor(id, {
    isShipped: (x) => lettering.shipped.has(x), systemFonts: lettering.systemFonts, userFontBytes: async () => null, downloadedRegular: async () => null,
  });
  const fact = target ? lettering.measures.get(target.key) : undefined;
  if (!fact) return undefined;
  return fact.minRows ?? 24;
}

/** The exact sizes of a grid font around a size: the multiple below (when there is one) and those above, three in all. */
export function gridSizes(size: number, grid: number): number[] {
  const first = Math.max(grid, Math.floor(size / grid) * grid);
  return [first, first + grid, first + 2 * grid];
}

/** The advice under the size. */
export function sizeAdvice(host: ToolHost): TextNote[] {
  const spec = textSpecOf(host);
  const size = spec.sizeRows;
  const cellsPlural = host.t(`noun.cellsPlural.${host.doc.pattern.craft}`);
  const name = fontName(host, spec.alphabetId);
  const out: TextNote[] = [];
  if (spec.quarterTurns % 2 === 1) out.push({ key: 'text.advice.turned', vars: { size, cellsPlural } });
  const stitch = stitchFontById(host, spec.alphabetId);
  if (stitch) {
    const a = stitch.height;
    out.push({ key: 'text.advice.stitchSizes', vars: { name, a, b: 2 * a, c: 3 * a, cellsPlural } });
    return out;
  }
  const min = outlineMinimum(host, spec.alphabetId);
  out.push(min === undefined ? { key: 'text.advice.capitals' } : { key: 'text.advice.clearFrom', vars: { name, min, cellsPlural } });
  if (min !== undefined && size < min) {
    const better = stitchFonts.list.find((f) => f.height === (size <= 6 ? 5 : 7));
    if (better) {
      out.push({
        key: 'text.advice.hardToRead', vars: { name, min, size, suggestion: better.name, cellsPlural },
        actions: [{ label: host.t('text.advice.useFont', { name: better.name }), run: () => void updateTextSpec(host, { alphabetId: better.id }) }],
      });
    }
  }
  const grid = letteringOf(host)?.shipped.get(spec.alphabetId)?.grid?.capCells;
  if (grid && size % grid !== 0) {
    const sizes = gridSizes(size, grid);
    out.push({
      key: 'text.advice.pixelGrid', vars: { name, a: sizes[0]!, b: sizes[1]!, c: sizes[2]!, size, cellsPlural },
      actions: sizes.map((s) => ({ label: host.t('text.advice.useSize', { size: s }), run: () => void updateTextSpec(host, { sizeRows: s }) })),
    });
  }
  return out;
}

/** The notes about the grid, the font's letters, and a font that is not on this computer. */
export function fontNotes(host: ToolHost, gettingFailed: (name: string) => void): TextNote[] {
  const spec = textSpecOf(host);
  const grid = host.doc.pattern.grid;
  const square = (grid.cellAspect || 1) === 1;
  const name = fontName(host, spec.alphabetId);
  const out: TextNote[] = [];
  const stitch = stitchFontById(host, spec.alphabetId);
  const lettering = letteringOf(host);
  if (stitch) {
    if (grid.offset) out.push({ key: 'text.note.stagger', vars: { name } });
    if (!square) out.push({ key: 'text.note.squareBlocks', vars: { name } });
    if (!hasLowercase(stitch.glyphs)) out.push({ key: 'text.note.capitalsOnly' });
    // A font the user is still drawing says how far it has come; the built-in ones are complete as they are.
    if (!stitchFonts.byId(stitch.id)) {
      const drawn = coverage(stitch);
      if (drawn.drawn < drawn.size) out.push({ key: 'text.note.coverage', vars: { rows: stitch.height, drawn: drawn.drawn, total: drawn.size } });
    }
    return out;
  }
  if (!square) out.push({ key: 'text.note.shapedOutline' });
  if (lettering?.shipped.get(spec.alphabetId)?.capitalsOnly) out.push({ key: 'text.note.capitalsOnly' });
  const status = editorFonts(host).loader?.status(spec.alphabetId, spec.italic) ?? 'ready';
  if (status !== 'missing' && status !== 'failed') return out;
  const flows = editorFonts(host).flows;
  if (spec.alphabetId.startsWith('user:')) {
    out.push({
      key: 'text.note.fileMissing', vars: { name },
      actions: flows ? [{ label: host.t('font.file.choose'), run: () => flows.chooseFontFile() }] : [],
    });
    return out;
  }
  const catalogue = browseCatalogue(host);
  const familyId = spec.alphabetId.startsWith('google:') ? spec.alphabetId.slice('google:'.length) : null;
  if (catalogue && familyId && catalogue.family(familyId)) {
    const size = downloadSize(catalogue.sizeOf(familyId, spec.bold));
    const label = size ? host.t('text.note.getSize', { name, size: host.t(size.key, size.vars) }) : host.t('text.note.get', { name });
    out.push({
      key: 'text.note.webMissing', vars: { name },
      actions: [{
        label,
        run: async () => {
          try {
            await catalogue.download(familyId, { bold: spec.bold });
          } catch {
            gettingFailed(name);
            return;
          }
          editorFonts(host).loader?.forget(spec.alphabetId);
          refreshDraft(host);
        },
      }],
    });
    return out;
  }
  out.push({ key: 'text.note.offline', vars: { name } });
  return out;
}

/**
 * Italic on or off. A downloaded web font whose italic file is not on the
 * computer gets it first (with bold when the words are bold); a failure
 * leaves italic off and answers the text to show.
 */
export async function setItalic(host: ToolHost, on: boolean): Promise<string | null> {
  const spec = textSpecOf(host);
  if (!on || !fontHasItalic(host, spec.alphabetId)) {
    updateTextSpec(host, { italic: false });
    return null;
  }
  const familyId = spec.alphabetId.startsWith('google:') ? spec.alphabetId.slice('google:'.length) : null;
  const catalogue = browseCatalogue(host);
  const record = familyId ? catalogue?.downloaded().find((r) => r.familyId === familyId) : undefined;
  if (familyId && catalogue && record && !record.files.italic) {
    host.store.set({ fontLoading: spec.alphabetId });
    try {
      await catalogue.download(familyId, { bold: spec.bold, italic: true });
    } catch {
      host.store.set({ fontLoading: null });
      return host.t('text.italic.failed');
    }
    host.store.set({ fontLoading: null });
    editorFonts(host).loader?.forget(spec.alphabetId);
    if (!catalogue.downloaded().find((r) => r.familyId === familyId)?.files.italic) return null;
  }
  updateTextSpec(host, { italic: true });
  return null;
}

export const italicOffered = (host: ToolHost): boolean => {
  const spec = textSpecOf(host);
  return spec.italic || fontHasItalic(host, spec.alphabetId);
};
