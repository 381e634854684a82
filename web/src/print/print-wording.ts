/**
 * The words of one printed document, in the writing language the maker
 * chose: a translator over English or one of the print tables (with its
 * region's overrides and English for any key a table lacks), and the wording
 * record the page plan and painter read every printed text from.
 */
import {
  instructionLanguageInfo, instructionLocale, isInstructionLanguage, messageFormatter, wordingFor, type MessageArgs, type Wording,
} from '../instructions';
import type { Pattern } from '../core';
import { printStrings } from '../strings/en-print';
import { printInfo, type PrintInfo } from './print-info';
import type { PrintTranslator } from './print-translator';
import { PRINT_TABLES, type PrintTable } from './print-tables';

export type { PrintTranslator } from './print-translator';

/** An entry read from one key, or from a one/many pair chosen by whether first and last differ. */
type EntryKeys = string | { one: string; many: string };

/** The entries whose words come from the text table, by name. */
const TEXT_ENTRIES = {
  crossFabricSetup: 'print.doc.crossFabricSetup',
  crossFabricCut: 'print.doc.crossFabricCut',
  crossFabricUnavailable: 'print.doc.crossFabricUnavailable',
  crossMakingNotes: 'print.doc.crossMakingNotes',
  pageOf: 'print.doc.pageOf',
  chartSheet: 'print.doc.chartSheet',
  compactChartLabel: 'print.doc.compactChartLabel',
  chartTitle: 'print.doc.chart',
  rowsRange: { one: 'print.doc.row', many: 'print.doc.rows' },
  colsRange: { one: 'print.doc.col', many: 'print.doc.cols' },
  overlapNote: 'print.doc.overlapNote',
  startHere: 'print.doc.startHere',
  constructionLabel: 'print.doc.constructionLabel',
  chartTag: 'print.doc.chartTag',
  colorwayHeading: 'print.doc.colorwayHeading',
  chartStyleBlocks: 'print.doc.chartStyle.blocks',
  chartStyleSymbols: 'print.doc.chartStyle.symbols',
  chartStyleBoth: 'print.doc.chartStyle.both',
  chartLedeFull: 'print.doc.chartLede.full',
  chartLedeSheet: 'print.doc.chartLede.sheet',
  chartStartAt: 'print.doc.chartStartAt',
  bwSheetRef: { one: 'print.doc.ref.bw.one', many: 'print.doc.ref.bw.many' },
  writtenRowsRef: { one: 'print.doc.ref.rows.one', many: 'print.doc.ref.rows.many' },
  colorKeyTitle: 'print.doc.colorKey',
  colorKeyContinued: 'print.doc.colorKeyContinued',
  materialsTitle: 'print.doc.materials',
  materialsContinued: 'print.doc.materialsContinued',
  instructionsTitle: 'print.doc.instructions',
  instructionsContinued: 'print.doc.instructionsContinued',
  mosaicDisclosure: 'print.doc.mosaicDisclosure',
  mosaicConventions: 'print.doc.mosaicConventions',
  notesTitle: 'print.doc.notes',
  notesContinued: 'print.doc.notesContinued',
  colSymbol: 'print.doc.col.symbol',
  colKey: 'print.doc.col.key',
  colColor: 'print.doc.col.color',
  colYarn: 'print.doc.col.yarn',
  colThread: 'print.doc.col.thread',
  colCode: 'print.doc.col.code',
  colSkeins: 'print.doc.col.skeins',
  colSkeinsNoted: 'print.doc.col.skeinsNoted',
  colEstimate: 'print.doc.col.estimate',
  colLot: 'print.doc.col.lot',
  colFractional: 'print.doc.col.fractional',
  colBackstitch: 'print.doc.col.backstitch',
  fractionalNote: 'print.doc.fractionalNote',
  backstitchNote: 'print.doc.backstitchNote',
  approximateNote: 'print.doc.approximateNote',
  estimateNote: 'print.doc.estimateNote',
  lotNote: 'print.doc.lotNote',
  flossSmallAmount: 'print.doc.flossSmallAmount',
  invalidStrands: 'print.doc.invalidStrands',
  strands: 'print.doc.strands',
  totalAmount: 'print.doc.totalAmount',
  crossScope: 'print.doc.crossScope',
  filetScope: 'print.doc.filetScope',
  filetYarn: 'print.doc.filetYarn',
  skeinNote: 'print.doc.skeinNote',
  countsFromChart: 'print.doc.countsFromChart',
  materialsTag: 'print.doc.materialsTag',
  materialsLede: 'print.doc.materialsLede',
  skeins: 'print.doc.skeins',
  emptyCells: 'print.doc.emptyCells',
  verifiedOnPage: 'print.doc.verifiedOnPage',
  rowsOnPageRef: { one: 'print.doc.ref.rowsOn.one', many: 'print.doc.ref.rowsOn.many' },
  instructionsLede: 'print.doc.instructionsLede',
  rowOrderAlternating: 'print.doc.rowOrder.alternating',
  rowOrderLeftToRight: 'print.doc.rowOrder.leftToRight',
  rowOrderRightToLeft: 'print.doc.rowOrder.rightToLeft',
  sectionIncrease: 'print.doc.section.increase',
  sectionDecrease: 'print.doc.section.decrease',
  sectionShaping: 'print.doc.section.shaping',
  sectionHeading: { one: 'print.doc.sectionHeading.one', many: 'print.doc.sectionHeading.many' },
  termsTag: 'print.doc.termsTag',
  sectionHeadingContinued: { one: 'print.doc.sectionHeadingContinued.one', many: 'print.doc.sectionHeadingContinued.many' },
  specTool: 'print.doc.spec.tool',
  specYarn: 'print.doc.spec.yarn',
  specSize: 'print.doc.spec.size',
  specFinished: 'print.doc.spec.finished',
  specGauge: 'print.doc.spec.gauge',
  specColors: 'print.doc.spec.colors',
  specStitches: 'print.doc.spec.stitches',
  specNotions: 'print.doc.spec.notions',
  specRows: 'print.doc.spec.rows',
  diagonalRows: 'print.doc.diagonalRows',
  byDesigner: 'print.doc.byDesigner',
  previewCaption: 'print.doc.previewCaption',
  licensedTo: 'print.doc.licensedTo',
  termsTitle: 'print.doc.terms',
  termsContinued: 'print.doc.termsContinued',
  termsPattern: 'print.doc.terms.pattern',
  termsDesigner: 'print.doc.terms.designer',
  termsPatternNumber: 'print.doc.terms.patternNumber',
  termsVersion: 'print.doc.terms.version',
  termsShop: 'print.doc.terms.shop',
  approximateColorsNote: 'print.doc.approximateColorsNote',
  unknownColor: 'print.doc.unknownColor',
  anyYarn: 'print.doc.anyYarn',
  yarnWeight: 'print.doc.yarnWeight',
  noLongerMade: 'print.doc.noLongerMade',
  itemCode: 'print.doc.itemCode',
  noStitchKey: 'print.doc.noStitch.key',
  noStitchCount: 'print.doc.noStitch.count',
  noStitchChip: 'print.doc.noStitch.chip',
  noStitchNote: 'print.doc.noStitch.note',
  piecesTitle: 'print.doc.pieces',
  pieceStitches: 'print.doc.pieceStitches',
  pieceHeadingContinued: 'print.doc.pieceHeadingContinued',
  piecesOnPageRef: { one: 'print.doc.ref.piecesOn.one', many: 'print.doc.ref.piecesOn.many' },
  noStitchRefused: 'print.doc.noStitch.refused',
} as const satisfies Record<string, EntryKeys>;

