// The materials plan of the big chart (2000 × 2000, 200 colours): worked out
// the first time, and again after one square changes. The anchor counts the
// squares per key over the same typed array in a plain loop.
import { bench, describe } from 'vitest';
import { ChartDocument, setCells } from '../src/core';
import { PlanCache, materialsPlan } from '../src/yarn';
import { pairedMedians, reportRatio } from './anchor';
import { bigChart } from './big-chart';

const doc = new ChartDocument(bigChart());
const countPerKey = () => {
  const counts = new Uint32Array(65536);
  const cells = doc.pattern.cells;
  for (let i = 0; i < cells.length; i++) counts[cells[i]!]!++;
  return counts;
};
const options = { currency: 'GBP', priceOf: () => ({ amount: 3.5, currency: 'GBP' }) };

{
  const first = pairedMedians(() => materialsPlan(doc.pattern, doc.revision, new PlanCache(), options), countPerKey);
  reportRatio('materials plan, first (2000 × 2000, 200 colours)', first.figureMs, 'counting squares per key', first.anchorMs, 1.5);
  const cache = new PlanCache();
  materialsPlan(doc.pattern, doc.revision, cache, options);
  let key = 1;
  const afterOne = pairedMedians(() => {
    doc.execute(setCells([12345], (key = (key % 200) + 1)));
    return materialsPlan(doc.pattern, doc.revision, cache, options);
  }, countPerKey);
  reportRatio('one square changed, then the materials plan (2000 × 2000, 200 colours)', afterOne.figureMs, 'counting squares per key', afterOne.anchorMs, 2);
}

describe('materials plan, 2000 × 2000, 200 colours', () => {
  const cache = new PlanCache();
  bench('first', () => void materialsPlan(doc.pattern, doc.revision, new PlanCache(), options), { iterations: 5 });
  bench('same revision', () => void materialsPlan(doc.pattern, doc.revision, cache, options), { iterations: 5 });
});
