/**
 * The pieces of a garment package before layout: quantities checked,
 * mirror-image left and right sleeves (each made once) joined into one
 * sleeve made twice, and the colorway sets named.
 */
import type { Pattern } from '../../core';
import type { PrintColorway } from '../print-document';

export interface PackagePiece {
  id: string;
  name: string;
  /** How many of this piece the garment takes. */
  quantity: number;
  pattern: Pattern;
  notes: string[];
  /** The pattern maker's sleeve side, where the piece is a sleeve. */
  sleeveSide?: 'left' | 'right';
  /** The pattern maker drafts the piece as a band, whose chart may repeat along its length. */
  band?: boolean;
  /** The piece's own colorways in their list order, each as the piece in its colours; none when it keeps none. */
  colorways?: readonly PrintColorway[];
}

export interface SleeveWords { sleeve: string; makeTwice: string }

export class GarmentPackageError extends Error {}

/** Every piece's quantity must be a whole number of at least one. */
export function checkQuantities(pieces: readonly PackagePiece[]): void {
  for (const piece of pieces) {
    if (!Number.isInteger(piece.quantity) || piece.quantity < 1) throw new GarmentPackageError('invalid garment piece quantity');
  }
}

/** True when the right chart is the left one mirrored left to right, cell for cell. */
export function mirrorImages(left: Pattern, right: Pattern): boolean {
  const { cols, rows } = left.grid;
  if (right.grid.cols !== cols || right.grid.rows !== rows) return false;
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) if (left.cells[r * cols + c] !== right.cells[r * cols + (cols - 1 - c)]) return false;
  }
  return true;
}

/**
 * A left and a right sleeve, each made once, whose charts mirror each other
 * print as one: the left renamed to the sleeve word, made twice, with the
 * make-twice note; the right left out. Anything else stays as it is.
 */
export function joinMirroredSleeves(pieces: readonly PackagePiece[], words: SleeveWords): PackagePiece[] {
  checkQuantities(pieces);
  const left = pieces.filter((p) => p.sleeveSide === 'left' && p.quantity === 1);
  const right = pieces.filter((p) => p.sleeveSide === 'right' && p.quantity === 1);
  if (left.length !== 1 || right.length !== 1 || !mirrorImages(left[0].pattern, right[0].pattern)) return [...pieces];
  return pieces.flatMap((piece) => {
    if (piece === right[0]) return [];
    if (piece !== left[0]) return [piece];
    return [{ ...piece, name: words.sleeve, quantity: 2, notes: [...piece.notes, words.makeTwice] }];
  });
}

export interface NamedColorway { id?: string; name: string }

/**
 * The colorway sets of a package: the n-th colorway of every piece forms
 * set n, named by the colorway's name when all pieces share it, else by
 * each piece's name and colorway joined by ": ", the pairs by " / ".
 */
export function colorwaySetNames(pieces: readonly { name: string; colorways: readonly NamedColorway[] }[]): string[] {
  const count = Math.max(0, ...pieces.map((p) => p.colorways.length));
  return Array.from({ length: count }, (_, i) => {
    const members = pieces.filter((p) => p.colorways[i]).map((p) => ({ piece: p.name, colorway: p.colorways[i].name }));
    const names = new Set(members.map((m) => m.colorway));
    return names.size === 1 ? members[0].colorway : members.map((m) => `${m.piece}: ${m.colorway}`).join(' / ');
  });
}