export type PrintTextEntry = keyof typeof TEXT_ENTRIES;
/** A printed text; entries without placeholders ignore their arguments. */
export type PrintText = (args?: MessageArgs) => string;

export interface PrintNumberForms {
  /** Quarter stitches as a whole number and "¼", "½" or "¾"; nothing for 0. */
  fractionalCell(quarters: number): string;
  /** Backstitch length with one decimal. */
  backstitchCell(length: number): string;
  /** Rounded up to whole yards or metres. */
  yards(count: number): string;
  meters(count: number): string;
  /** Two decimals. */
  yardsFine(count: number): string;
  metersFine(count: number): string;
  formatNumber(value: number, decimals?: number): string;
  /** The licence line, with or without an order number. */
  licensedTo(args: { name: string; order?: string }): string;
}

export type PrintWording = Record<Exclude<PrintTextEntry, keyof PrintNumberForms>, PrintText> & PrintNumberForms;

const FRACTIONS = ['', '¼', '½', '¾'];

function entryText(translator: PrintTranslator, keys: EntryKeys): PrintText {
  if (typeof keys === 'string') return (args) => translator.text(keys, args);
  return (args = {}) => {
    const first = args.first;
    const last = args.last ?? first;
    if (first !== undefined && last !== first) return translator.text(keys.many, args);
    return translator.text(keys.one, { page: first, row: first, tag: first, ...args });
  };
}

