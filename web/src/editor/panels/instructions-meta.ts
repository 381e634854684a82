/** The line under the view's title that says how the rows are read. */
import { STITCH_IDS, type StitchId } from '../../core';
import type { EditorController } from '../canvas/controller';
import type { InstructionRows } from './instructions-view';

const isStitch = (s: string): s is StitchId => (STITCH_IDS as readonly string[]).includes(s);

export function metaLine(ctl: EditorController, rows: InstructionRows): string {
  const { header } = rows.plan;
  const { wording } = rows;
  const s = header.settings;
  const craft = wording.word('craftName', header.craft);
  const edge = ctl.t(s.rowNumbering === 'topDown' ? 'instr.edge.top' : 'instr.edge.bottom');
  // Only English has US and UK terms; the other languages have one set of words.
  const english = wording.language === 'en';
  const terms = s.terms === 'UK' ? 'UK' : 'US';
  switch (header.kind) {
    case 'c2c':
      return ctl.t(english ? 'instr.meta.c2c' : 'instr.meta.c2cNoTerms', {
        cols: header.chartCols,
        rows: header.chartRows,
        corner: english ? ctl.t(`instr.corner.${s.startCorner}`) : wording.word('corner', s.startCorner),
        terms,
      });
    case 'knit':
      return ctl.t(header.knit?.construction === 'inTheRound' ? 'instr.meta.knitRound' : 'instr.meta.knitFlat', { craft, edge });
    case 'beads':
      return ctl.t(header.beads?.needsWarp === false ? 'instr.meta.beadSquare' : 'instr.meta.beadLoom', { craft, edge });
    case 'peyote':
      return ctl.t(header.peyote?.count === 'odd' ? 'instr.meta.peyoteOdd' : 'instr.meta.peyoteEven', { craft });
    case 'brick':
      return ctl.t('instr.meta.brick', { craft, edge });
    case 'weaving':
      return ctl.t('instr.meta.weaving', { craft, ends: header.weaving?.ends ?? header.chartCols });
    case 'tunisian':
      return ctl.t('instr.meta.tunisian', { craft, edge });
    case 'granny':
      return ctl.t('instr.meta.granny', { craft, squares: header.granny?.squares ?? 0 });
    default: {
      const id = isStitch(header.stitch) ? header.stitch : isStitch(s.rowStitch ?? '') ? (s.rowStitch as StitchId) : 'sc';
      const stitch = wording.termsFor(terms).name[id];
      return ctl.t(english ? 'instr.meta.rows' : 'instr.meta.rowsNoTerms', { craft, stitch, terms, edge });
    }
  }
}
