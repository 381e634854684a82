/**
 * The working state of one Print / Export dialog: its settings and choices,
 * the documents of the preview, the preparation of packages in the worker,
 * and the one action (print or save) that may run at a time. Views read its
 * snapshot; nothing here draws.
 */
import type { Pattern } from '../../core';
import { exportChoiceReason, writtenCraft } from './export-choice';
import { ExportExtensionError } from '../../services/errors';
import type { FilesService } from '../../services/files';
import { SnapshotStore } from '../../state';
import type { Lookup } from '../../strings';
import type { CanvasLike } from '../../render/types';
import { layoutPrintDocument, type PrintBrand, type PrintColorway, type PrintDocument, type PrintDocumentInput, type PrintPicture } from '../print-document';
import type { PrintFonts } from '../pdf-page';
import { OVERLAP, readPrintSettings, type PrintSection, type PrintSettings } from '../print-settings';
import { printTranslator, type PrintLanguageChoice } from '../print-wording';
import { PRINT_TABLES } from '../print-tables';
import { instructionLanguageInfo, instructionLanguages, PATTERN_MAKER_KEY } from '../../instructions';
import { JobCancelled } from '../write-pdf';
import { yarnLibrary, type StashEntry, type YarnLibrary } from '../../yarn';
import { printInstructions } from '../written-instructions';
import { finishedCoverPicture, type FinishedCoverLook } from '../finished-cover';
import { buyerCopyPdf, prepareBuyerMark, withBuyerMark, type MarkPlan, type PreparedBuyerMark } from '../buyers';
import { pagesToPrint, printDpi, printPages, savePdf, type PageRange } from '../output';
import {
  chartDocumentInput, isCancelled, PRINT_PACKAGES, preparePrintDocuments, yarnFactsOf, yarnLotsOf,
  type ChartInputOptions, type ExcludedSize, type PrintPackages, type PrepareOptions, type PrepareProgress, type PrepareRequest, type PrepareResult, type YarnLookupFacts,
} from '../prepare';
import { SMALL_CELL_MM, symbolsFix, symbolsTooSmall } from './symbols-fix';
import { templateSizes, type ChartSizing, type TableId } from '../packages/chart-sizing';
import { familiesOf, openingTable, sizingRecord, tableSizes, withCustomText, withFamily, type OwnTable } from './own-size-table';
import {
  anySection, openingSettings, packageOf, packageRefusal, packageSections, settingsDiffer, toggleSection,
  type ExportPackage, type PackageChoice, type Sections,
} from './export-packages';

export const PREPARE_DELAY_MS = 150;

/** Why a size is left out of a size package; each has its text "print.sizes.issue.{code}". */
const SIZE_ISSUES = [
  'verificationFailed', 'artworkTooLarge', 'draftFailed', 'damagedPiece', 'missingInput', 'conflictingInput', 'comingSoon',
  'unavailableDefinition', 'invalidSize', 'unsupportedChart', 'missingDefinition', 'ambiguousDefinition',
] as const;

/** The chart's own size, every size, or the one size picked in place of the chart's own. */
export type SizeMode = 'current' | 'all' | 'selected';
export type Scope = 'piece' | 'garment';
export type BrandPlacement = 'off' | 'cover' | 'everyPage';
/** What the cover shows: the chart, or the piece in its finished look. */
export type CoverLook = 'chart' | 'finished';

export interface PrintChart {
  pattern: Pattern;
  /** The chart file's name without its extension. */
  fileName: string;
  folder: string | null;
  readOnly: boolean;
  /** The garment's pieces in order, when the chart is one of them; null where a piece could not be read. */
  garment: { title: string; pieces: readonly { key: string; name: string; pattern: Pattern | null; colorways?: readonly PrintColorway[] }[] } | null;
  /** Writes the settings into the chart as one undoable edit. */
  applySettings(settings: PrintSettings): void;
  /** Keeps the maker's own size table in the chart as one undoable edit; absent where the chart cannot keep one. */
  applySizing?(record: ChartSizing): void;
  /** The chart's colorways in their list order, each as the chart in its colours; absent when it has none of its own. */
  colorways?: readonly PrintColorway[];
}

export interface PrintDialogDeps {
  chart: PrintChart;
  t: Lookup;
  locale: string;
  loadFonts(): Promise<PrintFonts>;
  /** The sections chosen last time and whether a package was ever chosen. */
  remembered(): { sections: Sections | null; essentials: boolean };
  remember(sections: Sections, essentialsChosen: boolean): void;
  brand(): { name: string; terms: string; patternNumber: string; version: string; shop: string; placement: BrandPlacement };
  setBrandPlacement(placement: BrandPlacement): void;
  /** The yarn library the printed shades are looked up in; the built-in one when absent. */
  yarnLibrary?(): Pick<YarnLibrary, 'findShade'>;
  /** "My yarn", whose dye lots the colour key prints; none when absent. */
  ownedYarn?(): Promise<readonly StashEntry[]>;
  /** The brand's logo as the pages print it; none when there is none or it cannot be read. */
  brandLogo?(): Promise<PrintPicture | null>;
  /** How the chart looks finished, for a finished-look cover; none where this window cannot draw it. */
  finishedLook?(): FinishedCoverLook | null;
  /** The pattern maker's beta line for its garment pieces; empty when it is switched off. */
  betaLine?(): string;
  files: Pick<FilesService, 'pickExportLocation' | 'writeExport'>;
  toast(toast: { message: string; kind?: 'success' | 'info' | 'error'; action?: { label: string; run(): void } }): void;
  /** Shows a saved file in its folder, where the platform can. */
  reveal?(path: string): Promise<void>;
  log: { info(event: string, fields?: Record<string, unknown>): void; warn(event: string, fields?: Record<string, unknown>): void };
  now(): Date;
  /** The system print: the page's document, its print dialog and the PNG encoder. */
  printer: { doc: Document; print(): void | Promise<void>; encode(canvas: CanvasLike): Promise<Blob> };
  /** The preparation, for packages; the worker's when absent. */
  prepare?: (request: PrepareRequest, options: PrepareOptions) => Promise<PrepareResult>;
  /** The package builder; this build's when absent. */
  packages?: PrintPackages | null;
  /** Runs the preparation after the pause; a timer when absent. */
  schedule?: (run: () => void, ms: number) => () => void;
  /** The further exports: the chart as a picture, and the shop pictures. */
  exports?: {
    picture(input: PrintDocumentInput, format: 'png' | 'jpeg'): Promise<void>;
    shopPictures(): void;
  };
}

