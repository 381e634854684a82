/**
 * A garment as one printed package: a front matter (cover, notes and one
 * colour key for every piece), one document per piece with its chart and
 * written rows, and the terms last, numbered through as one file. Pieces
 * printed in several colorways form colorway sets: each further set lists its
 * own materials and prints each piece's chart again in its colours.
 */
import type { Pattern } from '../../core';
import type { PrintDocument, PrintDocumentInput, PrintPicture } from '../print-document';
import { layoutPrintDocument, pickColorways } from '../print-document';
import type { PrintSettings } from '../print-settings';
import { colorwaySetNames, joinMirroredSleeves, type PackagePiece, type SleeveWords } from './garment-pieces';
import { materialTable, packageTotals, type MaterialTable } from './material-table';
import { numberPackage } from './pack-sample-strips';

export interface GarmentPackageWords extends SleeveWords {
  /** The word before a piece's own hook ("Hook"). */
  tool: string;
  /** The word before a piece's own notions ("Notions"). */
  notions: string;
  /** A piece printed in its colorway in use where its set has no colorway of its own ("Sea (the colorway in use)"). */
  colorwayInUse(name: string): string;
}

export interface GarmentPackageInput {
  pieces: readonly PackagePiece[];
  title: string;
  settings: PrintSettings;
  /** The page-plan input of one chart as it prints alone. */
  inputFor(pattern: Pattern): PrintDocumentInput;
  coverPicture: PrintPicture | null;
  words: GarmentPackageWords;
  /** The garment's making notes, after the pieces' own notes. */
  makingNotes?: readonly string[];
  /** Pages printed before this package (a size package's front matter). */
  pageOffset?: number;
  /** Charts whose colours get a key row without stitches (a size package's other sizes). */
  additionalKeyPatterns?: readonly Pattern[];
  /** Lines under the title on the cover (a size package's size). */
  coverNote?: string;
  /** Only these sections print in the front matter (a size package prints cover and materials). */
  frontSections?: readonly ('cover' | 'notes' | 'materials')[];
  /** The material table to use, when a size package made one over every size. */
  table?: MaterialTable;
}

const NO_SECTIONS = { cover: false, notes: false, materials: false, chart: false, instructions: false, terms: false } as const;

/** The notes of the front matter, in print order. */
function frontNotes(pieces: readonly PackagePiece[], words: GarmentPackageWords, makingNotes: readonly string[]): string[] {
  const notes: string[] = [];
  const add = (text: string | undefined) => { if (text?.trim() && !notes.includes(text)) notes.push(text); };
  for (const piece of pieces) {
    add(piece.pattern.meta.notes);
    piece.notes.forEach(add);
  }
  // A piece worked with another hook or other notions than the first says so.
  const first = pieces[0]?.pattern.meta;
  for (const piece of pieces.slice(1)) {
    const { hook, notions } = piece.pattern.meta;
    if (hook?.trim() && hook.trim() !== first?.hook?.trim()) add(`${piece.name}: ${words.tool} ${hook.trim()}`);
    if (notions?.trim() && notions.trim() !== first?.notions?.trim()) add(`${piece.name}: ${words.notions}: ${notions.trim()}`);
  }
  makingNotes.forEach(add);
  return notes;
}

/**
 * Lays the inputs out, then again with the page numbers running through all
 * of them. Documents laid out already (packed sample strips, which carry no
 * page references) keep their pages and only take their place in the numbering.
 */
export function layoutNumbered(items: readonly (PrintDocumentInput | PrintDocument)[], pageOffset = 0, totalExtra = 0): PrintDocument[] {
  const laid = (item: PrintDocumentInput | PrintDocument): item is PrintDocument => 'pages' in item;
  const first = items.map((item) => (laid(item) ? item : layoutPrintDocument({ ...item, pageOffset: 0 })));
  const kept = items.filter((_, i) => first[i]!.pages.length > 0);
  return numberPackage(first, pageOffset, totalExtra).map((numbered, i) => {
    const item = kept[i]!;
    return laid(item) ? numbered : layoutPrintDocument({ ...item, pageOffset: numbered.pageOffset, totalPages: numbered.totalPages });
  });
}

