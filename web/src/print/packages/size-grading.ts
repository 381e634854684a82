/**
 * Grading a made garment to its other sizes: whether the garment can be
 * printed in other sizes at all (every piece carries the pattern maker's
 * record of the same garment, size and request, and the garment's template
 * drafts), and then each chosen size drafted from the same request with
 * that size's body measurements. A size that cannot be drafted is excluded
 * with its reason, never printed from the wrong numbers.
 */
import type { Pattern } from '../../core';
import {
  draftGarment, garmentTemplate, isDraftError, readPatternMakerRecord, writtenVersusDrafted,
  type ColourChoice, type DraftedGarment, type GarmentInput, type GarmentPiece, type GarmentTemplate,
} from '../../garment';

const RECORD_KEY = 'quillora.patternMaker';

export type GradingCode =
  | 'missingDefinition' | 'ambiguousDefinition' | 'conflictingInput' | 'missingInput' | 'damagedPiece'
  | 'comingSoon' | 'unavailableDefinition' | 'invalidSize' | 'draftFailed' | 'verificationFailed';

export interface GradingReason { code: GradingCode; pieceId: string | null }

export interface GradingPiece { key: string; status: 'ok' | 'damaged'; pattern: Pattern | null }

export interface GradingCapability {
  available: boolean;
  sizes: string[];
  currentSize: string | null;
  garmentId: string | null;
  reason: GradingReason | null;
  /** What drafting other sizes starts from, when available. */
  source: { template: GarmentTemplate; input: GarmentInput; colours: Record<string, ColourChoice>; asWorn: boolean } | null;
}

const hex = (v: number) => Math.max(0, Math.min(255, Math.round(v))).toString(16).padStart(2, '0');

/** Whether the garment can be printed in other sizes, and why not. */
export function sizeGradingCapability(pieces: readonly GradingPiece[], lookup: (id: string) => GarmentTemplate | null = garmentTemplate): GradingCapability {
  const refused = (code: GradingCode, pieceId: string | null = null, garmentId: string | null = null, currentSize: string | null = null): GradingCapability => ({
    available: false, sizes: [], currentSize, garmentId, reason: { code, pieceId }, source: null,
  });
  if (pieces.length === 0) return refused('missingDefinition');
  let garmentId: string | null = null;
  let size: string | null = null;
  let input: string | null = null;
  let asWorn = false;
  const colours: Record<string, ColourChoice> = {};
  for (const piece of pieces) {
    if (piece.status !== 'ok' || !piece.pattern) return refused('damagedPiece', piece.key);
    const record = readPatternMakerRecord(piece.pattern.extensions[RECORD_KEY]);
    if (!record || typeof record.garmentId !== 'string' || typeof record.size !== 'string') return refused('missingDefinition', piece.key);
    if (typeof record.input !== 'object' || record.input === null || Array.isArray(record.input)) return refused('missingInput', piece.key);
    // The pieces' requests differ only in how each chart is turned.
    const request = { ...(record.input as Record<string, unknown>) };
    delete request.chartOrientation;
    const text = JSON.stringify(request);
    if (garmentId !== null && record.garmentId !== garmentId) return refused('ambiguousDefinition', piece.key);
    if ((size !== null && record.size !== size) || (input !== null && text !== input)) return refused('conflictingInput', piece.key, garmentId, size);
    garmentId = record.garmentId;
    asWorn ||= record.chartOrientation === 'asWorn';
    size = record.size;
    input = text;
    const keyOfSection = typeof record.keyOfSection === 'object' && record.keyOfSection !== null ? (record.keyOfSection as Record<string, unknown>) : {};
    for (const [section, key] of Object.entries(keyOfSection)) {
      const entry = piece.pattern.palette.find((e) => e.key === key);
      if (entry && !Object.hasOwn(colours, section)) colours[section] = { name: entry.name, hex: `#${hex(entry.rgb.r)}${hex(entry.rgb.g)}${hex(entry.rgb.b)}` };
    }
  }
  const template = lookup(garmentId!);
  if (!template) return refused('unavailableDefinition', null, garmentId, size);
  if (template.status === 'comingSoon') return refused('comingSoon', null, garmentId, size);
  if (!template.draft) return refused('unavailableDefinition', null, garmentId, size);
  if (!template.sizes.includes(size!)) return refused('invalidSize', null, garmentId, size);
  return {
    available: true, sizes: [...template.sizes], currentSize: size, garmentId, reason: null,
    source: { template, input: JSON.parse(input!) as GarmentInput, colours, asWorn },
  };
}

export interface ExcludedSize { code: GradingCode; message: string; size: string; pieceId: string | null }
export interface GradedSizes { sizes: { size: string; drafted: DraftedGarment }[]; excluded: ExcludedSize[] }

/** The problems of one piece's written rows against its draft; none when they agree. */
export type PieceCheck = (piece: GarmentPiece, chart: Pattern, asWorn: boolean) => string[];

/**
 * Each chosen size drafted from the garment's request: the current size
 * exactly as made, other sizes with their own body measurements. A size the
 * template does not offer, whose draft fails, or whose written rows do not
 * match its draft piece by piece, is excluded.
 */
export function gradeSizes(
  capability: GradingCapability,
  sizes: readonly string[],
  unexpected = 'This size could not be drafted.',
  check: PieceCheck = writtenVersusDrafted,
): GradedSizes {
  const out: GradedSizes = { sizes: [], excluded: [] };
  const source = capability.source;
  for (const size of sizes) {
    if (!source || !source.template.sizes.includes(size)) {
      out.excluded.push({ code: 'invalidSize', message: unexpected, size, pieceId: null });
      continue;
    }
    const input: GarmentInput = size === capability.currentSize
      ? structuredClone(source.input)
      : { ...structuredClone(source.input), size, measurements: { ...source.template.prefill(size) } };
    let drafted: DraftedGarment;
    try {
      drafted = draftGarment(source.template, input, source.colours, { asWorn: source.asWorn });
    } catch (error) {
      out.excluded.push({ code: 'draftFailed', message: isDraftError(error) ? error.message : unexpected, size, pieceId: null });
      continue;
    }
    const failed = drafted.patterns.pieces.map(({ piece, pattern }) => ({ piece, problems: check(piece, pattern, source.asWorn) })).find((c) => c.problems.length > 0);
    if (failed) out.excluded.push({ code: 'verificationFailed', message: failed.problems[0], size, pieceId: failed.piece.id });
    else out.sizes.push({ size, drafted });
  }
  return out;
}
