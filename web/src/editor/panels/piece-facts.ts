/**
 * The facts of the floating piece that the panels and bars around the chart
 * show, read from the controller's float: its name, whether it is a reopened
 * layer, its angle and how many of its stitches fall outside the chart.
 */
import { signedAngle } from '../../core';
import type { EditorController } from '../canvas/controller';
import { pieceOf } from '../tools/floats';
import { setPieceAngle } from '../tools/pieces';

export const PIECE_ANGLE = { min: -360, max: 360 } as const;

export interface PieceFacts {
  name: string;
  reopened: boolean;
  /** −180 to 180: the way a person reads a turn. */
  angle: number;
  offChart: number;
}

export function pieceFacts(ctl: EditorController): PieceFacts | null {
  const piece = pieceOf(ctl);
  if (!piece) return null;
  return { name: piece.name, reopened: piece.reopenedLayer !== null, angle: signedAngle(piece.angle), offChart: piece.offChartCount() };
}

/**
 * A typed angle: a whole number of degrees from −360 to 360 (beyond, the
 * nearest end); anything that is not a number is null and changes nothing.
 */
export function parseAngle(text: string): number | null {
  const trimmed = text.trim().replace(/°$/, '').replace(/^\u2212/, '-').trim();
  if (!/^[-+]?\d+(\.\d+)?$/.test(trimmed)) return null;
  const n = Math.round(Number(trimmed));
  return Math.min(PIECE_ANGLE.max, Math.max(PIECE_ANGLE.min, n));
}

/** Sets the piece's angle from typed text; answers whether the text was a number. */
export function typeAngle(ctl: EditorController, text: string): boolean {
  const degrees = parseAngle(text);
  if (degrees === null) return false;
  setPieceAngle(ctl, degrees);
  return true;
}