/** A garment package's documents before layout, in the order they print. */
export interface GarmentPackageParts {
  front: PrintDocumentInput | null;
  /** One materials-only document for each further colorway set. */
  setMaterials: PrintDocumentInput[];
  pieces: PrintDocumentInput[];
  terms: PrintDocumentInput | null;
}

/** The parts in print order (a size package adds its own documents between them). */
export const packageOrder = (parts: GarmentPackageParts): PrintDocumentInput[] =>
  [parts.front, ...parts.setMaterials, ...parts.pieces, parts.terms].filter((d): d is PrintDocumentInput => d !== null);

interface ColorwayMember {
  piece: PackagePiece;
  pattern: Pattern;
  /** The colorway's name as the pages give it; empty for a piece with no colorways of its own. */
  colorwayName: string;
  /** The piece keeps no colorways, so it looks the same in every set and prints once. */
  once: boolean;
}

interface ColorwaySet { name: string | null; members: ColorwayMember[] }

/**
 * The colorway sets the package prints. With every colorway, the n-th
 * colorway of every piece forms set n; a piece with fewer colorways than
 * that prints in the colorway in use, named as such, so that each set holds
 * every piece. With one colorway chosen by id, a piece that lacks it prints
 * in its colorway in use, again named as such. A piece with no colorways of
 * its own looks the same in every set: it counts in each set's materials and
 * prints once.
 */
function colorwaySets(pieces: readonly PackagePiece[], settings: PrintSettings, words: GarmentPackageWords): ColorwaySet[] {
  const choice = settings.colorwayId;
  const lists = pieces.map((piece) => (piece.colorways && piece.colorways.length > 1 ? piece.colorways : []));
  const byId = choice !== 'all' && choice !== 'active' && lists.some((list) => list.some((c) => c.id === choice));
  const count = choice === 'all' ? Math.max(1, ...lists.map((list) => list.length)) : 1;
  const plain = (piece: PackagePiece): ColorwayMember => ({
    piece, pattern: pickColorways(piece.colorways, 'active', piece.pattern)[0]!.pattern, colorwayName: '', once: true,
  });
  if (count === 1 && !byId) return [{ name: null, members: pieces.map((piece) => plain(piece)) }];
  const sets = Array.from({ length: count }, (_, set) => pieces.map((piece, index): ColorwayMember => {
    const list = lists[index]!;
    if (list.length === 0) return plain(piece);
    const own = choice === 'all' ? list[set] : list.find((c) => c.id === choice);
    if (own) return { piece, pattern: own.pattern, colorwayName: own.name, once: false };
    const inUse = pickColorways(list, 'active', piece.pattern)[0]!;
    return { piece, pattern: inUse.pattern, colorwayName: words.colorwayInUse(inUse.name), once: false };
  }));
  const names = colorwaySetNames(pieces.flatMap((piece, index) => (lists[index]!.length > 0
    ? [{ name: piece.name, colorways: sets.map((members) => ({ name: members[index]!.colorwayName })) }]
    : [])));
  return sets.map((members, set) => ({ name: names[set] ?? null, members }));
}

