// The Print / Export dialog's working state: how it opens on the remembered
// packages, saving the settings as one edit only when they changed, the
// preview keys, and garment packages prepared after a pause, the previous
// preparation cancelled by each change.
import { describe, expect, it, vi } from 'vitest';
import { ChartDocument, NO_STITCH_KEY, NoStitchMask, type CraftId, type Pattern } from '../../../src/core';
import { CHART_SIZING_KEY, type ChartSizing } from '../../../src/print/packages/chart-sizing';
import { chartSizingEdit, partBackgrounds } from '../../../src/print/dialog/own-size-table';
import { PATTERN_MAKER_KEY } from '../../../src/instructions';
import { ExportExtensionError } from '../../../src/services/errors';
import { createLookup, shellStrings } from '../../../src/strings';
import { editorStrings } from '../../../src/strings/en-editor';
import { defaultPrintSettings, type PrintSettings } from '../../../src/print/print-settings';
import {
  exportChoiceReason, openingSettings, packageOf, packageSections, PrintSession, sizesReasonText, symbolsFix, symbolsTooSmall, writingLanguages, type PrintDialogDeps, type Sections,
} from '../../../src/print/dialog';
import { preparePrintDocuments, yarnLookupFrom, yarnLotsOf, type PrepareOptions, type PrepareRequest, type PrepareResult } from '../../../src/print/prepare';
import { findBuyerMarkInPdf, prepareBuyerMark } from '../../../src/print/buyers';
import type { StashEntry } from '../../../src/yarn';
import { printColorways } from '../../../src/app/print-colorways';
import { GarmentPackages } from '../../../src/print/prepare/garment-packages';
import { draftGarment, garmentTemplate } from '../../../src/garment';
import { cellMmForPerInch, customStart, perInchOf } from '../../../src/print/dialog/cell-size';
import { printFonts } from './print-fonts';
import { documentFor, stripedChart, wording } from './print-fixtures';

const t = createLookup([editorStrings, shellStrings]);
const graph = packageSections('graph');
const pattern = packageSections('pattern');

describe('export packages', () => {
  it.each([
    [graph, 'graph'],
    [{ ...graph, notes: undefined } as unknown as Sections, 'graph'],
    [pattern, 'pattern'],
    [packageSections('both'), 'both'],
    [{ ...graph, terms: false }, 'custom'],
  ])('%o is %s', (sections, name) => {
    expect(packageOf(sections)).toBe(name);
  });

  const settings = (extra: Partial<PrintSettings> = {}) => ({ ...defaultPrintSettings('graphghan', 'en-US'), ...extra });
  it.each([
    ['nothing remembered keeps the chart’s sections', settings(), false, true, null, settings().sections],
    ['remembered sections are used', settings(), false, true, { ...graph, terms: false }, { ...graph, terms: false }],
    ['without written instructions a remembered package becomes the graph package', settings(), false, false, pattern, graph],
    ['without written instructions custom sections stay', settings(), false, false, { ...graph, cover: false }, { ...graph, cover: false }],
    ['a cross-stitch chart keeps its chart and no written rows', settings({ sections: { ...pattern } }), true, true, null, { ...pattern, chart: true, instructions: false }],
    ['a record from the first print layout is left alone', settings({ fillChartPages: undefined }), false, false, graph, settings().sections],
  ])('%s', (_, loaded, crossStitch, writtenAvailable, remembered, expected) => {
    const opened = openingSettings({ settings: loaded, crossStitch, writtenAvailable, remembered, essentialsChosen: false });
    expect(opened.settings.sections).toEqual(expected);
  });
});

function sessionFor(extra: Partial<PrintDialogDeps> = {}, chart: Partial<PrintDialogDeps['chart']> = {}) {
  const applySettings = vi.fn();
  const remembered = { sections: null as Sections | null, essentials: false };
  const deps: PrintDialogDeps = {
    chart: { pattern: stripedChart('graphghan', 120, 140), fileName: 'Harbour Lights', folder: '/charts', readOnly: false, garment: null, applySettings, ...chart },
    t, locale: 'en-US', loadFonts: async () => printFonts(),
    remembered: () => remembered,
    remember: (sections, essentials) => { remembered.sections = sections; remembered.essentials = essentials; },
    brand: () => ({ name: '', terms: '', patternNumber: '', version: '', shop: '', placement: 'off' }),
    setBrandPlacement: () => undefined,
    files: { pickExportLocation: async () => null, writeExport: async () => undefined },
    toast: vi.fn(), log: { info: vi.fn(), warn: vi.fn() }, now: () => new Date(0),
    printer: { doc: {} as Document, print: () => undefined, encode: async () => new Blob() },
    ...extra,
  };
  return { session: new PrintSession(deps), applySettings, remembered, deps };
}

describe('why written instructions cannot be made', () => {
  const marked = (pattern: Pattern) => {
    const mask = NoStitchMask.empty(pattern.grid.cols, pattern.grid.rows);
    mask.mask[0] = 1;
    pattern.extensions[NO_STITCH_KEY] = mask.encodeRecord();
    return pattern;
  };
  const chart = (craft: CraftId, instructions: Partial<Pattern['instructions']> = {}) => {
    const pattern = stripedChart(craft, 12, 12);
    Object.assign(pattern.instructions, instructions);
    return pattern;
  };
  it.each([
    ['corner-to-corner with no-stitch shaping', marked(chart('c2c')), 'print.exportChoice.missingC2cShapingMethod'],
    ['corner-to-corner in single crochet tiles', chart('c2c', { c2cTile: 'sc' }), 'print.exportChoice.missingC2cRecipe'],
    ['intarsia in the round', chart('knitIntarsia', { knitConstruction: 'inTheRound' }), 'print.exportChoice.missingIntarsiaMethod'],
    ['stranded in the round with no-stitch shaping', marked(chart('knitStranded', { knitConstruction: 'inTheRound' })), 'print.exportChoice.missingRoundShapingMethod'],
    ['stranded in the round unshaped', chart('knitStranded', { knitConstruction: 'inTheRound' }), null],
    ['corner-to-corner in double crochet tiles', chart('c2c', { c2cTile: 'dc' }), null],
  ])('%s', (_, pattern, reason) => {
    expect(exportChoiceReason(pattern)).toBe(reason);
  });

  it('refuse the written packages with the reason while the graph package stays open', async () => {
    const { session } = sessionFor({}, { pattern: chart('c2c', { c2cTile: 'sc' }) });
    await session.open();
    session.choosePackage('both');
    expect(session.get().packageRefusal).toBe('print.exportChoice.missingC2cRecipe');
    session.choosePackage('graph');
    expect(session.get().packageChoice).toBe('graph');
    expect(session.get().packageRefusal).toBeNull();
  });
});

