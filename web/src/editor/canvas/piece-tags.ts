/**
 * The piece tags on the chart: when the no-stitch marks split a chart into
 * two or more pieces, each gets its tag and name over one of its spans (the
 * instructions' own pieces while that view is open, with the piece of its
 * current row marked). Worked out again a moment after the chart changes.
 */
import { hasNoStitchMarks, type Pattern } from '../../core';
import type { InstructionPiece } from '../../instructions';
import type { PieceTag } from '../../render';
import { documentPieces } from '../no-stitch-pieces';
import { currentIndex, instructionsOutcome } from '../panels/instructions-view';
import type { EditorUiState } from '../ui-store';
import type { EditorController } from './controller';

export const PIECE_TAGS_DELAY_MS = 200;

/** Where a piece's tag goes: the middle of its top span, or of its bottom span (drawn below) when it later divides. */
export function pieceTagOf(piece: InstructionPiece, turned: boolean, current: boolean): PieceTag | null {
  if (piece.spans.length === 0) return null;
  const divides = piece.children.length > 0;
  let span = piece.spans[0]!;
  for (const s of piece.spans) if (divides ? s.chartRow > span.chartRow : s.chartRow < span.chartRow) span = s;
  const mid = Math.floor((span.lo + span.hi) / 2);
  const at = turned ? { col: span.chartRow, row: mid } : { col: mid, row: span.chartRow };
  return { ...at, tag: piece.tag, name: piece.name, ...(current ? { current: true } : {}), ...(divides ? { below: true } : {}) };
}

/** Whether tags show: marks drawn, the no-stitch tool or the instructions open, and a chart with marks. */
export function pieceTagsShown(s: Pick<EditorUiState, 'showNoStitch' | 'tool' | 'instructionsOpen'>, pattern: Pattern): boolean {
  return (s.showNoStitch || s.tool === 'noStitch' || s.instructionsOpen) && hasNoStitchMarks(pattern);
}

export function pieceTagsFor(ctl: EditorController): PieceTag[] {
  const s = ctl.store.get();
  const pattern = ctl.doc.pattern;
  if (!pieceTagsShown(s, pattern)) return [];
  let pieces: readonly InstructionPiece[] = [];
  let currentPiece: number | undefined;
  if (s.instructionsOpen) {
    const outcome = instructionsOutcome(ctl.doc, ctl.props.instructionFormatDefault);
    if (outcome.kind === 'rows') {
      pieces = outcome.rows.plan.pieces ?? [];
      const i = currentIndex(outcome.rows, s.instructionsRow);
      currentPiece = i >= 0 ? outcome.rows.plan.rows[i]?.piece : undefined;
    }
  } else {
    const answer = documentPieces(ctl.doc);
    if (answer && 'pieces' in answer) pieces = answer.pieces;
  }
  if (pieces.length < 2) return [];
  const turned = pattern.instructions.workDirection === 'sideToSide';
  return pieces.flatMap((p) => pieceTagOf(p, turned, p.index === currentPiece) ?? []);
}

/** Keeps the renderer's piece tags in step with the chart and the editor's state. */
export function linkPieceTags(ctl: EditorController): () => void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  const apply = () => {
    timer = null;
    if (ctl.doc.inTransaction) return;
    const tags = pieceTagsFor(ctl);
    ctl.renderer?.setPieceTags?.(tags.length ? { tags } : null);
  };
  const later = () => {
    if (timer) clearTimeout(timer);
    timer = null;
    if (ctl.doc.inTransaction) return;
    timer = setTimeout(apply, PIECE_TAGS_DELAY_MS);
  };
  let last = ctl.store.get();
  const stopStore = ctl.store.subscribe(() => {
    const next = ctl.store.get();
    const moved = next.showNoStitch !== last.showNoStitch || next.tool !== last.tool || next.instructionsOpen !== last.instructionsOpen || next.instructionsRow !== last.instructionsRow;
    last = next;
    if (moved) apply();
  });
  const stopDoc = ctl.doc.subscribe(later);
  apply();
  return () => {
    stopStore();
    stopDoc();
    if (timer) clearTimeout(timer);
  };
}