export interface PrintDialogState {
  status: 'loading' | 'ready' | 'fontsFailed';
  settings: PrintSettings;
  essentials: boolean;
  packageChoice: PackageChoice;
  packageRefusal: string | null;
  writtenAvailable: boolean;
  /** Why written instructions cannot be made for this chart, shown with the packages. */
  choiceReason: string | null;
  scope: Scope;
  sizeMode: SizeMode;
  /** The sizes offered, the chart's own among them, and the size picked in the mode "selected". */
  sizes: readonly string[];
  currentSize: string | null;
  selectedSizes: readonly string[];
  sizesReason: string | null;
  /** A template's sizes in stitches and rows, shown beside each size; empty for other charts. */
  sizeDetails: readonly { size: string; cols: number; rows: number }[];
  /** The own size table editor: null where the chart's sizes come from elsewhere (a garment, a template). */
  ownTable: OwnTable | null;
  /** Why the own table cannot be remembered as it stands, as a string key with its line; null when it can. */
  ownTableProblem: { key: string; line?: number } | null;
  range: PageRange;
  placement: BrandPlacement;
  coverLook: CoverLook;
  /** The finished look was asked for the cover but could not be drawn: the cover shows the chart. */
  coverFallback: boolean;
  /** The writing language of every printed text; no region means the language's first. */
  choice: PrintLanguageChoice;
  documents: readonly PrintDocument[];
  pageCount: number;
  pageIndex: number;
  preparing: PrepareProgress | null;
  prepareError: string | null;
  excluded: readonly ExcludedSize[];
  /** The sizes a size package holds, once prepared; null for a chart as it is. */
  packageSizes: readonly string[] | null;
  action: { kind: 'print' | 'pdf'; done: number; total: number } | null;
  /** Symbols below their readable size: a fix to offer, or none. */
  symbols: 'ok' | 'fixable' | 'noFix';
}

export type ChartOptions = Partial<Pick<PrintSettings, 'mode' | 'sizing' | 'cellMm' | 'colsPerPage' | 'paper' | 'orientation' | 'fillChartPages' | 'colorwayId'>>;
export type PageOptions = Partial<Pick<PrintSettings, 'pageMap' | 'keyOnChartPages' | 'bwSheet' | 'pieceNames' | 'dyeLots' | 'noStitch' | 'overlap'>>;

/** The named square sizes, in millimetres. */
export const NAMED_CELLS = { small: SMALL_CELL_MM, medium: 3.6, large: 6.35, extraLarge: 8.47 } as const;
export type CellName = keyof typeof NAMED_CELLS;

/** The named size of a square, or "custom". */
export function cellName(cellMm: number): CellName | 'custom' {
  const found = (Object.keys(NAMED_CELLS) as CellName[]).find((name) => Math.abs(NAMED_CELLS[name] - cellMm) < 1e-6);
  return found ?? 'custom';
}

export interface WritingLanguage { id: string; nativeName: string; preview: boolean; regions: readonly { id: string; label: string }[] }

/** The languages written instructions print in, by their own names. */
export function writingLanguages(): WritingLanguage[] {
  return instructionLanguages.map((id) => {
    const info = instructionLanguageInfo(id);
    const table = Object.hasOwn(PRINT_TABLES, id) ? (PRINT_TABLES as Record<string, { _meta: { status: string } }>)[id] : null;
    return { id, nativeName: info.nativeName, preview: table?._meta.status === 'preview', regions: info.regions.map((r) => ({ id: r.id, label: r.label })) };
  });
}


const packagesOf = (deps: Pick<PrintDialogDeps, 'packages'>) => (deps.packages === undefined ? PRINT_PACKAGES : deps.packages);
const offeredSizes = (deps: Pick<PrintDialogDeps, 'packages' | 'chart'>) => packagesOf(deps)?.offeredSizes?.(deps.chart.pattern) ?? [];

/** Why only the chart's own size can print, as a string key, or null. */
function sizesReasonOf(deps: Pick<PrintDialogDeps, 'packages' | 'chart'>): string | null {
  const packages = packagesOf(deps);
  if (!packages) return 'print.sizes.unavailable';
  if (offeredSizes(deps).length > 0) return null;
  // A chart the builder would size but cannot draft says why, in the words the skipped sizes use.
  const issue = packages.sizesIssue?.(deps.chart.pattern) ?? null;
  if (issue !== null && (SIZE_ISSUES as readonly string[]).includes(issue)) return `print.sizes.issue.${issue}`;
  // Only a builder that takes the maker's own size table can be asked to confirm one.
  return packages.validateWorksheet ? 'print.sizes.confirmTable' : 'print.sizes.unavailable';
}

