/**
 * The memory budget of one print preparation: every chart cell a package
 * will hold and every unit of drafting work is charged as it comes, so a
 * package too large to prepare is refused before it fills the memory.
 */
import type { Pattern } from '../../core';

export const BUDGET_CELLS = 1_000_000;
export const BUDGET_WORK = 8_000_000;
export const TOO_LARGE_KEY = 'print.prepare.tooLarge';

/** A preparation that would go over the budget. */
export class GradingBudgetError extends Error {
  override readonly name = 'GradingBudgetError';
  readonly key = TOO_LARGE_KEY;
  constructor() {
    super('These sizes need too much memory to prepare together.');
  }
}

export class PrintBudget {
  private cells = 0;
  private work = 0;

  /** Adds cells and work; fails with the budget error once either is over. */
  charge(cells: number, work = 0): void {
    // A count that is not a finite number cannot be trusted to be small.
    const c = Number.isFinite(cells) && cells > 0 ? cells : cells === 0 ? 0 : Infinity;
    const w = Number.isFinite(work) && work > 0 ? work : work === 0 ? 0 : Infinity;
    this.cells += c;
    this.work += w;
    if (this.cells > BUDGET_CELLS || this.work > BUDGET_WORK) throw new GradingBudgetError();
  }

  get used(): { cells: number; work: number } {
    return { cells: this.cells, work: this.work };
  }
}

/** The cells a chart holds, as the budget counts them; none for a piece that could not be read. */
export const chartCells = (pattern: Pick<Pattern, 'grid'> | null): number => (pattern ? pattern.grid.cols * pattern.grid.rows : 0);

/**
 * The check made before any drafting: the pieces' cells, and their cells
 * once for every requested size as work. Answers the budget to charge the
 * drafting to.
 */
export function checkPreparationBudget(pieces: readonly (Pick<Pattern, 'grid'> | null)[], sizeCount: number): PrintBudget {
  const budget = new PrintBudget();
  const cells = pieces.reduce((sum, piece) => sum + chartCells(piece), 0);
  budget.charge(cells, cells * Math.max(1, sizeCount));
  return budget;
}
