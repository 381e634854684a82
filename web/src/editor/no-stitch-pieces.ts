/**
 * The pieces the no-stitch marks divide a chart into, as the written rows
 * name them, for the no-stitch tool's panel: asked of the instruction planner
 * once per document revision, or the reason no pieces can be found.
 */
import { hasNoStitchMarks, isWorkedInRows, noStitchRenamePiece, type ChartDocument, type Pattern } from '../core';
import { InstructionError, instructionShape, type InstructionPiece, type ShapingReason } from '../instructions';
import type { EditorController } from './canvas/controller';

export type PiecesAnswer = { pieces: InstructionPiece[] } | { reason: ShapingReason | 'noRows' };

const cache = new WeakMap<ChartDocument, { revision: number; answer: PiecesAnswer | null }>();

/** The pieces of a marked chart, or why there are none to show; null without marks. */
export function piecesOf(pattern: Pattern): PiecesAnswer | null {
  if (!hasNoStitchMarks(pattern)) return null;
  if (!isWorkedInRows(pattern.craft)) return { reason: 'noRows' };
  try {
    const plan = instructionShape(pattern);
    if (plan?.pieces && plan.pieces.length > 0) return { pieces: plan.pieces };
    return { reason: plan?.header.c2c?.shapingMethodMissing === 'hole' ? 'c2cHole' : 'comingSoon' };
  } catch (e) {
    return { reason: e instanceof InstructionError && e.code === 'shapingNotSupported' && e.reason ? e.reason : 'comingSoon' };
  }
}

/** The document's pieces, worked out again only when its revision moved. */
export function documentPieces(doc: ChartDocument): PiecesAnswer | null {
  const kept = cache.get(doc);
  if (kept && kept.revision === doc.revision) return kept.answer;
  const answer = piecesOf(doc.pattern);
  cache.set(doc, { revision: doc.revision, answer });
  return answer;
}

/** Whether a chart square belongs to the piece (pieces of side-to-side charts are planned on the turned grid). */
export function pieceHolds(pattern: Pattern, piece: InstructionPiece): (row: number, col: number) => boolean {
  const turned = pattern.instructions.workDirection === 'sideToSide';
  return (row, col) => piece.spans.some((s) => (turned ? s.chartRow === col && row >= s.lo && row <= s.hi : s.chartRow === row && col >= s.lo && col <= s.hi));
}

/** Renames a piece as one step; an empty name gives the piece its own name back. */
export function renamePiece(ctl: EditorController, piece: InstructionPiece, name: string): boolean {
  const clean = name.trim();
  if (clean === (piece.named ? piece.name : '') || (!piece.named && clean === piece.defaultName)) return false;
  return ctl.perform(noStitchRenamePiece(piece.anchor, name, pieceHolds(ctl.doc.pattern, piece)), ctl.t('opt.noStitch.renamedPiece'));
}