/**
 * The maker's own size table is offered for a single chart the builder can
 * size from a table: not a garment piece, not a chart started from a size
 * template, and one whose chart can keep the table.
 */
function ownTableOffered(deps: Pick<PrintDialogDeps, 'packages' | 'chart'>): boolean {
  const { pattern } = deps.chart;
  if (!packagesOf(deps)?.validateWorksheet || !deps.chart.applySizing) return false;
  if (Object.hasOwn(pattern.extensions, PATTERN_MAKER_KEY) || templateSizes(pattern)) return false;
  return (deps.chart.garment?.pieces.length ?? 0) <= 1;
}

/**
 * The note under the size modes. An issue text is worded to follow "Left
 * out: {size} —", so on its own it starts as a sentence.
 */
export function sizesReasonText(t: Lookup, key: string): string {
  const text = t(key);
  return key.startsWith('print.sizes.issue.') ? text.charAt(0).toLocaleUpperCase() + text.slice(1) : text;
}

export class PrintSession extends SnapshotStore<PrintDialogState> {
  private fonts: PrintFonts | null = null;
  private logo: PrintPicture | null = null;
  private facts: YarnLookupFacts | null = null;
  /** The finished-look cover, drawn the first time it is asked for; null when it could not be. */
  private finishedCover: PrintPicture | null | undefined = undefined;
  private owned: readonly StashEntry[] = [];
  /** Whether the chart's craft and settings allow written instructions at all. */
  private readonly baseWritten: boolean;
  private readonly loaded: PrintSettings;
  private changed = false;
  private preparation: AbortController | null = null;
  private cancelTimer: (() => void) | null = null;
  private actionStop: { stopped: boolean } | null = null;
  private closed = false;

  constructor(private readonly deps: PrintDialogDeps) {
    const { pattern } = deps.chart;
    const loaded = readPrintSettings(pattern, deps.locale);
    const choiceReason = writtenCraft(pattern) ? exportChoiceReason(pattern) : null;
    const writtenAvailable = writtenCraft(pattern) && choiceReason === null;
    const memory = deps.remembered();
    const opening = openingSettings({
      settings: loaded, crossStitch: pattern.craft === 'crossStitch', writtenAvailable, remembered: memory.sections, essentialsChosen: memory.essentials,
    });
    super({
      status: 'loading', settings: opening.settings, essentials: opening.essentials, packageChoice: packageOf(opening.settings.sections),
      packageRefusal: null, writtenAvailable, choiceReason, scope: 'piece', sizeMode: 'current',
      sizes: offeredSizes(deps), currentSize: packagesOf(deps)?.currentSize?.(pattern) ?? null, selectedSizes: [],
      sizesReason: sizesReasonOf(deps),
      sizeDetails: templateSizes(pattern)?.sizes.map(({ size, cols, rows }) => ({ size, cols, rows })) ?? [],
      ownTable: ownTableOffered(deps) ? openingTable(pattern) : null, ownTableProblem: null,
      range: { mode: 'all', from: 1, to: 1 }, placement: deps.brand().placement, coverLook: 'chart', coverFallback: false, choice: { lang: 'en' },
      documents: [], pageCount: 0, pageIndex: 0, preparing: null, prepareError: null, excluded: [], packageSizes: null, action: null, symbols: 'ok',
    });
    this.loaded = loaded;
    this.baseWritten = writtenAvailable;
  }

  /** Loads the print fonts and lays out the first pages. */
  async open(): Promise<void> {
    try {
      this.fonts = await this.deps.loadFonts();
    } catch (error) {
      this.deps.log.warn('print.fonts.failed', { message: error instanceof Error ? error.message : String(error) });
      this.patch({ status: 'fontsFailed' });
      return;
    }
    // A logo that cannot be read prints the business name alone.
    this.logo = await (this.deps.brandLogo?.() ?? Promise.resolve(null)).catch(() => null);
    // "My yarn" that cannot be read prints the key without lots.
    this.owned = await (this.deps.ownedYarn?.() ?? Promise.resolve([])).catch(() => []);
    this.facts = null;
    if (this.closed) return;
    this.patch({ status: 'ready' });
    if (this.get().essentials) this.trialWritten();
    this.rebuild();
  }

  /**
   * The essentials trial: the written instructions of every piece in scope
   * are generated as the pages would print them; when one cannot be written,
   * only the charts package can be chosen, and a chosen written package
   * falls back to it.
   */
  private trialWritten(): void {
    const state = this.get();
    if (!this.baseWritten) return;
    const { chart } = this.deps;
    const pieces = state.scope === 'garment' && chart.garment ? chart.garment.pieces.map((p) => p.pattern) : [chart.pattern];
    const written = pieces.every((pattern) => {
      if (!pattern) return false;
      const garmentPiece = Object.hasOwn(pattern.extensions, PATTERN_MAKER_KEY);
      return printInstructions(pattern, { garmentEssentials: garmentPiece }).state === 'included';
    });
    if (written) {
      if (!state.writtenAvailable) this.patch({ writtenAvailable: true });
      return;
    }
    const fallsBack = state.packageChoice === 'pattern' || state.packageChoice === 'both';
    this.patch({
      writtenAvailable: false,
      ...(fallsBack ? { settings: { ...state.settings, sections: packageSections('graph') }, packageChoice: 'graph' as const } : {}),
    });
  }

  private patch(change: Partial<PrintDialogState>): void {
    this.set({ ...this.get(), ...change });
  }

