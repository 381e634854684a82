import { describe, expect, it } from 'vitest';
import { createPattern } from '../../../src/core/pattern';
import { snapshotForSharing } from '../../../src/share/for-chart';

const palette = [
  { key: 1, name: 'Plum', abbrev: 'A', rgb: { r: 120, g: 40, b: 110 }, symbolId: '', order: 0 },
  { key: 2, name: 'Sky', abbrev: 'B', rgb: { r: 40, g: 140, b: 220 }, symbolId: '', order: 1 },
];

function chart(craft: 'graphghan' | 'crossStitch', format?: Record<string, unknown>) {
  const p = createPattern({ craft, cols: 4, rows: 3, palette });
  p.cells.fill(1);
  p.cells[0] = 2;
  if (format) p.instructions.format = format;
  return p;
}

describe('the sharing snapshot of a chart', () => {
  it('writes rows only for crafts worked in rows', () => {
    expect(snapshotForSharing(chart('crossStitch'), null, {}).rows).toEqual([]);
    const rows = snapshotForSharing(chart('graphghan'), null, {}).rows;
    expect(rows).toHaveLength(3);
    expect(rows.every((r) => r.text.length > 0 && r.total > 0)).toBe(true);
  });

  it("takes the chart's own format, else the user's, else the standard one", () => {
    const standard = snapshotForSharing(chart('graphghan'), null, {}).rows[0].text;
    const users = snapshotForSharing(chart('graphghan'), { preset: 'letters' }, {}).rows[0].text;
    const own = snapshotForSharing(chart('graphghan', { preset: 'letters' }), { preset: 'quillora' }, {}).rows[0].text;
    expect(users).not.toBe(standard);
    expect(own).toBe(users);
  });

  it('carries the given title, designer and note', () => {
    const s = snapshotForSharing(chart('graphghan'), null, { title: ' Tulips ', designer: 'Ada', note: null });
    expect([s.title, s.designer, s.note]).toEqual(['Tulips', 'Ada', null]);
  });
});