/** The inputs of a garment package, before layout. */
export function garmentPackageInputs(input: GarmentPackageInput): GarmentPackageParts {
  const pieces = joinMirroredSleeves(input.pieces, input.words);
  if (pieces.length === 0) return { front: null, setMaterials: [], pieces: [], terms: null };
  const extra = input.additionalKeyPatterns ?? [];
  const sets = colorwaySets(pieces, input.settings, input.words);
  const table = input.table ?? materialTable([...sets.flatMap((set) => set.members.map((m) => m.pattern)), ...extra]);
  const shared = pieces.map((piece) => ({ ...piece, pattern: table.apply(piece.pattern) }));
  const { sections } = input.settings;
  const frontAllowed = new Set(input.frontSections ?? ['cover', 'notes', 'materials']);
  const notes = frontNotes(shared, input.words, input.makingNotes ?? []);
  const setTotals = (set: ColorwaySet) => packageTotals(table, set.members.map((m) => ({ pattern: table.apply(m.pattern), quantity: m.piece.quantity })), extra);

  const first = shared[0]!;
  // The package's key: every material once, counted over every piece as often as it is made.
  const merged: Pattern = {
    ...first.pattern, palette: table.palette, grid: { ...first.pattern.grid, cols: 1, rows: 1 }, cells: new Uint16Array(1), extensions: {},
    meta: { ...first.pattern.meta, title: input.title, notes: notes.join('\n\n') },
  };
  const keyDocument = (own: Partial<PrintSettings['sections']>, set: ColorwaySet): PrintDocumentInput => {
    const base = input.inputFor(first.pattern);
    return {
      ...base,
      pattern: merged,
      settings: { ...input.settings, sections: { ...NO_SECTIONS, ...own } },
      info: {
        ...base.info, title: input.title, notes: [input.coverNote ?? '', ...notes].filter((n) => n.trim()).join('\n\n'),
        sizeText: '', gridText: '', finishedText: '', totalText: '',
      },
      coverPicture: input.coverPicture,
      objects: { fractional: [], backstitch: [] },
      keyTotals: setTotals(set),
      instructions: null,
      ...(set.name ? { colorwayName: set.name } : {}),
    };
  };
  let front: PrintDocumentInput | null = null;
  const frontSections = {
    cover: sections.cover && frontAllowed.has('cover'),
    notes: sections.notes && frontAllowed.has('notes'),
    materials: sections.materials && frontAllowed.has('materials'),
  };
  if (frontSections.cover || frontSections.notes || frontSections.materials) front = keyDocument(frontSections, sets[0]!);
  // Each further colorway set lists its own materials, titled with its colorway.
  const setMaterials = frontSections.materials ? sets.slice(1).map((set) => keyDocument({ materials: true }, set)) : [];
  // Notes the front matter printed are not repeated on the pieces.
  const printed = new Set(notes);
  if (front) for (const note of [front.garmentConstructionNote, front.requiredChartsNote]) if (note) printed.add(note);
  // A document per piece and colorway; the written rows and black-and-white sheets print with its first colorway only.
  const pieceInputs = shared.flatMap((piece, at) => sets.flatMap((set, index) => {
    const member = set.members[at]!;
    if (index > 0 && member.once) return [];
    const base = input.inputFor(table.apply(member.pattern));
    const later = index > 0;
    return [{
      ...base,
      settings: { ...input.settings, ...(later ? { bwSheet: false } : {}), sections: { ...NO_SECTIONS, chart: sections.chart, instructions: sections.instructions && !later } },
      info: { ...base.info, title: piece.name },
      alreadyPrintedNotes: printed,
      ...(later ? { instructions: null } : {}),
      ...(member.colorwayName ? { colorwayName: member.colorwayName } : {}),
    } satisfies PrintDocumentInput];
  }));
  let terms: PrintDocumentInput | null = null;
  if (sections.terms) {
    const base = input.inputFor(first.pattern);
    terms = { ...base, settings: { ...input.settings, sections: { ...NO_SECTIONS, terms: true } }, info: { ...base.info, title: input.title }, instructions: null };
  }
  return { front, setMaterials, pieces: pieceInputs, terms };
}

/**
 * The garment package: mirrored sleeves joined, one material table over
 * every piece, the front matter, a document per piece, and the terms last;
 * each document numbered after the pages before it.
 */
export function buildGarmentPackage(input: GarmentPackageInput): PrintDocument[] {
  return layoutNumbered(packageOrder(garmentPackageInputs(input)), input.pageOffset ?? 0);
}