  private edit(change: Partial<PrintDialogState>): void {
    this.changed = true;
    this.patch(change);
    this.rebuild();
  }

  // ---- choices -------------------------------------------------------------

  choosePackage(name: ExportPackage): void {
    const state = this.get();
    const refusal = packageRefusal(name, state.writtenAvailable, name === 'graph' ? null : state.choiceReason);
    if (refusal) {
      this.patch({ packageRefusal: refusal });
      return;
    }
    const sections = packageSections(name);
    const settings = { ...state.settings, sections };
    if (settings.fillChartPages === undefined) settings.includeMakingEssentials = true;
    this.deps.remember(sections, true);
    this.patch({ settings, essentials: true, packageChoice: name, packageRefusal: null });
    this.changed = true;
    if (name !== 'graph') this.trialWritten();
    this.rebuild();
  }

  setSection(section: PrintSection, on: boolean): void {
    const state = this.get();
    const sections = toggleSection(state.settings.sections, section, on, this.deps.chart.pattern.craft === 'crossStitch');
    if (sections === state.settings.sections) return;
    this.deps.remember(sections, this.deps.remembered().essentials);
    this.edit({ settings: { ...state.settings, sections }, packageChoice: packageOf(sections), packageRefusal: null });
  }

  /** Arrow keys move between the two size modes (wrapping); Home and End jump to the ends. */
  sizeModeKey(key: string): boolean {
    const modes: ('current' | 'all')[] = ['current', 'all'];
    // A picked size belongs to the first mode, "just my size".
    const mode = this.get().sizeMode;
    const at = modes.indexOf(mode === 'selected' ? 'current' : mode);
    const next = key === 'ArrowDown' || key === 'ArrowRight' ? (at + 1) % modes.length
      : key === 'ArrowUp' || key === 'ArrowLeft' ? (at + modes.length - 1) % modes.length
        : key === 'Home' ? 0 : key === 'End' ? modes.length - 1 : -1;
    if (next < 0) return false;
    this.setSizeMode(modes[next]!);
    return true;
  }

  setSizeMode(mode: 'current' | 'all'): void {
    if (mode !== 'current' && this.get().sizesReason) return;
    if (mode === this.get().sizeMode) return;
    this.patch({ sizeMode: mode, selectedSizes: [] });
    this.rebuild();
  }

  /** Picks the one size to print: the chart's own is the mode "current", any other the mode "selected". */
  pickSize(size: string): void {
    const { sizes, currentSize, sizesReason, sizeMode, selectedSizes } = this.get();
    if (sizesReason || !sizes.includes(size)) return;
    const next: Pick<PrintDialogState, 'sizeMode' | 'selectedSizes'> = size === currentSize ? { sizeMode: 'current', selectedSizes: [] } : { sizeMode: 'selected', selectedSizes: [size] };
    if (next.sizeMode === sizeMode && next.selectedSizes.join('\u0000') === selectedSizes.join('\u0000')) return;
    this.patch(next);
    this.rebuild();
  }

  /** Edits the own size table; nothing reaches the chart until it is remembered. */
  setOwnTable(change: { family?: TableId; customText?: string; confirmSize?: string; layerPieces?: boolean; background?: { part: number; key: number } }): void {
    let table = this.get().ownTable;
    if (!table) return;
    const { pattern } = this.deps.chart;
    if (change.family !== undefined && familiesOf(table).includes(change.family)) table = withFamily(table, change.family, pattern);
    if (change.customText !== undefined) table = withCustomText(table, change.customText, pattern);
    if (change.confirmSize !== undefined) {
      const sizes = tableSizes(table);
      if (sizes.kind === 'ok' && sizes.sizes.some((s) => s.id === change.confirmSize)) table = { ...table, confirmSize: change.confirmSize };
    }
    // Parts are numbered anew when layers become pieces, so the choices made for the other numbering go.
    if (change.layerPieces !== undefined && change.layerPieces !== table.layerPieces) table = { ...table, layerPieces: change.layerPieces, backgrounds: Object.create(null) as Record<string, number> };
    const pick = change.background;
    if (pick && Number.isInteger(pick.part) && pick.part >= 0 && pattern.palette.some((e) => e.key === pick.key)) {
      table = { ...table, backgrounds: Object.assign(Object.create(null) as Record<string, number>, table.backgrounds, { [String(pick.part)]: pick.key }) };
    }
    this.patch({ ownTable: table, ownTableProblem: null });
  }

  /**
   * Keeps the own size table in the chart, as one undoable edit; the sizes
   * it offers come in at once. A table that breaks a rule says which line.
   */
  rememberTable(): boolean {
    const table = this.get().ownTable;
    const { chart } = this.deps;
    if (!table || chart.readOnly || !chart.applySizing) return false;
    const made = sizingRecord(table, chart.pattern);
    if (made.kind !== 'ok') {
      const key = made.kind === 'invalid' ? 'print.sizes.invalidTable' : made.kind === 'needGauge' ? 'print.sizes.needGauge' : 'print.sizes.ambiguousBackground';
      this.patch({ ownTableProblem: made.kind === 'invalid' ? { key, line: made.line } : { key } });
      return false;
    }
    chart.applySizing(made.record);
    const sizes = offeredSizes(this.deps);
    const sizesReason = sizesReasonOf(this.deps);
    const { sizeMode } = this.get();
    this.patch({
      sizes, currentSize: packagesOf(this.deps)?.currentSize?.(chart.pattern) ?? null, sizesReason, ownTableProblem: null,
      ...(sizesReason || sizeMode === 'selected' ? { sizeMode: 'current' as const, selectedSizes: [] } : {}),
    });
    this.rebuild();
    return true;
  }