/** The wording record of a document in the translator's language and locale. */
export function printWording(translator: PrintTranslator, locale: string = translator.locale): PrintWording {
  const texts = Object.fromEntries(
    Object.entries(TEXT_ENTRIES).map(([name, keys]) => [name, entryText(translator, keys)]),
  ) as Record<PrintTextEntry, PrintText>;
  const fixed = (decimals: number) => new Intl.NumberFormat(locale, { minimumFractionDigits: decimals, maximumFractionDigits: decimals });
  const plain = new Intl.NumberFormat(locale, { maximumFractionDigits: 6 });
  const oneDecimal = fixed(1);
  const twoDecimals = fixed(2);
  const whole = (n: number) => plain.format(Math.ceil(n - 1e-9));
  return {
    ...texts,
    fractionalCell(quarters) {
      if (!(quarters > 0)) return '';
      const q = Math.round(quarters);
      const wholeStitches = Math.floor(q / 4);
      const part = FRACTIONS[q % 4];
      if (wholeStitches === 0) return part;
      return part ? `${plain.format(wholeStitches)} ${part}` : plain.format(wholeStitches);
    },
    backstitchCell: (length) => oneDecimal.format(length),
    yards: (count) => translator.text('print.doc.yards', { count: whole(count) }),
    meters: (count) => translator.text('print.doc.meters', { count: whole(count) }),
    yardsFine: (count) => translator.text('print.doc.yardsFine', { count: twoDecimals.format(count) }),
    metersFine: (count) => translator.text('print.doc.metersFine', { count: twoDecimals.format(count) }),
    formatNumber: (value, decimals) => (decimals === undefined ? plain : fixed(decimals)).format(value),
    licensedTo: ({ name, order }) => (order
      ? translator.text('print.doc.licensedTo', { name, order })
      : translator.text('print.doc.licensedToNoOrder', { name })),
  };
}

/** English, with the interface's locale for numbers. */
export function englishPrintTranslator(locale = 'en-US'): PrintTranslator {
  const formatter = messageFormatter(locale);
  return {
    locale,
    text: (key, args) => formatter.format(Object.hasOwn(printStrings, key) ? printStrings[key]! : key, args),
  };
}

export interface PrintLanguageChoice {
  lang: string;
  region?: string | null;
}

/** The table's strings with the region's overrides, unless the region is the language's first. */
export function printTableStrings(table: PrintTable, lang: string, region: string | null | undefined): Record<string, string> {
  const strings: Record<string, string> = Object.assign(Object.create(null), table.strings);
  const first = isInstructionLanguage(lang) ? instructionLanguageInfo(lang).regions[0]?.id : undefined;
  if (region && region !== first && table.regions && Object.hasOwn(table.regions, region)) {
    Object.assign(strings, table.regions[region]);
  }
  return strings;
}

/**
 * A translator over the chosen language's print table; a key the table lacks
 * prints its English text and is reported to the observer once.
 */
