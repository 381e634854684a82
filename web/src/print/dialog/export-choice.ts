/**
 * Why written instructions cannot be made for a chart, as the string key
 * the dialog shows, or null when they can.
 */
import { hasNoStitchMarks, isWorkedInRows, type Pattern } from '../../core';

/** Crafts whose charts have written instructions. */
export const writtenCraft = (pattern: Pick<Pattern, 'craft'>) =>
  isWorkedInRows(pattern.craft) || pattern.craft === 'mosaicOverlay' || pattern.craft === 'mosaicInset';

export function exportChoiceReason(pattern: Pattern): string | null {
  const { craft, instructions } = pattern;
  const inTheRound = instructions.knitConstruction === 'inTheRound';
  if (craft === 'c2c' && hasNoStitchMarks(pattern)) return 'print.exportChoice.missingC2cShapingMethod';
  if (craft === 'c2c' && instructions.c2cTile === 'sc') return 'print.exportChoice.missingC2cRecipe';
  if (craft === 'knitIntarsia' && inTheRound) return 'print.exportChoice.missingIntarsiaMethod';
  if (craft === 'knitStranded' && inTheRound && hasNoStitchMarks(pattern)) return 'print.exportChoice.missingRoundShapingMethod';
  return null;
}