  /** The chart as the dialog prints it. */
  get chart(): Pick<PrintChart, 'pattern' | 'readOnly'> {
    return this.deps.chart;
  }

  /** The chart is a piece of a garment of several pieces. */
  get hasGarment(): boolean {
    return (this.deps.chart.garment?.pieces.length ?? 0) > 1;
  }

  setScope(scope: Scope): void {
    if (scope === this.get().scope || (scope === 'garment' && !this.deps.chart.garment)) return;
    this.patch({ scope });
    if (this.get().essentials) this.trialWritten();
    this.rebuild();
  }

  setRange(range: PageRange): void {
    this.patch({ range });
  }

  /**
   * Changes how the chart prints; the preview moves to the first chart page
   * and a toast says how the chart pages now come out.
   */
  setChartOptions(options: ChartOptions): void {
    const state = this.get();
    this.edit({ settings: { ...state.settings, ...options } });
    const { documents } = this.get();
    let index = 0;
    for (const document of documents) {
      const first = document.pages.findIndex((p) => p.kind === 'chart');
      if (first >= 0) {
        index += first;
        this.patch({ pageIndex: index });
        this.deps.toast({ message: this.chartPagesText(document, index) });
        return;
      }
      index += document.pages.length;
    }
  }

  private chartPagesText(document: PrintDocument, index: number): string {
    const { t } = this.deps;
    const { settings } = document;
    const size = settings.sizing === 'fitPage' ? t('print.preview.fitPage')
      : settings.sizing === 'perPage' ? t('print.preview.perPage', { count: settings.colsPerPage })
        : cellName(settings.cellMm) === 'custom' ? t('print.preview.perInch', { count: Math.round(25.4 / settings.cellMm) })
          : `${t(`print.cellSize.${cellName(settings.cellMm)}`)}, ${t('print.preview.perInch', { count: Math.round(25.4 / settings.cellMm) })}`;
    return t('print.preview.chartPagesAt', { page: index + 1, size, pages: this.get().pageCount });
  }

  /** Changes what the pages carry beside the chart; the overlap stays within its range. */
  setPageOptions(options: PageOptions): void {
    const next = { ...options };
    if (next.overlap !== undefined) next.overlap = Math.min(OVERLAP.max, Math.max(OVERLAP.min, Math.round(Number.isFinite(next.overlap) ? next.overlap : 0)));
    this.edit({ settings: { ...this.get().settings, ...next } });
  }

  /**
   * The colorways the chart can print in, when it has more than one: each by
   * name, the one in use marked. A whole garment offers them when any piece
   * has colorways: each piece's colorway in use ("active"), then every
   * colorway id the pieces hold, named as the first piece holding it names it.
   */
  colorwayChoices(): readonly { id: string; name: string; active: boolean }[] {
    const { garment } = this.deps.chart;
    if (this.get().scope === 'garment' && this.hasGarment && garment) {
      const ids = new Map<string, string>();
      for (const piece of garment.pieces) {
        const list = piece.colorways ?? [];
        if (list.length > 1) for (const c of list) if (!ids.has(c.id)) ids.set(c.id, c.name);
      }
      if (ids.size === 0) return [];
      return [{ id: 'active', name: this.deps.t('print.colorway.inUse'), active: true }, ...[...ids].map(([id, name]) => ({ id, name, active: false }))];
    }
    const list = this.deps.chart.colorways ?? [];
    return list.length > 1 ? list.map(({ id, name, active }) => ({ id, name, active })) : [];
  }

  /** Takes the fix that lets symbols print with fewer pages. */
  fitSymbols(): void {
    const fix = this.symbolsFixFor(this.get().documents[0]);
    if (fix) this.setChartOptions({ sizing: fix.sizing, cellMm: fix.cellMm, colsPerPage: fix.colsPerPage });
  }

  private symbolsFixFor(document: PrintDocument | undefined): PrintSettings | null {
    if (!document || !this.fonts) return null;
    return symbolsFix(document, (settings) => layoutPrintDocument({ ...this.chartInput(settings) }));
  }

  /** Chooses the writing language; its first region is stored as no region. */
  setLanguage(lang: string, region?: string | null): void {
    const language = writingLanguages().find((l) => l.id === lang);
    if (!language) return;
    const first = language.regions[0]?.id;
    const choice: PrintLanguageChoice = region && region !== first && language.regions.some((r) => r.id === region) ? { lang, region } : { lang };
    this.patch({ choice });
    this.rebuild();
  }

  /** Whether the cover can show the chart finished: a chart printed alone, where this window draws the finished look. */
  get offersFinishedCover(): boolean {
    return !!this.deps.finishedLook && !(this.get().scope === 'garment' && this.hasGarment);
  }

  /** Chooses the cover picture; a finished look that cannot be drawn leaves the chart on the cover. */
  setCoverLook(look: CoverLook): void {
    if (look === this.get().coverLook || (look === 'finished' && !this.offersFinishedCover)) return;
    this.patch({ coverLook: look, coverFallback: look === 'finished' && this.finishedPicture() === null });
    this.rebuild();
  }

  private finishedPicture(): PrintPicture | null {
    if (this.finishedCover === undefined) {
      const look = this.deps.finishedLook?.() ?? null;
      this.finishedCover = look ? finishedCoverPicture(this.deps.chart.pattern, look) : null;
      if (!this.finishedCover) this.deps.log.warn('print.cover.finishedFailed', {});
    }
    return this.finishedCover;
  }

