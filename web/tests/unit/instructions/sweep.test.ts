// Every craft, header mode and text form written once with a wording that
// records which messages were asked for: each message the code asks for
// gets every argument it reads (a missing one would throw).
import { expect, it } from 'vitest';
import type { CraftId } from '../../../src/core';
import {
  EN_WORDING,
  generateInstructions,
  graphNotes,
  instructionsMarkdown,
  instructionsText,
  spokenRowSentences,
  type InstructionPlan,
  type Wording,
} from '../../../src/instructions';
import { chartOf } from './chart-helper';

const asked = new Set<string>();
const recording: Wording = {
  ...EN_WORDING,
  msg: (key, args) => {
    asked.add(key);
    return EN_WORDING.msg(key, args);
  },
  word: (family, member) => {
    asked.add(`${family}.${member}`);
    return EN_WORDING.word(family, member);
  },
};

const FORMATS = [
  { header: 'none' },
  { header: 'default', preset: 'letters' },
  { header: 'detailed', runStyle: 'braced', colorLabel: 'full', yarnKey: 'key', directionStyle: 'arrows', totalStyle: 'number' },
  { header: 'default', runStyle: 'countAfterX', colorLabel: 'nameCode', keyShowsYarn: true, blankLineBetweenRows: true },
];

function writeAll(plan: InstructionPlan) {
  for (const f of FORMATS) {
    const p = { ...plan, header: { ...plan.header, settings: { ...plan.header.settings, format: f } } };
    instructionsText(p, undefined, { wording: recording, includeMakingEssentials: true });
    instructionsMarkdown(p, undefined, { wording: recording });
  }
  graphNotes(plan, undefined, { wording: recording });
  for (const row of plan.rows) spokenRowSentences(plan, row, { wording: recording });
}

it('every message the code asks for gets the arguments it reads', () => {
  const crafts: CraftId[] = ['c2c', 'graphghan', 'tapestry', 'filet', 'tunisian', 'grannyPixel', 'knitStranded', 'knitIntarsia', 'beadLoom', 'beadPeyote', 'beadBrick', 'weaving'];
  const charts = [['1234', '1204', '4321'], ['11', '22']];
  for (const craft of crafts) {
    for (const lines of charts) {
      for (const settings of [{}, { rowOrder: 'leftToRight' as const, c2cTile: 'sc' as const }, { knitConstruction: 'inTheRound' as const, workDirection: 'sideToSide' as const }]) {
        writeAll(generateInstructions(chartOf(lines, craft).chart, { wording: recording, settings, cellStitches: craft === 'c2c' || craft === 'filet' ? 1 : 2 }));
      }
    }
  }
  for (const craft of ['graphghan', 'knitStranded'] as const) {
    for (const lines of [['1...1', '11.11', '11111', '11111'], ['1111', '1.11', '1..1', '11.1', '1111'], ['11111', '11.11', '11.11'], ['1...', '11..', '111.', '1111'], ['.111', '1111', '111.']]) {
      const { chart, mask } = chartOf(lines, craft);
      writeAll(generateInstructions(chart, { wording: recording, noStitch: { mask } }));
    }
  }
  // A sample of what each kind of plan asks for: its own header sentences and its rows' words.
  for (const key of ['c2cTileRecipe', 'c2cTileRecipeUnavailable', 'filetFoundation', 'tunisianPasses', 'peyoteCountNote', 'brickStraightEdge', 'weavingWarp', 'grannyJoin', 'knitCastOn', 'divideStop', 'joinSkip', 'mergeBridge', 'knitMergeBridge', 'overGapChain', 'knitOverGap', 'gapChain', 'knitGapBindOff', 'graphGap', 'cornerNote', 'yarnKeyLine']) {
    expect([key, asked.has(key)]).toEqual([key, true]);
  }
});
