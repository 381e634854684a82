/**
 * The notes a corner-to-corner graph needs when it prints without written
 * rows: where it starts, which edge row 2 starts from, and what happens at
 * each row that turns a corner.
 */
import type { Pattern } from '../core';
import { EN_WORDING, generateInstructions, type Wording } from '../instructions';

export function c2cGraphNotes(pattern: Pattern, wording: Wording = EN_WORDING): string[] {
  if (pattern.craft !== 'c2c') return [];
  let plan;
  try {
    plan = generateInstructions(pattern, { wording });
  } catch {
    // A chart the generator cannot read prints without these notes rather than not at all.
    return [];
  }
  const { header, rows } = plan;
  const notes = [wording.msg('c2cStart', { corner: wording.word('corner', header.settings.startCorner) })];
  const row2Edge = header.c2c?.row2Edge;
  if (header.rowCount > 1 && row2Edge) notes.push(wording.msg('graphC2cAlternate', { edge: wording.word('edge', row2Edge) }));
  for (const row of rows) {
    const m = row.cornerMarker;
    if (!m) continue;
    notes.push(`${wording.msg('graphRowNote', { after: true, n: row.number })} ${wording.msg('cornerNote', { corners: m.corners, inc: m.increaseEdges, dec: m.decreaseEdges })}`);
  }
  return notes;
}