describe('the dialog’s settings', () => {
  it('are written as one edit only when they changed, and remembered for other charts', async () => {
    const unchanged = sessionFor();
    await unchanged.session.open();
    unchanged.session.close();
    expect(unchanged.applySettings).not.toHaveBeenCalled();

    const back = sessionFor();
    await back.session.open();
    back.session.setSection('terms', false);
    back.session.setSection('terms', true);
    back.session.close();
    expect(back.applySettings).not.toHaveBeenCalled();

    const changed = sessionFor();
    await changed.session.open();
    changed.session.choosePackage('graph');
    changed.session.setSection('cover', false);
    changed.session.close();
    changed.session.close();
    expect(changed.applySettings).toHaveBeenCalledTimes(1);
    expect(changed.applySettings.mock.calls[0]![0].sections).toEqual({ ...graph, cover: false });
    expect(changed.remembered).toEqual({ sections: { ...graph, cover: false }, essentials: true });
  });

  it('refuses a written package for a chart without written rows and keeps a cross-stitch chart', async () => {
    const { session } = sessionFor({}, { pattern: stripedChart('crossStitch', 30, 30) });
    await session.open();
    session.choosePackage('pattern');
    expect(session.get().packageRefusal).toBe('print.exportChoice.noWritten');
    session.setSection('chart', false);
    expect(session.get().settings.sections.chart).toBe(true);
  });

  it('prints in the chosen writing language, its first region stored as none', async () => {
    const { session } = sessionFor();
    await session.open();
    expect(session.get().documents[0]!.wording.pageOf({ page: 1, total: 2 })).toBe('Page 1 of 2');
    const es = writingLanguages().find((l) => l.id === 'es')!;
    session.setLanguage('es', es.regions[0]?.id ?? null);
    expect(session.get().choice).toEqual({ lang: 'es' });
    expect(session.get().documents[0]!.wording.pageOf({ page: 1, total: 2 })).not.toBe('Page 1 of 2');
    session.setLanguage('__proto__');
    expect(session.get().choice).toEqual({ lang: 'es' });
  });

  it('prints the pattern maker’s beta line on its garment pieces only', async () => {
    const betaLine = () => 'Made with the pattern maker (beta).';
    const piece = stripedChart('knitStranded', 30, 30);
    piece.extensions[PATTERN_MAKER_KEY] = { garmentId: 'hat', size: 'M' };
    for (const [pattern, expected] of [[piece, ['Made with the pattern maker (beta).']], [stripedChart('knitStranded', 30, 30), []]] as const) {
      const { session } = sessionFor({ betaLine }, { pattern });
      await session.open();
      expect(session.get().documents[0]!.noticeLines).toEqual(expected);
    }
  });

  it('shows the fonts failure and offers no pages', async () => {
    const { session } = sessionFor({ loadFonts: async () => { throw new Error('print font x: HTTP 404'); } });
    await session.open();
    expect(session.get().status).toBe('fontsFailed');
    expect(session.get().documents).toEqual([]);
  });
});

