import { NO_OPAQUE_PIXELS } from './art-to-chart';

/** Why a user's own graphic was refused; each kind has its text in the dialog's strings. */
export type GraphicImportKind = 'format' | 'tooBig' | 'unreadable' | 'empty' | 'convert';

export class GraphicImportError extends Error {
  constructor(readonly kind: GraphicImportKind) {
    super(`graphic import: ${kind}`);
    this.name = 'GraphicImportError';
  }
}

/** The kind of a failed conversion: a picture with nothing opaque is `empty`, anything else `convert`. */
export const conversionKindOf = (error: unknown, result?: { cells: Uint16Array }): GraphicImportKind =>
  (error instanceof Error && error.message === NO_OPAQUE_PIXELS) || (result && !result.cells.some((k) => k !== 0)) ? 'empty' : 'convert';

export const importKindOf = (error: unknown): GraphicImportKind => (error instanceof GraphicImportError ? error.kind : 'convert');
