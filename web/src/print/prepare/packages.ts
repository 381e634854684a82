/**
 * Where garment and size packages join the preparation. A package builder
 * drafts the requested sizes and lays out their documents; the preparation
 * gives it the fonts, the budget to charge, a step that reports progress and
 * sees cancellation, and the single-chart input so every document shares one
 * page plan. Without a builder the preparation prints the charts as they are; this
 * build's builder is `PRINT_PACKAGES` (print-packages.ts).
 */
import type { Pattern } from '../../core';
import type { Lookup } from '../../strings';
import type { PrintFonts } from '../pdf-page';
import type { PrintDocumentInput, PrintPicture } from '../print-document';
import type { PrintBudget } from './budget';
import type { PrepareProgress, PrepareRequest, PrepareResult } from './types';

export interface PackageContext {
  fonts: PrintFonts;
  budget: PrintBudget;
  /** Reports progress, gives the thread a turn, and fails with the cancellation when asked to stop. */
  step(progress: PrepareProgress): Promise<void>;
  /** The interface's texts, for refusals the maker reads. */
  text: Lookup;
  /** The page-plan input of one chart as it prints alone. */
  chartInput(pattern: Pattern): PrintDocumentInput;
  /** The garment's cover from its pieces. */
  garmentCover(pieces: readonly Pattern[]): PrintPicture | null;
}

export interface PrintPackages {
  /**
   * The sizes a chart can print in: a garment's drafted sizes, a size
   * template's, or the maker's confirmed size table; empty when it has none.
   */
  offeredSizes?(pattern: Pattern): readonly string[];
  /** The size the chart is now, among the offered ones; null when it has none. */
  currentSize?(pattern: Pattern): string | null;
  /**
   * Why a chart the builder would size cannot be drafted in other sizes, as
   * an issue code ("print.sizes.issue.{code}"); null when it can, or when the
   * chart is not one the builder sizes at all.
   */
  sizesIssue?(pattern: Pattern): string | null;
  /** How a request carries a single chart's sizes (its own table or its template's); null when it has none. */
  chartSizes?(pattern: Pattern): PrepareRequest['charts'];
  /** Checks a single chart's own size table (with the chart, its layers); fails with the budget error when it is too large to prepare. */
  validateWorksheet?(worksheet: unknown, chart?: Pattern | null): void;
  /** Drafts the requested sizes and lays out the package. */
  prepare(request: PrepareRequest, context: PackageContext): Promise<PrepareResult>;
}