  /** The cover picture of a chart printed alone; a garment's cover is its scene, drawn where the package is prepared. */
  private coverPicture(): PrintPicture | null {
    const { coverLook, scope } = this.get();
    if (coverLook !== 'finished' || (scope === 'garment' && this.hasGarment)) return null;
    return this.finishedPicture();
  }

  setPlacement(placement: BrandPlacement): void {
    this.deps.setBrandPlacement(placement);
    this.patch({ placement });
    this.rebuild();
  }

  // ---- preview -------------------------------------------------------------

  /** PageDown/ArrowRight one on, PageUp/ArrowLeft one back, Home and End to the ends. */
  previewKey(key: string): boolean {
    const { pageIndex, pageCount } = this.get();
    if (pageCount === 0) return false;
    const last = pageCount - 1;
    const next = key === 'PageDown' || key === 'ArrowRight' ? Math.min(last, pageIndex + 1)
      : key === 'PageUp' || key === 'ArrowLeft' ? Math.max(0, pageIndex - 1)
        : key === 'Home' ? 0 : key === 'End' ? last : null;
    if (next === null) return false;
    if (next !== pageIndex) this.patch({ pageIndex: next });
    return true;
  }

  // ---- documents -----------------------------------------------------------

  private needsWorker(): boolean {
    const { scope, sizeMode } = this.get();
    return sizeMode !== 'current' || (scope === 'garment' && (this.deps.chart.garment?.pieces.length ?? 0) > 1);
  }

  private inputOptions(): ChartInputOptions {
    const brand = this.deps.brand();
    const { placement, essentials } = this.get();
    const printBrand: PrintBrand | null = placement === 'off' ? null : { name: brand.name, logo: this.logo, scope: placement === 'everyPage' ? 'every' : 'none' };
    const garmentPiece = Object.hasOwn(this.deps.chart.pattern.extensions, PATTERN_MAKER_KEY);
    const notice = garmentPiece ? this.deps.betaLine?.() ?? '' : '';
    return {
      brand: printBrand,
      ...(notice ? { noticeLine: notice } : {}),
      ...(brand.terms.trim() ? { terms: brand.terms } : {}),
      ...(brand.patternNumber ? { patternNumber: brand.patternNumber } : {}),
      ...(brand.version ? { version: brand.version } : {}),
      ...(brand.shop ? { shop: brand.shop } : {}),
      ...(essentials ? { includeMakingEssentials: true } : {}),
    };
  }

  private rebuild(): void {
    this.cancelPreparation();
    const state = this.get();
    if (state.status !== 'ready' || !this.fonts) return;
    if (!anySection(state.settings.sections)) {
      this.setDocuments([]);
      return;
    }
    if (!this.needsWorker()) {
      try {
        const document = layoutPrintDocument(this.chartInput(state.settings));
        const symbols = !symbolsTooSmall(document) ? 'ok' : this.symbolsFixFor(document) ? 'fixable' : 'noFix';
        this.patch({ prepareError: null, excluded: [], packageSizes: null, symbols });
        this.setDocuments([document]);
      } catch (error) {
        this.deps.log.warn('print.prepare.failed', { message: error instanceof Error ? error.message : String(error) });
        this.patch({ prepareError: null });
        this.setDocuments([]);
      }
      return;
    }
    const schedule = this.deps.schedule ?? ((run, ms) => { const id = setTimeout(run, ms); return () => clearTimeout(id); });
    this.patch({ preparing: { phase: 'checking', done: 0, total: 1 }, prepareError: null });
    this.cancelTimer = schedule(() => { this.cancelTimer = null; void this.runPreparation(); }, PREPARE_DELAY_MS);
  }

  /** Which shades of the printed charts are no longer made or carry item numbers, and their owned lots, worked out once. */
  private yarnLookup(): YarnLookupFacts {
    if (!this.facts) {
      const { chart } = this.deps;
      const patterns = [chart.pattern, ...(chart.colorways?.map((c) => c.pattern) ?? []), ...(chart.garment?.pieces.map((p) => p.pattern) ?? [])];
      const library = this.deps.yarnLibrary?.() ?? yarnLibrary();
      // Whether the lots print is the "dye lots" setting's, decided where the key is laid out.
      this.facts = { facts: yarnFactsOf(patterns, library), lots: yarnLotsOf(patterns, this.owned, library) };
    }
    return this.facts;
  }

  private chartInput(settings: PrintSettings) {
    const { colorways } = this.deps.chart;
    const input = chartDocumentInput({
      pattern: this.deps.chart.pattern, settings, fonts: this.fonts!, locale: this.deps.locale, choice: this.get().choice,
      options: this.inputOptions(), coverPicture: this.coverPicture(), yarnLookup: this.yarnLookup(),
    });
    return colorways && colorways.length > 0 ? { ...input, colorways } : input;
  }

