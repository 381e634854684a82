/** A whole garment: draft, piece options, colours, charts and the assembly recipe. */
import { assemblyRecipe } from './assembly';
import { bustPassChart } from './bust-chart';
import { pieceToChart } from './chart';
import { resolveColours } from './colours';
import { cleanRequest, commonCheckIssue } from './common-check';
import { DraftError, type ColourChoice, type GarmentDraft, type GarmentInput, type GarmentPatternSet, type GarmentPiece, type GarmentTemplate, type GarmentWording } from './model';
import { applyPieceOptions } from './options';
import { US_GARMENT_WORDING } from './wording';
import { estimateYarn, readYarnOverrides, type GarmentYarnEstimate } from './yarn-estimate';

export interface DraftGarmentOptions {
  wording?: GarmentWording;
  asWorn?: boolean;
  exportMetadata?: boolean;
  title?: string;
  idFor?: (pieceId: string) => string;
  now?: Date;
  /** Yarn estimate overrides: allowances per stitch, waste and skein. */
  yarn?: unknown;
}

export interface DraftedGarment {
  draft: GarmentDraft;
  patterns: GarmentPatternSet;
  yarn: GarmentYarnEstimate;
}

/** The construction direction stays on the piece in memory but out of its serialised form. */
function hideDirection(piece: GarmentPiece): void {
  Object.defineProperty(piece, 'constructionDirection', { value: piece.constructionDirection, enumerable: false, writable: true, configurable: true });
}

/** Every section some piece is coloured with, in the draft's section order. */
function usedSections(draft: GarmentDraft): string[] {
  const used = new Set<string>();
  for (const p of draft.pieces) {
    used.add(p.section);
    for (const s of p.sectionByColumn) used.add(s);
    for (const row of p.sectionByCell ?? []) for (const s of row) used.add(s);
  }
  const ordered = draft.sections.map((s) => s.id).filter((id) => used.has(id));
  for (const id of used) if (!ordered.includes(id)) ordered.push(id);
  return ordered;
}

export function draftGarment(
  template: GarmentTemplate,
  input: GarmentInput,
  colours: Readonly<Record<string, ColourChoice>> = {},
  options: DraftGarmentOptions = {},
): DraftedGarment {
  const wording = options.wording ?? US_GARMENT_WORDING;
  const common = commonCheckIssue(input, wording);
  if (common) throw new DraftError(common.code, common.message, common.fields, [common]);
  if (!template.draft) throw new Error(`No draft for ${template.id}`);
  const yarnOverrides = readYarnOverrides(options.yarn);
  const asWorn = options.asWorn ?? false;
  const request: GarmentInput = cleanRequest(input);
  if (asWorn) request.chartOrientation = 'asWorn';
  if (options.exportMetadata) request.exportMetadata = true;
  const draft = template.draft(request, wording);
  applyPieceOptions(draft, request, wording);
  if (!asWorn) draft.pieces.forEach(hideDirection);
  const palette = resolveColours(usedSections(draft), draft.sections, colours, wording);
  const exportMetadata = request.exportMetadata ?? false;
  const pieces = draft.pieces.map((piece) => {
    const chartOptions = {
      wording, asWorn, exportMetadata, input: request,
      ...(options.title !== undefined ? { title: options.title } : {}),
      ...(options.idFor ? { idFor: options.idFor } : {}),
      ...(options.now ? { now: options.now } : {}),
    };
    const bust = bustPassChart(draft, piece, palette, chartOptions);
    return { piece, pattern: pieceToChart(draft, piece, palette, chartOptions), ...(bust ? { bust } : {}) };
  });
  const patterns: GarmentPatternSet = { colors: palette, assembly: assemblyRecipe(draft, wording, exportMetadata), pieces };
  return { draft, patterns, yarn: estimateYarn(draft, palette, yarnOverrides) };
}

export function draftGarmentAsWorn(
  template: GarmentTemplate,
  input: GarmentInput,
  colours: Readonly<Record<string, ColourChoice>> = {},
  options: DraftGarmentOptions = {},
): DraftedGarment {
  return draftGarment(template, input, colours, { ...options, asWorn: true });
}