export function printTranslator(
  choice: PrintLanguageChoice,
  onMissing?: (key: string) => void,
  tables: Readonly<Record<string, PrintTable>> = PRINT_TABLES,
): PrintTranslator {
  const table = Object.hasOwn(tables, choice.lang) ? tables[choice.lang]! : null;
  const locale = instructionLocale(choice.lang, choice.region ?? undefined);
  if (!table) return englishPrintTranslator(locale);
  const strings = printTableStrings(table, choice.lang, choice.region);
  const formatter = messageFormatter(locale);
  const english = englishPrintTranslator(locale);
  const reported = new Set<string>();
  return {
    locale,
    text(key, args) {
      if (Object.hasOwn(strings, key)) return formatter.format(strings[key]!, args);
      if (!reported.has(key)) {
        reported.add(key);
        onMissing?.(key);
      }
      return english.text(key, args);
    },
  };
}

export interface DocumentWording {
  locale: string;
  wording: PrintWording;
  info: PrintInfo;
  /** The language's own name and region, for the terms tag; empty for English. */
  languageTag: string;
  translator: PrintTranslator;
  /** The written instructions' wording in the same language. */
  algorithmWording: Wording;
}

/**
 * The words of a document for a writing language: English uses the
 * interface's translator and locale; another language its print table in the
 * locale of its language and region, and names itself in the terms tag.
 */
export function documentWording(
  interfaceTranslator: PrintTranslator,
  pattern: Pattern,
  choice: PrintLanguageChoice,
  onMissing?: (key: string) => void,
): DocumentWording {
  if (choice.lang === 'en' || !Object.hasOwn(PRINT_TABLES, choice.lang)) {
    return {
      locale: interfaceTranslator.locale, wording: printWording(interfaceTranslator), info: printInfo(interfaceTranslator, pattern),
      languageTag: '', translator: interfaceTranslator, algorithmWording: wordingFor('en'),
    };
  }
  const translator = printTranslator(choice, onMissing);
  const wording = printWording(translator);
  const languageTag = languageName(choice);
  wording.termsTag = () => languageTag;
  return {
    locale: translator.locale, wording, info: printInfo(translator, pattern, { languageTag }), languageTag, translator,
    algorithmWording: wordingFor(choice.lang, choice.region ?? undefined),
  };
}

function languageName(choice: PrintLanguageChoice): string {
  if (!isInstructionLanguage(choice.lang)) return choice.lang;
  const info = instructionLanguageInfo(choice.lang);
  const region = info.regions.find((r) => r.id === choice.region);
  return region ? `${info.nativeName} (${region.label})` : info.nativeName;
}

/** The entries that read no arguments, as plain texts: what travels to the preparation worker. */
export function wordingTexts(translator: PrintTranslator): Record<string, string> {
  const texts: Record<string, string> = {};
  for (const [name, keys] of Object.entries(TEXT_ENTRIES)) {
    if (typeof keys !== 'string') continue;
    const english = printStrings[keys] ?? '';
    if (!english.includes('{')) texts[name] = translator.text(keys);
  }
  return texts;
}

/** Rebuilds a wording from the same choice, with the texts sent from the other side laid over it. */
export function rebuildWording(base: PrintWording, sent: Readonly<Record<string, unknown>>): PrintWording {
  const wording: Record<string, unknown> = { ...base };
  for (const [name, keys] of Object.entries(TEXT_ENTRIES)) {
    if (typeof keys !== 'string' || (printStrings[keys] ?? '').includes('{') || !Object.hasOwn(sent, name)) continue;
    const text = sent[name];
    if (typeof text === 'string') wording[name] = () => text;
  }
  return wording as PrintWording;
}

const NUMBER_FORMS = ['fractionalCell', 'backstitchCell', 'yards', 'meters', 'yardsFine', 'metersFine', 'formatNumber', 'licensedTo'];

/** Every entry name of the wording record. */
export const PRINT_WORDING_ENTRIES: readonly string[] = [
  ...new Set([...Object.keys(TEXT_ENTRIES), ...NUMBER_FORMS]),
];