  /**
   * Copies for buyers of what the dialog shows: the chart laid out again
   * with each buyer's mark, as the pages are now; a garment or a size
   * package is prepared again with each mark, through the same builders as
   * the preview. Null until the fonts are in and pages are shown.
   */
  buyerCopies(): { pageCount: number; title: string; prepareMark(plan: MarkPlan): PreparedBuyerMark; makePdf(plan: MarkPlan): Promise<Uint8Array> } | null {
    const state = this.get();
    if (state.status !== 'ready' || !this.fonts || state.documents.length === 0 || state.preparing) return null;
    const input = this.chartInput(state.settings);
    const prepareMark = (plan: MarkPlan) => prepareBuyerMark(plan, input.wording, input.fonts);
    const pdf = (documents: readonly PrintDocument[], plan: MarkPlan) => buyerCopyPdf(documents, plan.title, { now: this.deps.now() });
    if (!this.needsWorker()) {
      return {
        pageCount: state.pageCount, title: state.documents[0]!.info.title, prepareMark,
        makePdf: (plan) => pdf([layoutPrintDocument(withBuyerMark(input, plan, input.wording, input.fonts))], plan),
      };
    }
    // The request as the preview was prepared, now carrying the buyer's mark.
    const request = { ...this.request(), strings: this.strings() };
    const { garment } = this.deps.chart;
    return {
      pageCount: state.pageCount,
      title: state.scope === 'garment' && garment ? this.deps.chart.fileName : state.documents[0]!.info.title,
      prepareMark,
      makePdf: async (plan) => {
        const { plan: _plan, simplified: _s, shortened: _c, ...mark } = prepareMark(plan);
        const marked = { ...request, inputOptions: { ...request.inputOptions, buyerMark: mark } };
        const packages = packagesOf(this.deps);
        const prepare = this.deps.prepare ?? preparePrintDocuments;
        const result = await prepare(marked, { fonts: this.fonts!, ...(packages !== PRINT_PACKAGES ? { packages } : {}) });
        return pdf(result.documents, plan);
      },
    };
  }

  /** Whether this window offers the picture and shop actions. */
  get hasExports(): boolean {
    return !!this.deps.exports;
  }

  /** Saves the chart as one picture, laid out from what the dialog shows. */
  async savePicture(format: 'png' | 'jpeg'): Promise<void> {
    const state = this.get();
    if (!this.deps.exports || state.action || state.status !== 'ready' || !this.fonts) return;
    this.saveSettings();
    await this.deps.exports.picture(this.chartInput(state.settings), format);
  }

  openShopPictures(): void {
    this.deps.exports?.shopPictures();
  }

  /** Tries the preparation again after a failure. */
  retry(): void {
    this.rebuild();
  }

  private request(): PrepareRequest {
    const state = this.get();
    const { chart } = this.deps;
    const garment = state.scope === 'garment' ? chart.garment : null;
    const fonts = this.fonts!;
    return {
      pieces: garment ? garment.pieces.map((p) => p.pattern) : [chart.pattern],
      pieceNames: garment ? garment.pieces.map((p) => p.name) : [chart.fileName],
      ...(garment ? { pieceKeys: garment.pieces.map((p) => p.key) } : {}),
      // Only the colours cross to the worker: each colorway is its piece with another palette.
      ...(garment ? { pieceColorways: garment.pieces.map((p) => (p.colorways ?? []).map(({ id, name, active, pattern }) => ({ id, name, active, palette: pattern.palette }))) } : {}),
      title: garment?.title || chart.fileName,
      settings: state.settings,
      fontBytes: { sans: fonts.sans.bytes, sansBold: fonts.sansBold.bytes, mono: fonts.mono.bytes, monoBold: fonts.monoBold.bytes },
      strings: {}, locale: this.deps.locale, choice: state.choice,
      inputOptions: this.inputOptions(), coverPicture: this.coverPicture(), renderGarmentCover: !!garment,
      makingNotes: [], includeCurrentMakingNotes: false, includeCurrentAssembly: false,
      requestedSizes: state.sizeMode === 'all' ? [...state.sizes] : state.sizeMode === 'selected' ? [...state.selectedSizes] : [],
      pieceIds: [], yarnLookup: this.yarnLookup(),
      // A single chart's sizes: its own table or its template's.
      ...(!garment && state.sizeMode !== 'current' ? { charts: packagesOf(this.deps)?.chartSizes?.(chart.pattern) ?? null } : {}),
    };
  }

  private async runPreparation(): Promise<void> {
    const controller = new AbortController();
    this.preparation = controller;
    const prepare = this.deps.prepare ?? preparePrintDocuments;
    const request = { ...this.request(), strings: this.strings() };
    try {
      const packages = packagesOf(this.deps);
      const result = await prepare(request, {
        signal: controller.signal, fonts: this.fonts!, ...(packages !== PRINT_PACKAGES ? { packages } : {}),
        onProgress: (progress) => { if (this.preparation === controller) this.patch({ preparing: progress }); },
      });
      if (this.preparation !== controller) return;
      this.preparation = null;
      this.patch({ preparing: null, excluded: result.multisize?.excluded ?? [], packageSizes: result.multisize?.sizes ?? null });
      const { essentials, packageChoice, settings } = this.get();
      if (!result.writtenAvailable && essentials && (packageChoice === 'pattern' || packageChoice === 'both')) {
        // Written rows could not be checked for every piece: the package falls back to the charts.
        this.edit({ settings: { ...settings, sections: packageSections('graph') }, packageChoice: 'graph', writtenAvailable: false });
        return;
      }
      this.setDocuments(result.documents);
    } catch (error) {
      if (this.preparation !== controller) return;
      this.preparation = null;
      if (isCancelled(error)) {
        this.patch({ preparing: null, prepareError: this.deps.t('print.prepare.cancelled') });
        return;
      }
      this.deps.log.warn('print.garment.failed', { message: error instanceof Error ? error.message : String(error) });
      const publicMessage = error instanceof Error && (error as { public?: boolean }).public ? error.message : this.deps.t('print.prepare.unexpected');
      this.patch({ preparing: null, prepareError: publicMessage });
      this.setDocuments([]);
    }
  }