describe('the preview', () => {
  it('moves by PageDown, PageUp, the arrows, Home and End within the pages', async () => {
    const { session } = sessionFor();
    await session.open();
    const { pageCount } = session.get();
    expect(pageCount).toBeGreaterThan(3);
    const at = (keys: string[]) => { for (const key of keys) session.previewKey(key); return session.get().pageIndex; };
    expect(at(['PageDown', 'ArrowRight'])).toBe(2);
    expect(at(['PageUp'])).toBe(1);
    expect(at(['End', 'PageDown'])).toBe(pageCount - 1);
    expect(at(['Home', 'ArrowLeft'])).toBe(0);
    expect(session.previewKey('x')).toBe(false);
  });

  it('moves between the size modes by the arrow keys, wrapping, and prepares every offered size after the pause', async () => {
    const timers: (() => void)[] = [];
    const packages = { offeredSizes: () => ['S', 'M', 'L'], prepare: vi.fn() };
    const prepare = vi.fn(async (_request: PrepareRequest, _options: PrepareOptions): Promise<PrepareResult> => ({
      documents: [], multisize: { sizes: ['S', 'M', 'L'], excluded: [] }, writtenAvailable: true, capability: null, currentEssentialsAvailable: true, chartGrid: null,
    }));
    const { session, applySettings } = sessionFor({ packages, prepare, schedule: (run) => { timers.push(run); return () => undefined; } });
    await session.open();
    expect(session.get().sizesReason).toBeNull();
    const modes = ['ArrowDown', 'ArrowDown', 'ArrowUp', 'End', 'Home', 'ArrowLeft'].map((key) => { session.sizeModeKey(key); return session.get().sizeMode; });
    expect(modes).toEqual(['all', 'current', 'all', 'all', 'current', 'all']);
    timers.at(-1)!();
    await vi.waitFor(() => expect(prepare).toHaveBeenCalledTimes(1));
    expect(prepare.mock.calls[0]![0].requestedSizes).toEqual(['S', 'M', 'L']);
    // Settings are not written into the chart while every size is printed.
    session.setSection('terms', false);
    session.close();
    expect(applySettings).not.toHaveBeenCalled();
  });

  it('picking another size prints that one size; picking the chart’s own goes back to it; the arrow keys leave the pick', async () => {
    const timers: (() => void)[] = [];
    const packages = { offeredSizes: () => ['S', 'M', 'L'], currentSize: () => 'M', prepare: vi.fn() };
    const prepare = vi.fn(async (request: PrepareRequest): Promise<PrepareResult> => ({
      documents: [], multisize: { sizes: request.requestedSizes, excluded: [] }, writtenAvailable: true, capability: null, currentEssentialsAvailable: true, chartGrid: null,
    }));
    const { session } = sessionFor({ packages, prepare, schedule: (run) => { timers.push(run); return () => undefined; } });
    await session.open();
    expect(session.get()).toMatchObject({ sizes: ['S', 'M', 'L'], currentSize: 'M', sizeMode: 'current' });
    session.pickSize('XXL');
    expect(session.get().sizeMode).toBe('current');
    session.pickSize('L');
    expect(session.get()).toMatchObject({ sizeMode: 'selected', selectedSizes: ['L'] });
    timers.at(-1)!();
    await vi.waitFor(() => expect(prepare).toHaveBeenCalledTimes(1));
    expect(prepare.mock.calls[0]![0].requestedSizes).toEqual(['L']);
    session.sizeModeKey('ArrowDown');
    expect(session.get()).toMatchObject({ sizeMode: 'all', selectedSizes: [] });
    session.pickSize('L');
    session.pickSize('M');
    expect(session.get()).toMatchObject({ sizeMode: 'current', selectedSizes: [] });
  });

  it('asks for a confirmed size table when the builder offers no sizes', async () => {
    const { session } = sessionFor({ packages: { offeredSizes: () => [], validateWorksheet: vi.fn(), prepare: vi.fn() } });
    await session.open();
    session.sizeModeKey('ArrowDown');
    expect(session.get()).toMatchObject({ sizeMode: 'current', sizesReason: 'print.sizes.confirmTable' });
  });

  it('keeps other sizes closed when no package builder exists, whatever the keys', async () => {
    const { session } = sessionFor({ packages: null });
    await session.open();
    for (const key of ['ArrowDown', 'End', 'ArrowUp']) session.sizeModeKey(key);
    expect(session.get().sizeMode).toBe('current');
    expect(session.get().sizesReason).toBe('print.sizes.unavailable');
  });

  it('says why a made garment piece cannot be drafted in other sizes, as a sentence, and keeps the general note for other charts', async () => {
    const piece = () => {
      const template = garmentTemplate('scarf')!;
      return structuredClone(draftGarment(template, { size: 'teen', measurements: template.prefill('teen') }, {}).patterns.pieces[0]!.pattern);
    };
    const record = (p: Pattern) => p.extensions[PATTERN_MAKER_KEY] as Record<string, unknown>;
    const gone = piece();
    record(gone).garmentId = 'no-such-garment';
    const noInput = piece();
    delete record(noInput).input;
    const cases: [Pattern, string, string][] = [
      [gone, 'print.sizes.issue.unavailableDefinition', 'This garment’s template is not available.'],
      [noInput, 'print.sizes.issue.missingInput', 'The garment’s measurements are missing.'],
      [stripedChart('graphghan', 12, 12), 'print.sizes.unavailable', t('print.sizes.unavailable')],
    ];
    for (const [chart, key, text] of cases) {
      const { session } = sessionFor({ packages: new GarmentPackages() }, { pattern: chart });
      session.sizeModeKey('ArrowDown');
      expect(session.get()).toMatchObject({ sizeMode: 'current', sizesReason: key, sizes: [] });
      expect(sizesReasonText(t, key).replace(/'/g, '’')).toBe(text);
    }
    // A piece that can be graded offers its sizes with no note.
    expect(sessionFor({ packages: new GarmentPackages() }, { pattern: piece() }).session.get().sizesReason).toBeNull();
  });
});

describe('the chart options', () => {
  it('offer the symbols fix with fewer pages when squares are too small for symbols', async () => {
    const chart = stripedChart('crossStitch', 200, 260);
    chart.extensions['quillora.print'] = { fillChartPages: false };
    const { session } = sessionFor({}, { pattern: chart });
    await session.open();
    session.setChartOptions({ sizing: 'fitPage' });
    expect(session.get().symbols).toBe('fixable');
    const before = session.get().documents[0]!;
    const layout = (settings: PrintSettings) => documentFor(before.pattern, settings);
    const small = layout({ ...before.settings, sizing: 'cell', cellMm: 2.5 }).pages.length;
    const perPage = symbolsFix(before, layout)!;
    session.fitSymbols();
    const after = session.get();
    expect(after.symbols).toBe('ok');
    expect(symbolsTooSmall(after.documents[0]!)).toBe(false);
    expect(after.pageCount).toBeLessThanOrEqual(small);
    expect(after.settings.sizing).toBe(perPage.sizing);
  });

  it.each([
    ['an overlap past its range', { overlap: 400 }, { overlap: 10 }],
    ['an overlap that is not a number', { overlap: Number.NaN }, { overlap: 0 }],
    ['black-and-white sheets', { bwSheet: true }, { bwSheet: true }],
  ])('take %s as a settings change', async (_, change, expected) => {
    const { session, applySettings } = sessionFor();
    await session.open();
    session.setPageOptions(change);
    expect(session.get().settings).toMatchObject(expected);
    session.close();
    expect(applySettings.mock.calls[0]![0]).toMatchObject(expected);
  });

  it('move the preview to the first chart page and say how the chart pages come out', async () => {
    const toast = vi.fn();
    const { session } = sessionFor({ toast });
    await session.open();
    session.previewKey('End');
    session.setChartOptions({ sizing: 'cell', cellMm: 6.35 });
    const { documents, pageIndex } = session.get();
    expect(documents[0]!.pages[pageIndex]!.kind).toBe('chart');
    expect(documents[0]!.pages.slice(0, pageIndex).some((p) => p.kind === 'chart')).toBe(false);
    expect(toast.mock.calls.at(-1)![0].message).toMatch(new RegExp(`^Chart pages from page ${pageIndex + 1}: Large, About 4 squares per inch · \\d+ pages in all$`));
  });
});

describe('the actions', () => {
  it('save the settings first, then a PDF with a toast that shows the file; a stop saves nothing and says so', async () => {
    const toast = vi.fn();
    const reveal = vi.fn(async () => undefined);
    const written: string[] = [];
    const files = { pickExportLocation: async () => '/charts/Harbour Lights.pdf', writeExport: async (path: string) => { written.push(path); } };
    const { session, applySettings } = sessionFor({ toast, reveal, files });
    await session.open();
    session.setSection('terms', false);
    await session.savePdf();
    expect(applySettings).toHaveBeenCalledTimes(1);
    expect(written).toEqual(['/charts/Harbour Lights.pdf']);
    const saved = toast.mock.calls.at(-1)![0];
    expect(saved.message).toBe('Saved Harbour Lights.pdf');
    saved.action.run();
    expect(reveal).toHaveBeenCalledWith('/charts/Harbour Lights.pdf');

    const running = session.savePdf();
    expect(session.get().action?.kind).toBe('pdf');
    await session.print();
    session.stopAction();
    await running;
    expect(toast.mock.calls.at(-1)![0].message).toBe('Stopped. Nothing was saved or printed.');
    expect(written).toHaveLength(1);
    expect(session.get().action).toBeNull();
  });

  it.each([
    ['a refused extension', async () => { throw new ExportExtensionError('pdf'); }, 'The file name must end in .pdf.'],
    ['a failed write', async () => '/charts/x.pdf', 'The PDF could not be saved. Please try again.'],
  ])('turn %s into its message', async (_, pickExportLocation, message) => {
    const toast = vi.fn();
    const files = { pickExportLocation, writeExport: async () => { throw new Error('disk full'); } };
    const { session } = sessionFor({ toast, files });
    await session.open();
    await session.savePdf();
    expect(toast.mock.calls.at(-1)![0]).toMatchObject({ message, kind: 'error' });
  });
});

describe('garment packages', () => {
  it('are prepared after the pause, each change cancelling the one before', async () => {
    const timers: (() => void)[] = [];
    const signals: AbortSignal[] = [];
    const front = stripedChart('knitStranded', 30, 30);
    const prepare = vi.fn(async (request: PrepareRequest, options: PrepareOptions): Promise<PrepareResult> => {
      signals.push(options.signal!);
      options.onProgress?.({ phase: 'layout', done: 0, total: request.pieces.length });
      return { documents: [documentFor(front), documentFor(front)], multisize: null, writtenAvailable: true, capability: null, currentEssentialsAvailable: true, chartGrid: null };
    });
    const schedule = vi.fn((run: () => void, ms: number) => { expect(ms).toBe(150); timers.push(run); return () => { timers.splice(timers.indexOf(run), 1); }; });
    const { session } = sessionFor({ prepare, schedule }, { pattern: front, garment: { title: 'Hoodie', pieces: [{ key: 'front', name: 'Front', pattern: front }, { key: 'back', name: 'Back', pattern: null }] } });
    await session.open();
    session.setScope('garment');
    session.setSection('terms', false);
    expect(timers).toHaveLength(1);
    expect(prepare).not.toHaveBeenCalled();
    timers.shift()!();
    await vi.waitFor(() => expect(session.get().preparing).toBeNull());
    expect(prepare.mock.calls[0]![0].pieces).toEqual([front, null]);
    expect(prepare.mock.calls[0]![0].pieceNames).toEqual(['Front', 'Back']);
    expect(prepare.mock.calls[0]![0].pieceKeys).toEqual(['front', 'back']);
    expect(session.get().documents).toHaveLength(2);

    // A change while a preparation runs aborts it.
    let release!: () => void;
    prepare.mockImplementationOnce(async (_, options) => {
      signals.push(options.signal!);
      await new Promise<void>((resolve) => { release = resolve; });
      throw new DOMException('stopped', 'AbortError');
    });
    session.setSection('cover', false);
    timers.shift()!();
    session.setSection('cover', true);
    expect(signals.at(-1)!.aborted).toBe(true);
    release();
    timers.shift()!();
    await vi.waitFor(() => expect(prepare).toHaveBeenCalledTimes(3));
  });

  it('keep the sizes a package holds and the sizes it left out', async () => {
    const front = stripedChart('knitStranded', 30, 30);
    const excluded = [{ size: 'XL', pieceId: 'front', code: 'tooSmall' }];
    const prepare = vi.fn(async (): Promise<PrepareResult> => ({
      documents: [documentFor(front)], multisize: { sizes: ['S', 'M'], excluded }, writtenAvailable: true, capability: null, currentEssentialsAvailable: true, chartGrid: null,
    }));
    const timers: (() => void)[] = [];
    const { session } = sessionFor({ prepare, schedule: (run) => { timers.push(run); return () => undefined; } }, { pattern: front, garment: { title: 'Hoodie', pieces: [{ key: 'front', name: 'Front', pattern: front }, { key: 'back', name: 'Back', pattern: null }] } });
    await session.open();
    expect(session.get().packageSizes).toBeNull();
    session.setScope('garment');
    timers.shift()!();
    await vi.waitFor(() => expect(session.get().packageSizes).toEqual(['S', 'M']));
    expect(session.get().excluded).toEqual(excluded);
    session.setScope('piece');
    expect(session.get()).toMatchObject({ packageSizes: null, excluded: [] });
  });

  it('fall back to the graph package when the worker finds no checked written rows', async () => {
    const front = stripedChart('knitStranded', 30, 30);
    const prepare = vi.fn(async (): Promise<PrepareResult> => ({
      documents: [], multisize: null, writtenAvailable: false, capability: null, currentEssentialsAvailable: false, chartGrid: null,
    }));
    const timers: (() => void)[] = [];
    const { session } = sessionFor({ prepare, schedule: (run) => { timers.push(run); return () => undefined; } }, { pattern: front, garment: { title: 'Hoodie', pieces: [{ key: 'front', name: 'Front', pattern: front }, { key: 'back', name: 'Back', pattern: front }] } });
    await session.open();
    session.choosePackage('both');
    session.setScope('garment');
    timers.shift()!();
    await vi.waitFor(() => expect(session.get().packageChoice).toBe('graph'));
    expect(session.get().settings.sections).toEqual(graph);
    expect(timers).toHaveLength(1);
  });

  it('shows a refusal as it is and offers to try again', async () => {
    const front = stripedChart('knitStranded', 30, 30);
    const prepare = vi.fn(async () => { throw Object.assign(new Error('The garment piece “Back” could not be read.'), { public: true }); });
    const timers: (() => void)[] = [];
    const { session } = sessionFor({ prepare, schedule: (run) => { timers.push(run); return () => undefined; } }, { pattern: front, garment: { title: 'Hoodie', pieces: [{ key: 'front', name: 'Front', pattern: front }, { key: 'back', name: 'Back', pattern: null }] } });
    await session.open();
    session.setScope('garment');
    timers.shift()!();
    await vi.waitFor(() => expect(session.get().prepareError).toBe('The garment piece “Back” could not be read.'));
    session.retry();
    expect(timers).toHaveLength(1);
  });
});

describe('the essentials trial', () => {
  it('a chart whose written rows cannot be made falls back to the charts package, and the written packages are refused', async () => {
    const { session } = sessionFor({}, { pattern: stripedChart('mosaicOverlay', 12, 12) });
    await session.open();
    expect(session.get().writtenAvailable).toBe(true);
    session.choosePackage('pattern');
    expect(session.get()).toMatchObject({ packageChoice: 'graph', writtenAvailable: false, essentials: true });
    expect(session.get().settings.sections).toEqual(graph);
    session.choosePackage('both');
    expect(session.get()).toMatchObject({ packageChoice: 'graph', packageRefusal: 'print.exportChoice.noWritten' });
  });

  it('a chart whose rows are written keeps the package chosen', async () => {
    const { session } = sessionFor({}, { pattern: stripedChart('graphghan', 12, 12) });
    await session.open();
    session.choosePackage('both');
    expect(session.get()).toMatchObject({ packageChoice: 'both', writtenAvailable: true });
  });
});

describe('yarn facts on the pages', () => {
  it('marks a shade the yarn library says is no longer made, and an item number, looked up once for every printed chart', async () => {
    const pattern = stripedChart('graphghan', 12, 12, 2);
    pattern.palette[0]!.yarn = { lineId: 'soft-dk', line: 'Soft DK', brand: 'Fenwick', colorCode: '101' };
    pattern.palette[1]!.yarn = { lineId: 'soft-dk', line: 'Soft DK', brand: 'Fenwick', colorCode: 'A-7' };
    const findShade = vi.fn((_line: string, code: unknown) => ({ discontinued: code === '101', codeKind: code === 'A-7' ? 'item' : 'shade' }) as never);
    const { session } = sessionFor({ yarnLibrary: () => ({ findShade }) }, { pattern });
    await session.open();
    const rows = session.get().documents[0]!.legend.rows;
    expect(rows.map((r) => [r.noLongerMade, r.itemCode])).toEqual([[true, false], [false, true]]);
    session.setSection('terms', false);
    expect(findShade).toHaveBeenCalledTimes(2);
  });
});

describe('the brand on the pages', () => {
  const brand = () => ({ name: 'Fenwick Yarns', terms: '', patternNumber: '', version: '', shop: '', placement: 'everyPage' as const });
  it('prints the brand logo with the name; a logo that cannot be read leaves the name alone', async () => {
    const logo = { width: 2, height: 1, rgba: new Uint8Array(8).fill(200) };
    const { session } = sessionFor({ brand, brandLogo: async () => logo });
    await session.open();
    expect(session.get().documents[0]!.brand).toEqual({ name: 'Fenwick Yarns', logo, scope: 'every' });
    const failing = sessionFor({ brand, brandLogo: async () => { throw new Error('gone'); } }).session;
    await failing.open();
    expect([failing.get().status, failing.get().documents[0]!.brand?.logo]).toEqual(['ready', null]);
  });
});

describe('the finished-look cover', () => {
  const look = { edge: { kind: 'plain' as const }, drape: false, stitch: 'sc', turned: null, redesign: false };
  const coverOf = (session: PrintSession) => session.get().documents[0]!.coverPicture;

  it('shows the chart finished, at most 1800 pixels, drawn once; the chart again when asked, and in the worker’s request', async () => {
    const packages = { offeredSizes: () => ['S', 'M'], prepare: vi.fn() };
    const prepare = vi.fn(async (_request: PrepareRequest, _options: PrepareOptions): Promise<PrepareResult> => ({
      documents: [], multisize: { sizes: ['S', 'M'], excluded: [] }, writtenAvailable: true, capability: null, currentEssentialsAvailable: true, chartGrid: null,
    }));
    const finishedLook = vi.fn(() => look);
    const { session } = sessionFor({ finishedLook, packages, prepare, schedule: (run) => { run(); return () => undefined; } });
    await session.open();
    expect([session.offersFinishedCover, session.get().coverLook, coverOf(session)]).toEqual([true, 'chart', null]);
    session.setCoverLook('finished');
    const cover = coverOf(session)!;
    // The 120 × 140 chart at the renderer's largest stitch, its long side within the cover's 1800 pixels.
    expect(Math.max(cover.width, cover.height)).toBeLessThanOrEqual(1800);
    expect(Math.max(cover.width, cover.height)).toBeGreaterThan(1000);
    expect(cover.rgba.length).toBe(cover.width * cover.height * 4);
    expect(session.get().documents[0]!.pages[0]!.kind).toBe('cover');
    session.setCoverLook('chart');
    expect(coverOf(session)).toBeNull();
    session.setCoverLook('finished');
    expect(finishedLook).toHaveBeenCalledTimes(1);
    // Other sizes go through the preparation, which takes the same cover.
    session.setSizeMode('all');
    await vi.waitFor(() => expect(prepare).toHaveBeenCalled());
    expect(prepare.mock.calls.at(-1)![0].coverPicture).toBe(cover);
  });

  it('falls back to the chart with a note when the finished look cannot be drawn; no choice where the window cannot draw it', async () => {
    const empty = stripedChart('graphghan', 4, 4);
    empty.grid = { ...empty.grid, cols: 0, rows: 0 };
    const { session, deps } = sessionFor({ finishedLook: () => look }, { pattern: empty });
    await session.open();
    session.setCoverLook('finished');
    expect([session.get().coverFallback, session.get().documents[0]?.coverPicture ?? null]).toEqual([true, null]);
    expect(deps.log.warn).toHaveBeenCalledWith('print.cover.finishedFailed', {});
    const plain = sessionFor().session;
    await plain.open();
    plain.setCoverLook('finished');
    expect([plain.offersFinishedCover, plain.get().coverLook]).toEqual([false, 'chart']);
  });
});

describe('dye lots from My yarn in the colour key', () => {
  const own = (name: string, lots: { lot: string; skeins: number }[]): StashEntry => ({ id: `own:${name}`, kind: 'own', name, rgb: { r: 0, g: 0, b: 0 }, count: 4, lots });
  const owned = [own('Colour 1', [{ lot: 'A2', skeins: 1 }, { lot: 'B7', skeins: 3 }]), own('Colour 2', [])];
  const lots = (session: PrintSession) => session.get().documents[0]!.legend.rows.map((r) => r.lot);

  it('prints the owned lots, the largest holding first, only while the dye-lots option is on; unreadable My yarn prints none', async () => {
    const { session } = sessionFor({ ownedYarn: async () => owned }, { pattern: stripedChart('graphghan', 12, 12) });
    await session.open();
    expect(lots(session)).toEqual(['B7, A2', '', '']);
    session.setPageOptions({ dyeLots: false });
    expect(lots(session)).toEqual(['', '', '']);
    const failing = sessionFor({ ownedYarn: async () => { throw new Error('damaged'); } }).session;
    await failing.open();
    expect([failing.get().status, lots(failing).every((l) => l === '')]).toEqual(['ready', true]);
  });

  it('never prints a lot on a buyer’s copy; follows a colour recoloured by a colorway; drops a colour two crafts own differently', () => {
    const pattern = stripedChart('graphghan', 12, 12);
    const lookup = yarnLookupFrom({ facts: [], lots: yarnLotsOf([pattern], owned, null) });
    const plan = { name: 'Bo Dahl', order: '', copyId: '8badf00d', madeOn: '2026-12-17', title: 'Harbour Lights', placement: 'bottom' as const };
    const on = { dyeLots: true };
    expect(documentFor(pattern, on, { yarnLookup: lookup }).legend.rows[0]!.lot).toBe('B7, A2');
    expect(documentFor(pattern, on, { yarnLookup: lookup, buyerMark: prepareBuyerMark(plan, wording, printFonts()) }).legend.rows[0]!.lot).toBe('');
    const recoloured = stripedChart('graphghan', 12, 12);
    recoloured.palette[0]!.name = 'Colour 3';
    const both = yarnLookupFrom({ facts: [], lots: yarnLotsOf([pattern, recoloured], [...owned, own('Colour 3', [{ lot: 'C1', skeins: 2 }])], null) });
    expect([both.lotOf!(pattern.palette[0]!), both.lotOf!(recoloured.palette[0]!)]).toEqual(['B7, A2', 'C1']);
    // Cross stitch owns "Colour 1" as thread, which My yarn does not hold.
    expect(yarnLotsOf([pattern, stripedChart('crossStitch', 4, 4)], owned, null)).toEqual([]);
    expect(yarnLotsOf([pattern, null, stripedChart('graphghan', 4, 4)], owned, null)).toEqual([{ entry: 1, colour: expect.any(String), lot: 'B7, A2' }]);
  });
});

describe('a chart’s colorways in print', () => {
  const withColorways = () => {
    const chart = stripedChart('graphghan', 12, 12);
    chart.palette[0]!.yarn = { brand: 'Fell', colorName: 'Peat' };
    chart.extensions['quillora.colorways'] = {
      version: 1, activeId: 'sea',
      colorways: [
        { id: 'sea', name: 'Sea', colors: {} },
        { id: 'moss', name: 'Moss', colors: { 1: { name: 'Fern', abbrev: 'F', rgb: { r: 40, g: 120, b: 40 } } } },
      ],
    };
    return chart;
  };

  it('gives the colorway in use as the chart itself and the others in their own colours; none without a record', () => {
    const chart = withColorways();
    const [sea, moss] = printColorways(chart, 'Original');
    expect([sea!.pattern, sea!.active, moss!.active, moss!.name]).toEqual([chart, true, false, 'Moss']);
    expect(moss!.pattern.palette[0]).toMatchObject({ key: 1, name: 'Fern', rgb: { r: 40, g: 120, b: 40 } });
    // A field the colorway does not hold is not carried over from the chart's colour.
    expect(moss!.pattern.palette[0]!.yarn).toBeUndefined();
    expect(moss!.pattern.palette[1]).toBe(chart.palette[1]);
    expect(chart.palette[0]!.name).toBe('Colour 1');
    expect(printColorways(stripedChart('graphghan', 4, 4), 'Original')).toEqual([]);
  });

  it('prints the colorway in use, another one, or every one with its own key, name and lots, back to the first chart page', async () => {
    const chart = withColorways();
    const colorways = printColorways(chart, 'Original');
    const owned: StashEntry[] = [
      { id: 'own:peat', kind: 'own', name: 'Peat', rgb: { r: 0, g: 0, b: 0 }, count: 2, lots: [{ lot: 'P1', skeins: 2 }] },
      { id: 'own:fern', kind: 'own', name: 'Fern', rgb: { r: 0, g: 0, b: 0 }, count: 2, lots: [{ lot: 'F9', skeins: 2 }] },
    ];
    const { session } = sessionFor({ ownedYarn: async () => owned }, { pattern: chart, colorways });
    await session.open();
    expect(session.colorwayChoices()).toEqual([{ id: 'sea', name: 'Sea', active: true }, { id: 'moss', name: 'Moss', active: false }]);
    const keys = () => session.get().documents[0]!.pages.flatMap((p) => (p.kind === 'materials' ? [[p.colorwayName, p.legend.rows[0]!.name, p.legend.rows[0]!.lot]] : []));
    expect(keys()).toEqual([[null, 'Colour 1', 'P1']]);
    session.setChartOptions({ colorwayId: 'moss' });
    expect(keys()).toEqual([['Moss', 'Fern', 'F9']]);
    session.setChartOptions({ colorwayId: 'all' });
    expect(keys()).toEqual([['Sea', 'Colour 1', 'P1'], ['Moss', 'Fern', 'F9']]);
    const pages = session.get().documents[0]!.pages;
    expect(session.get().pageIndex).toBe(pages.findIndex((p) => p.kind === 'chart'));
    // The page map of the further colorway shows that colorway's colours.
    const maps = pages.flatMap((p) => (p.kind === 'chart' ? [[p.colorwayName, p.picture ? Array.from(p.picture.rgb.slice(0, 3)) : null]] : []));
    expect(maps).toEqual([['Sea', null], ['Moss', [40, 120, 40]]]);
    expect(sessionFor({}, { pattern: stripedChart('graphghan', 4, 4) }).session.colorwayChoices()).toEqual([]);
  });

  it('offers a garment’s colorways when any piece has them, though the piece in the editor has none, and sends the choice', async () => {
    const plain = stripedChart('graphghan', 12, 12);
    const back = withColorways();
    const prepare = vi.fn(async (_request: PrepareRequest): Promise<PrepareResult> => ({
      documents: [documentFor(plain)], multisize: null, writtenAvailable: true, capability: null, currentEssentialsAvailable: true, chartGrid: null,
    }));
    const timers: (() => void)[] = [];
    const garment = { title: 'Hoodie', pieces: [{ key: 'front', name: 'Front', pattern: plain }, { key: 'back', name: 'Back', pattern: back, colorways: printColorways(back, 'Original') }] };
    const { session } = sessionFor({ prepare, schedule: (run) => { timers.push(run); return () => undefined; } }, { pattern: plain, garment });
    await session.open();
    expect(session.colorwayChoices()).toEqual([]);
    session.setScope('garment');
    expect(session.colorwayChoices()).toEqual([
      { id: 'active', name: t('print.colorway.inUse'), active: true }, { id: 'sea', name: 'Sea', active: false }, { id: 'moss', name: 'Moss', active: false },
    ]);
    session.setChartOptions({ colorwayId: 'moss' });
    timers.splice(0).forEach((run) => run());
    await vi.waitFor(() => expect(prepare).toHaveBeenCalled());
    const request = prepare.mock.calls.at(-1)![0];
    expect([request.settings.colorwayId, request.pieceColorways!.map((list) => list.map((c) => c.id))]).toEqual(['moss', [[], ['sea', 'moss']]]);
  });
});

describe('copies for buyers of what the dialog shows', () => {
  it('lays the chart out again with each buyer’s mark, and the leaked-copy check finds that buyer in the PDF', async () => {
    const { session } = sessionFor({}, { pattern: stripedChart('graphghan', 30, 30) });
    expect(session.buyerCopies()).toBeNull();
    await session.open();
    const copies = session.buyerCopies()!;
    expect(copies.pageCount).toBe(session.get().pageCount);
    const plan = { name: 'Bo Dahl', order: '#1234', copyId: '8badf00d', madeOn: '2026-12-17', title: copies.title, placement: 'bottom' as const };
    expect(copies.prepareMark(plan).line).toContain('Bo Dahl');
    const found = findBuyerMarkInPdf(await copies.makePdf(plan));
    expect([found.status, found.copyId, found.mark?.name]).toEqual(['found', '8badf00d', 'Bo Dahl']);
    expect(found.findings.map((f) => f.carrier).sort()).toEqual(['grid', 'metadata', 'text']);
  });

  it('prepares a whole garment again with each buyer’s mark, so every document of the package carries it', async () => {
    const piece = (key: string) => ({ key, name: key, pattern: stripedChart('graphghan', 30, 30) });
    const requests: PrepareRequest[] = [];
    const prepare = (request: PrepareRequest, options: PrepareOptions) => { requests.push(request); return preparePrintDocuments(request, { ...options, createWorker: null }); };
    const { session } = sessionFor({ prepare, schedule: (run) => { run(); return () => undefined; } }, { garment: { title: 'Set', pieces: [piece('back'), piece('front')] } });
    await session.open();
    session.setScope('garment');
    // The package is prepared inline here; a loaded machine can take seconds.
    await vi.waitFor(() => expect(session.get().documents.length).toBeGreaterThan(1), { timeout: 15000 });
    const copies = session.buyerCopies()!;
    expect([copies.title, copies.pageCount]).toEqual(['Harbour Lights', session.get().pageCount]);
    const plan = { name: 'Bo Dahl', order: '#1234', copyId: '8badf00d', madeOn: '2026-12-17', title: copies.title, placement: 'bottom' as const };
    const found = findBuyerMarkInPdf(await copies.makePdf(plan));
    expect([found.status, found.copyId, found.mark?.name]).toEqual(['found', '8badf00d', 'Bo Dahl']);
    expect(found.findings.map((f) => f.carrier).sort()).toEqual(['grid', 'metadata', 'text']);
    expect(requests.at(-1)!.inputOptions.buyerMark?.line).toContain('Bo Dahl');
    expect(requests.at(-1)!.pieces).toHaveLength(2);
  });
});

describe('the custom square size', () => {
  const named = [2.5, 3.6, 6.35, 8.47];
  it.each([
    ['small (10.2 a inch)', 2.5, 10], ['medium (7.1)', 3.6, 7], ['large (exactly 4, a named size)', 6.35, 4.5], ['extra large (3.0)', 8.47, 3],
  ])('starts from %s at the count rounded to a half, a half more when that is a named size', (_name, cellMm, start) => {
    expect(customStart(cellMm, named)).toBe(start);
  });

  it('counts squares per inch in halves from 1 to 10', () => {
    expect([cellMmForPerInch(5.3), cellMmForPerInch(0.2), cellMmForPerInch(40), cellMmForPerInch(Number.NaN)]).toEqual([25.4 / 5.5, 25.4, 2.54, null]);
    expect(perInchOf(25.4 / 6.5)).toBe(6.5);
  });
});

describe('the own size table', () => {
  /** A chart of one background with a motif, one square to the inch, kept in a document so its edits can be undone. */
  function tableSession(readOnly = false) {
    const chart = stripedChart('graphghan', 20, 24, 2);
    chart.cells.fill(1);
    for (let r = 9; r < 15; r++) for (let c = 7; c < 13; c++) chart.cells[r * 20 + c] = 2;
    chart.gauge = { stitchesPer4in: 4, rowsPer4in: 4, cellStitches: 1, cellRows: 1 };
    const doc = new ChartDocument(chart);
    const applySizing = vi.fn((record: ChartSizing) => doc.execute(chartSizingEdit(record, t('print.sizes.rememberTable'))));
    const timers: (() => void)[] = [];
    const prepare = vi.fn(async (request: PrepareRequest): Promise<PrepareResult> => ({
      documents: [], multisize: { sizes: request.requestedSizes, excluded: [] }, writtenAvailable: true, capability: null, currentEssentialsAvailable: true, chartGrid: null,
    }));
    const made = sessionFor({ prepare, schedule: (run) => { timers.push(run); return () => undefined; } }, { pattern: doc.pattern, applySizing, readOnly });
    return { ...made, doc, applySizing, prepare, timers };
  }

  it('offers the pillow table at the nearest size, and keeps the maker’s own lines as one undoable edit that opens every size', async () => {
    const { session, doc, applySizing, prepare, timers } = tableSession();
    await session.open();
    expect(session.get()).toMatchObject({ sizesReason: 'print.sizes.confirmTable', ownTable: { family: 'pillow', confirmSize: 'pillow-4', layerPieces: false } });
    expect(partBackgrounds(session.get().ownTable!, doc.pattern)).toEqual([{ index: 0, name: null, background: 1, ambiguous: false }]);
    session.setOwnTable({ family: 'custom' });
    session.setOwnTable({ customText: 'Small, 10, 12\n__proto__, 20, 24\nLarge, 0, 36' });
    expect(session.rememberTable()).toBe(false);
    expect(session.get().ownTableProblem).toEqual({ key: 'print.sizes.invalidTable', line: 3 });
    session.setOwnTable({ customText: 'Small, 10, 12\n__proto__, 20, 24\nLarge, 30, 36' });
    expect(session.get().ownTable!.confirmSize).toBe('custom-1');
    expect(session.rememberTable()).toBe(true);
    expect(applySizing).toHaveBeenCalledTimes(1);
    expect(session.get()).toMatchObject({ sizes: ['Small', '__proto__', 'Large'], currentSize: '__proto__', sizesReason: null, ownTableProblem: null });
    session.sizeModeKey('End');
    timers.at(-1)!();
    await vi.waitFor(() => expect(prepare).toHaveBeenCalledTimes(1));
    const request = prepare.mock.calls[0]![0];
    expect(request.requestedSizes).toEqual(['Small', '__proto__', 'Large']);
    expect(request.charts?.worksheet).toMatchObject({ perInch: { across: 1, down: 1 } });
    doc.undo();
    expect(Object.hasOwn(doc.pattern.extensions, CHART_SIZING_KEY)).toBe(false);
    expect(doc.canUndo).toBe(false);
  });

  it('takes a background for each part, only from the palette, and starts the choices again when layers become pieces', async () => {
    const { session } = tableSession();
    await session.open();
    session.setOwnTable({ background: { part: 0, key: 2 } });
    session.setOwnTable({ background: { part: 0, key: 999 } });
    session.setOwnTable({ background: { part: -1, key: 1 } });
    expect({ ...session.get().ownTable!.backgrounds }).toEqual({ 0: 2 });
    session.setOwnTable({ layerPieces: true });
    expect(session.get().ownTable).toMatchObject({ layerPieces: true, backgrounds: {} });
  });

  it('offers nothing to remember on a read-only chart', async () => {
    const { session, applySizing } = tableSession(true);
    await session.open();
    expect(session.rememberTable()).toBe(false);
    expect(applySizing).not.toHaveBeenCalled();
  });
});