  /** The interface texts the worker writes its messages with. */
  private strings(): Record<string, string> {
    const keys = [
      'print.prepare.tooLarge', 'print.prepare.unexpected', 'print.prepare.noPieces', 'print.prepare.unreadablePiece', 'print.prepare.pieceNumber',
      'print.prepare.invalidQuantity', 'print.prepare.cannotGrade', 'print.prepare.missingPiece', 'print.prepare.pieceProblem',
      ...SIZE_ISSUES.map((code) => `print.sizes.issue.${code}`),
    ];
    // Placeholders stay as they are, so the worker fills them in.
    const raw = Object.fromEntries(keys.map((key) => [key, this.deps.t(key, { piece: '{piece}', number: '{number}', quantity: '{quantity}', reason: '{reason}' })]));
    return raw;
  }

  private setDocuments(documents: readonly PrintDocument[]): void {
    const pageCount = documents.reduce((n, d) => n + d.pages.length, 0);
    const { range, pageIndex } = this.get();
    this.patch({
      documents, pageCount, pageIndex: Math.min(pageIndex, Math.max(0, pageCount - 1)),
      range: range.mode === 'all' ? { mode: 'all', from: 1, to: Math.max(1, pageCount) } : range,
    });
  }

  private cancelPreparation(): void {
    this.cancelTimer?.();
    this.cancelTimer = null;
    this.preparation?.abort();
    this.preparation = null;
    if (this.get().preparing) this.patch({ preparing: null });
  }

  // ---- actions -------------------------------------------------------------

  /** Writes the settings into the chart when the maker changed them. */
  private saveSettings(): void {
    const { settings, sizeMode } = this.get();
    if (!this.changed || sizeMode !== 'current' || this.deps.chart.readOnly) return;
    if (!settingsDiffer(settings, this.loaded)) return;
    this.deps.chart.applySettings(settings);
    this.changed = false;
    Object.assign(this.loaded, settings);
  }

  async print(): Promise<void> {
    const state = this.get();
    if (state.action || state.documents.length === 0) return;
    this.saveSettings();
    const pages = pagesToPrint(state.documents, state.range);
    const dpi = printDpi(pages.length);
    const stop = { stopped: false };
    this.actionStop = stop;
    this.patch({ action: { kind: 'print', done: 0, total: pages.length } });
    try {
      const sent = await printPages(state.documents, pages, dpi, {
        ...this.deps.printer,
        onProgress: (done, total) => this.patch({ action: { kind: 'print', done, total } }),
        cancelled: () => stop.stopped,
      });
      this.deps.toast({ message: this.deps.t('print.done.sent', { count: sent }), kind: 'success' });
      this.deps.log.info('print.system', { pages: sent, dpi, paper: state.settings.paper });
    } catch (error) {
      this.actionFailed('print', error);
    } finally {
      if (this.actionStop === stop) this.actionStop = null;
      this.patch({ action: null });
    }
  }

  async savePdf(): Promise<void> {
    const state = this.get();
    if (state.action || state.documents.length === 0) return;
    this.saveSettings();
    const stop = { stopped: false };
    this.actionStop = stop;
    this.patch({ action: { kind: 'pdf', done: 0, total: state.pageCount } });
    try {
      const { chart } = this.deps;
      const lang = state.choice.lang === 'en' ? this.deps.locale : printTranslator(state.choice).locale;
      const outcome = await savePdf({ documents: state.documents, fileName: chart.fileName, folder: chart.folder, lang }, {
        files: this.deps.files, t: this.deps.t, now: this.deps.now,
        onProgress: (done, total) => this.patch({ action: { kind: 'pdf', done, total } }),
        cancelled: () => stop.stopped,
      });
      if (outcome.kind === 'extension') this.deps.toast({ message: this.deps.t('print.error.extension', { ext: outcome.ext }), kind: 'error' });
      if (outcome.kind === 'saved') {
        const { reveal } = this.deps;
        const path = outcome.path;
        this.deps.toast({
          message: this.deps.t('toast.savedFile', { name: outcome.name }), kind: 'success',
          ...(reveal ? { action: { label: this.deps.t('toast.show'), run: () => void reveal(path).catch(() => undefined) } } : {}),
        });
        this.deps.log.info('print.pdf.saved', { pages: outcome.pages, instructions: state.settings.sections.instructions, pieces: state.documents.length });
      }
    } catch (error) {
      this.actionFailed('pdf', error);
    } finally {
      if (this.actionStop === stop) this.actionStop = null;
      this.patch({ action: null });
    }
  }

  private actionFailed(kind: 'print' | 'pdf', error: unknown): void {
    if (error instanceof JobCancelled || isCancelled(error)) {
      this.deps.toast({ message: this.deps.t('print.cancelled') });
      return;
    }
    if (error instanceof ExportExtensionError) {
      this.deps.toast({ message: this.deps.t('print.error.extension', { ext: String(error.expected) }), kind: 'error' });
      return;
    }
    this.deps.log.warn(`print.${kind === 'pdf' ? 'pdf' : 'print'}.failed`, { message: error instanceof Error ? error.message : String(error) });
    this.deps.toast({ message: this.deps.t(kind === 'pdf' ? 'print.error.save' : 'print.error.print'), kind: 'error' });
  }

  /** Stops the running action between pages. */
  stopAction(): void {
    if (this.actionStop) this.actionStop.stopped = true;
  }

  /** Closing: settings saved when changed, the preparation and any action stopped. */
  close(): void {
    if (this.closed) return;
    this.closed = true;
    this.saveSettings();
    this.cancelPreparation();
    this.stopAction();
  }
}
